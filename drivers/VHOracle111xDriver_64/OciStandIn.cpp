// The Oracle wrapper object as a stand-in over PostgreSQL (libpq): every operation the Oracle
// access calls, on handles of its own, with the statuses, error records and attributes of the
// published Oracle Call Interface. It lets the Oracle layer run on a machine without an Oracle
// client.
//
// Configuration (environment, read at each logon):
//   TLVORA_STANDIN_TCP    libpq connection text for database logons (user and password added)
//   TLVORA_STANDIN_LOCAL  libpq connection text for external logons (the operating-system user
//                         on the cluster's Unix socket, peer authentication)
//   TLVORA_STANDIN_LOG    a file every wrapper call and prepared text is appended to
// The database serves what the Oracle layer reads: ora_settings(name, value) holds "banner" and
// "charset"; ora_failures(statement, row, code, text) injects a failure (code and text as error
// record 1) into a statement whose text contains `statement`, at execution (row 0) or when the
// fetch reaches row `row`; the dictionary tables and views the layer queries are the fixture's.
//
// Texts go to PostgreSQL with ":n" binds as "$n" and a partition clause
// `<table> partition (P) ` as the partition's own table `<table>_P` (the table name's last part
// gets the suffix). "alter session" texts are kept by the session, not sent. Dictionary names
// ending in "#" (c.segcol#, TS#) become quoted lower-case names.
//
// Described types: numeric(p,s) NUMBER (2), unconstrained numeric NUMBER with precision 0 and
// scale -127, integers NUMBER(5/10/19), varchar(n) VARCHAR2 (1), bpchar(n) CHAR (96), text
// CLOB (112), bytea BLOB (113), date DATE (12), timestamp(p) TIMESTAMP (187), timestamptz
// TIMESTAMP WITH TIME ZONE (188), interval INTERVAL DAY TO SECOND (190), float4 BINARY_FLOAT
// (100), float8 BINARY_DOUBLE (101), tid ROWID (104). Fetched values are written in the
// external formats defined for them: 22-byte VARNUM (6), 4-byte integers (3), 7-byte dates
// (12), fixed characters (96), texts (1), VARCHAR and VARRAW with a 2-byte length (9, 15), and
// locators for large objects, whose data is read and written in pieces.
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"

namespace {

// Held by logLine from opening the log file to closing it, so that lines written by threads
// running at once do not mix.
std::mutex logMutex;

// The file is opened for appending and closed again for each line, so a line has left the process
// before the logged call goes on, even if that call then crashes. The variable is read anew each
// time, and an unset or empty path, or a file that cannot be opened, drops the line silently.
void logLine(const std::string& text) {
  const char* path = std::getenv("TLVORA_STANDIN_LOG");
  if (path == nullptr || *path == '\0') return;
  std::lock_guard<std::mutex> lock(logMutex);
  FILE* file = std::fopen(path, "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", text.c_str());
  std::fclose(file);
}

// Common base of what the wrapper hands out as void*. A pointer is cast back to Handle* first and
// its type compared, so Handle has to stay the first base of each derived type and keep the same
// address as the whole object. The virtual destructor lets OCIHandleFree and OCIDescriptorFree
// delete through this base.
struct Handle {
  explicit Handle(uint32_t t) : type(t) {}
  virtual ~Handle() = default;
  uint32_t type;
};

struct ErrorRecord {
  int32_t code;
  std::string text;
};

// Carries two separate sets of errors. The records are the current error as OCIErrorGet reads it,
// replaced by setError. The row errors are written by executeRows for a batch and copied out one
// at a time by OCIParamGet into the records of a second error handle.
struct ErrorHandle : Handle {
  ErrorHandle() : Handle(oci::kHandleError) {}
  std::vector<ErrorRecord> records;
  // Batch errors: one error and row per rejected row of the last execute.
  std::vector<ErrorRecord> rowErrors;
  // Runs parallel to rowErrors: the same index gives the error and its row. The rows are positions
  // in the bind arrays, start offset included: three iterations from offset 10 whose second row
  // fails leave 11 here.
  std::vector<uint32_t> rowOffsets;
  uint32_t rowOffset = 0;  // of a row error copied into this handle
};

// Owns its connection. OCISessionEnd closes it and sets the pointer to null, and the destructor
// closes what is still open, so PQfinish runs once per connection whichever way the session ends.
struct Session : Handle {
  Session() : Handle(oci::kHandleSession) {}
  ~Session() override {
    if (connection != nullptr) PQfinish(connection);
  }
  std::string user;
  std::string password;
  PGconn* connection = nullptr;
  // Filled from the "alter session" texts in OCIStmtExecute and read by writeValue when a
  // timestamp is fetched as text. Only the exact text "YYYYMMDDHH24MISS.FF" changes the output;
  // with another value, or none, PostgreSQL's own text is passed on.
  std::string timestampFormat;
  std::string timestampTzFormat;
};

struct Server : Handle {
  Server() : Handle(oci::kHandleServer) {}
  std::string connectString;
  bool attached = false;
  // Not owned. Set by a successful OCISessionBegin, and needed for the server status attribute,
  // which looks through it at the state of the connection.
  Session* session = nullptr;  // the session begun over it
};

// Joins a server and a session without owning either; both pointers are set through OCIAttrSet.
// OCISessionBegin needs the server to be there, while executing, describing and ending
// transactions need the session, so the caller sets the server, logs on and then sets the session.
struct Service : Handle {
  Service() : Handle(oci::kHandleServiceContext) {}
  Server* server = nullptr;
  Session* session = nullptr;
};

struct Environment : Handle {
  Environment() : Handle(oci::kHandleEnvironment) {}
  std::vector<ErrorRecord> records;
};

// One column as the describe attributes report it. The field widths matter, because OCIAttrGet
// copies them byte for byte into the caller's variable: two bytes for type, size and precision,
// one for scale, form, nullable and fraction.
struct Column {
  std::string name;
  uint16_t type = 0;
  uint16_t size = 0;
  int16_t precision = 0;
  int8_t scale = 0;
  // describeColumn leaves 1 for the character types 1, 96 and 112 and sets 0 for the rest.
  uint8_t form = 1;
  uint16_t characterSetId = 873;
  uint8_t nullable = 1;
  // Digits after the seconds of a timestamp. writeValue pads or cuts the fraction to this count
  // and leaves out the point when it is 0.
  uint8_t fraction = 0;
};

// Owned by its statement. OCIParamGet gives out the bare pointer, which stays good until a
// describe-only execute rebuilds the list or the statement is freed.
struct Parameter : Handle {
  Parameter() : Handle(oci::kDescriptorParameter) {}
  Column column;
};

// Where the values of one select-list position go. The slot of the n-th row of a fetch lies at
// value + n * valueSkip and its indicator at indicator + n * indicatorSkip, n counting from 0 in
// each fetch call. With the skips left at 0 each row lands in the same slot, which suits fetches
// of one row.
struct Define : Handle {
  Define() : Handle(oci::kHandleDefine) {}
  uint32_t position = 0;
  unsigned char* value = nullptr;
  int32_t size = 0;
  uint16_t dataType = 0;
  unsigned char* indicator = nullptr;
  uint32_t valueSkip = 0;
  uint32_t indicatorSkip = 0;
  uint8_t form = 0;
  // The value 2000 makes writeValue turn VARCHAR2 and CHAR values into UTF-16 big-endian; with
  // other values the UTF-8 bytes are written as they come.
  uint16_t characterSetId = 0;
};

// Where the values of one placeholder come from, laid out by skips as in Define. The memory stays
// the caller's and is read while the statement executes, so it has to live until then.
struct Bind : Handle {
  Bind() : Handle(5) {}
  uint32_t position = 0;
  unsigned char* value = nullptr;
  int32_t size = 0;
  uint16_t dataType = 0;
  unsigned char* indicator = nullptr;
  uint32_t valueSkip = 0;
  uint32_t indicatorSkip = 0;
  uint16_t characterSetId = 0;
  uint32_t mode = 0;  // 2: data at execution, supplied through the dynamic callbacks
  void* inContext = nullptr;
  void* inCallback = nullptr;
  void* outContext = nullptr;
  // Called by executeRows for a bind that receives a returned locator, with outContext as its
  // first argument. It is kept as void* and cast there, so the function behind it must have the
  // signature spelled out in that place.
  void* outCallback = nullptr;
};

// A described object (the parameter of a describe handle): its owner and name, its kind (1
// a table, 7 a synonym) and, for a table, its organisation and storage.
struct DescribedObject : Handle {
  DescribedObject() : Handle(oci::kDescriptorParameter) {}
  std::string schema;
  std::string name;
  uint8_t kind = 0;
  uint8_t clustered = 0;
  uint8_t indexOnly = 0;
  uint8_t partitioned = 0;
  uint32_t segmentHeader = 0;  // relative file number << 22 | block
  uint32_t tablespace = 0;
};

// The described object is part of the handle: attribute 124 hands out its address, and the name
// attributes hand out pointers into its strings. The next OCIDescribeAny with the same handle
// overwrites them, so a caller copies what it wants to keep.
struct Describe : Handle {
  Describe() : Handle(oci::kHandleDescribe) {}
  bool publicSynonyms = false;
  DescribedObject object;
};

// A large object's locator: its data, and for a locator an insert returned, the row and column
// it stands for (each write stores the whole value in that row).
struct Locator : Handle {
  explicit Locator(uint32_t t) : Handle(t) {}
  std::string data;
  bool open = false;
  // Null for a locator that stands for no row; OCILobWrite then changes the data in memory and
  // leaves the database alone.
  Session* session = nullptr;
  std::string table;   // quoted as the insert names it
  std::string column;  // quoted
  // The row's ctid, shared by the locators of one row (an update moves the row).
  std::shared_ptr<std::string> row;
  // Set for a BLOB column. OCILobWrite then sends the data in PostgreSQL's binary format with its
  // length, because a parameter in text format would end at the first zero byte.
  bool binary = false;
};

// The direct path: a context names the table and describes its columns; column arrays hold
// pointers to the caller's values row by row; streams hold the converted rows until they are
// loaded, each under a savepoint of the session's transaction, kept by the data save.
struct DirPathColumn {
  std::string name;
  uint16_t type = 1;
  // Largest length in bytes that the conversion accepts for a text value; 0 switches the check
  // off.
  uint32_t size = 0;
};

struct DirPathContext;

// The column list that attribute 103 of a context hands out. It shares its handle type with
// described columns and direct path columns, so OCIParamGet tells it apart with dynamic_cast.
struct DirPathColumnList : Handle {
  explicit DirPathColumnList(DirPathContext* c) : Handle(oci::kDescriptorParameter), context(c) {}
  DirPathContext* context;
};

// Created anew by each OCIParamGet on a column list and freed by the caller through
// OCIDescriptorFree. It holds a zero-based index rather than a pointer to the column, because
// setting the column count replaces the vector's elements.
struct DirPathColumnParameter : Handle {
  DirPathColumnParameter(DirPathContext* c, size_t i)
      : Handle(oci::kDescriptorParameter), context(c), index(i) {}
  DirPathContext* context;
  size_t index;
};

// Tied together by a fixed order of calls: the column count, then the columns' names, types and
// sizes, then a column array, and OCIDirPathPrepare before the first load. The embedded list
// points back at this object, so a copied context would have a list that refers to the original.
struct DirPathContext : Handle {
  DirPathContext() : Handle(14), list(this) {}
  std::string table;
  std::string schema;
  std::vector<DirPathColumn> columns;
  DirPathColumnList list;
  Session* session = nullptr;
  // Built by OCIDirPathPrepare and run by OCIDirPathLoadStream once per row, with $1 to $n in the
  // order of the columns.
  std::string insert;
  // Limit for the text bytes gathered in a stream, compared in OCIDirPathColArrayToStream;
  // attribute 77 changes it.
  uint32_t bufferSize = 65536;
};

// A grid of kRows rows stored row by row in three parallel vectors. Its width is copied from the
// context at construction, so the column count has to be set before the array is allocated. With 3
// columns there are 300 slots, and row 2, column 1 (both from 0) is slot 7.
struct DirPathColumnArray : Handle {
  explicit DirPathColumnArray(DirPathContext* c) : Handle(15), context(c) {
    columns = c->columns.size();
    values.assign(kRows * columns, nullptr);
    lengths.assign(kRows * columns, 0);
    flags.assign(kRows * columns, 0);
  }
  static constexpr uint32_t kRows = 100;
  DirPathContext* context;
  size_t columns = 0;
  std::vector<uint8_t*> values;
  std::vector<uint32_t> lengths;
  // 1 marks a null, whose pointer and length are then not looked at; OCIDirPathColArrayReset sets
  // the flags back to 0.
  std::vector<uint8_t> flags;
  uint32_t converted = 0;  // rows converted by the last call
};

// Converted rows waiting for the load. The vectors rows and nulls grow together and share their
// index, and bytes is the sum of the text lengths that is held against the context's buffer size.
struct DirPathStream : Handle {
  DirPathStream() : Handle(16) {}
  std::vector<std::vector<std::string>> rows;
  std::vector<std::vector<bool>> nulls;
  size_t bytes = 0;
  size_t position = 0;  // the next row to load
  uint32_t loaded = 0;  // rows loaded by the last call
};

// Owns the result and the parameters, defines and binds, so freeing the statement also ends the
// pointers to them that callers hold. The whole result of a query is kept here, and OCIStmtFetch
// walks through it by way of row.
struct Statement : Handle {
  Statement() : Handle(oci::kHandleStatement) {}
  ~Statement() override {
    if (result != nullptr) PQclear(result);
  }
  std::string text;
  PGresult* result = nullptr;
  int row = 0;         // next row of the result
  uint32_t fetched = 0;  // rows processed so far
  // The select list, index 0 being position 1. It is filled by a describe-only execute, or by the
  // first execute with a result when it is still empty.
  std::vector<std::unique_ptr<Parameter>> parameters;
  std::vector<std::unique_ptr<Define>> defines;
  // Index 0 is position 1. A position that was skipped stays a null pointer, which executeRows
  // sends as NULL.
  std::vector<std::unique_ptr<Bind>> binds;
  uint32_t rowErrors = 0;
  // Set at the start of OCIStmtExecute, because findFailure and OCIStmtFetch reach the session
  // through it.
  Service* service = nullptr;
  // -1 for no injected failure, 0 for one at execution, otherwise the row number counted from 1.
  int failRow = -1;
  int32_t failCode = 0;
  std::string failText;
};

// Replaces whatever the handle held with one record, so OCIErrorGet finds the latest error as
// record 1. A null handle, or one that is neither an error nor an environment handle, is ignored,
// which lets callers report an error without checking the pointer.
void setError(void* handle, int32_t code, const std::string& text) {
  auto* h = static_cast<Handle*>(handle);
  if (h == nullptr) return;
  if (h->type == oci::kHandleError) {
    static_cast<ErrorHandle*>(h)->records.assign(1, ErrorRecord{code, text});
  } else if (h->type == oci::kHandleEnvironment) {
    static_cast<Environment*>(h)->records.assign(1, ErrorRecord{code, text});
  }
}

// PostgreSQL ends its messages with a newline. It is taken off so that the text can be put inside
// brackets and so that OCIErrorGet, which adds one of its own, does not double it. Blanks at the
// front stay.
std::string trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The text with ":n" binds as "$n" and partition clauses as the partitions' own tables.
std::string rewrite(const std::string& text) {
  // Two steps: one pass over the characters for binds and names ending in "#", then one search for
  // a partition clause in what that pass produced.
  std::string out;
  // Whether the position is inside a string literal, where nothing may be replaced. A doubled
  // quote within a literal flips this twice and so leaves it right: in 'it''s :1' the colon is
  // copied as it stands.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == ':' && i + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0) {
      // Only the colon is exchanged; the digits follow through the normal copy, so ":12" becomes
      // "$12". A cast such as "::text" is left alone, because no digit follows either colon.
      out += '$';
      continue;
    }
    // Dictionary columns such as segcol# or TS# as PostgreSQL takes them: quoted, lower case.
    if (!quoted && c == '#' && !out.empty() && out.back() != '"') {
      // The name has already been copied to the output, so it is found by walking back over
      // letters, digits and underscores. For "c.segcol#" the walk stops at the point, and the
      // output becomes c."segcol#"; "TS#" becomes "ts#" in quotes. A "#" with no name before it is
      // copied unchanged.
      size_t start = out.size();
      while (start > 0 && (std::isalnum(static_cast<unsigned char>(out[start - 1])) != 0 ||
                           out[start - 1] == '_')) {
        --start;
      }
      if (start < out.size()) {
        std::string name = out.substr(start);
        for (char& n : name) n = static_cast<char>(std::tolower(static_cast<unsigned char>(n)));
        out.replace(start, std::string::npos, "\"" + name + "#\"");
        continue;
      }
    }
    out += c;
  }
  // One clause is handled, the first in the text.
  const std::string clause = " partition (";
  const size_t at = out.find(clause);
  if (at != std::string::npos) {
    const size_t close = out.find(')', at);
    const std::string partition = out.substr(at + clause.size(), close - at - clause.size());
    std::string table = out.substr(0, at);
    out = out.substr(close + 1);
    // For a quoted table the suffix has to go inside the closing quote: "S"."T" partition (P1)
    // becomes "S"."T_P1". An unquoted T becomes T_P1. What stands before the table name and after
    // the closing bracket is kept.
    if (!table.empty() && table.back() == '"') {
      table.insert(table.size() - 1, "_" + partition);
    } else {
      table += "_" + partition;
    }
    out = table + out;
  }
  return out;
}

// The first value of a query's first row; empty when there is none or the query fails.
std::string oneValue(PGconn* connection, const char* query,
                     const std::vector<std::string>& arguments) {
  // Pointers into the argument strings, which outlive the call.
  std::vector<const char*> values;
  for (const std::string& argument : arguments) values.push_back(argument.c_str());
  // No parameter types are given, so the server infers them from the query; the result comes back
  // as text.
  PGresult* result = PQexecParams(connection, query, static_cast<int>(values.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  std::string value;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 &&
      PQgetisnull(result, 0, 0) == 0) {
    value = PQgetvalue(result, 0, 0);
  }
  // The result has to be cleared on failure too, and the value is copied out before, since
  // PQgetvalue points into the result.
  PQclear(result);
  return value;
}

// A setting that is missing, empty or NULL gives an empty text, as does a failed query;
// OCIServerVersion treats an empty banner as a lost connection.
std::string setting(PGconn* connection, const std::string& name) {
  const char* values[] = {name.c_str()};
  PGresult* result = PQexecParams(connection, "select value from ora_settings where name = $1",
                                  1, nullptr, values, nullptr, nullptr, 0);
  std::string value;
  if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
    value = PQgetvalue(result, 0, 0);
  }
  PQclear(result);
  return value;
}

// The injected failure of a statement text, if any.
void findFailure(Statement& statement) {
  // Runs at each execute that goes past the "alter session" texts, on the session's own
  // connection.
  PGconn* connection = statement.service->session->connection;
  PGresult* result = PQexec(connection, "select statement, row, code, text from ora_failures");
  if (PQresultStatus(result) == PGRES_TUPLES_OK) {
    for (int i = 0; i < PQntuples(result); ++i) {
      // A plain substring search, sensitive to case, in the text as it was prepared, before
      // rewrite. The entry must therefore spell binds as ":1" and not "$1". The first match in the
      // order the server returns the rows wins; the query sets no order.
      if (statement.text.find(PQgetvalue(result, i, 0)) != std::string::npos) {
        statement.failRow = std::atoi(PQgetvalue(result, i, 1));
        statement.failCode = std::atoi(PQgetvalue(result, i, 2));
        statement.failText = PQgetvalue(result, i, 3);
        break;
      }
    }
  }
  PQclear(result);
}

// The digits of a decimal text as an Oracle NUMBER (without its length byte).
std::string oracleNumber(const std::string& text) {
  // An Oracle NUMBER is a byte for sign and exponent followed by digits of base 100. The text is
  // split at the point, both halves are brought to an even number of digits, and each pair becomes
  // one byte. "1234.5" gives the pairs 12, 34, 50 and the exponent 1, so the bytes are 194, 13,
  // 35, 51.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string integer;
  std::string fraction;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    integer += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
      fraction += text[i];
    }
  }
  while (!integer.empty() && integer[0] == '0') integer.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  // Zero has a form of its own, the single byte 0x80. This also covers "0.00" and "-0", because
  // the leading and trailing zeros are already gone.
  if (integer.empty() && fraction.empty()) return std::string(1, static_cast<char>(0x80));
  // Pairs are counted from the decimal point, so the integer part is filled up on the left and the
  // fraction on the right: "123.4" becomes "0123" and "40". Filling up the other side would change
  // the value.
  if (integer.size() % 2 != 0) integer.insert(0, "0");
  if (fraction.size() % 2 != 0) fraction += '0';
  std::string digits = integer + fraction;
  // The power of 100 of the first pair: two integer digits give 0, four give 1, and no integer
  // part starts at -1.
  int exponent = static_cast<int>(integer.size() / 2) - 1;
  if (integer.empty()) {
    // For numbers below 1 the leading zero pairs are expressed by the exponent. "0.001" has the
    // fraction "0010": the pair 00 goes, the exponent drops from -1 to -2, and the pair 10
    // remains, which gives the bytes 191 and 11.
    while (digits.size() >= 2 && digits.compare(0, 2, "00") == 0) {
      digits.erase(0, 2);
      --exponent;
    }
  }
  std::vector<int> pairs;
  for (size_t p = 0; p + 1 < digits.size(); p += 2) {
    pairs.push_back((digits[p] - '0') * 10 + (digits[p + 1] - '0'));
  }
  while (!pairs.empty() && pairs.back() == 0) pairs.pop_back();
  // A NUMBER holds at most 20 pairs here; further ones are cut off, not rounded. With the first
  // byte and the terminator this makes at most 21 bytes, which fit a 22-byte VARNUM after its
  // length byte.
  if (pairs.size() > 20) pairs.resize(20);
  std::string out;
  if (!negative) {
    out += static_cast<char>(193 + exponent);
    for (int pair : pairs) out += static_cast<char>(pair + 1);
  } else {
    // Negative numbers are stored as complements, so that comparing bytes still puts the smaller
    // number first. "-12.5" gives 62, 89, 51, 102.
    out += static_cast<char>(62 - exponent);
    for (int pair : pairs) out += static_cast<char>(101 - pair);
    // The closing 102 is larger than the byte of a further pair, so -1 (62, 100, 102) sorts after
    // -1.5 (62, 100, 51, 102). It is left out when the 20 pairs are full.
    if (pairs.size() < 20) out += static_cast<char>(102);
  }
  return out;
}

// "YYYY-MM-DD[ HH:MI:SS[.ffffff]]" into its parts.
void dateParts(const std::string& text, int parts[6], std::string& fraction) {
  // Parts that the text does not have stay 0, so a plain date is read as midnight.
  for (int k = 0; k < 6; ++k) parts[k] = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &parts[0], &parts[1], &parts[2], &parts[3],
              &parts[4], &parts[5]);
  const size_t dot = text.find('.');
  fraction.clear();
  if (dot != std::string::npos) {
    // The digits after the point without the point itself, stopping at the first other character:
    // "10:20:30.12+00" gives "12". The fraction is empty when there is no point.
    for (size_t k = dot + 1; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]));
         ++k) {
      fraction += text[k];
    }
  }
}

// Undoes PostgreSQL's hexadecimal output, "\x" and two digits per byte: "\x4142" gives "AB". A
// text without that prefix is returned as it is. The result may hold zero bytes, so its size
// counts and not its first zero.
std::string decodeBytea(const char* text) {
  std::string out;
  if (std::strncmp(text, "\\x", 2) != 0) return text;
  for (const char* p = text + 2; p[0] != '\0' && p[1] != '\0'; p += 2) {
    char pair[3] = {p[0], p[1], '\0'};
    out += static_cast<char>(std::strtol(pair, nullptr, 16));
  }
  return out;
}

// UTF-8 into UTF-16 big-endian.
std::string utf16be(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The first byte tells the length of the sequence and gives the top bits; each following byte
    // adds six. "é" is C3 A9: 3 shifted by six plus 0x29 is 0xE9, written as 00 E9.
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t n = 1;
    if (c >= 0xF0) {
      code = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F;
      n = 2;
    }
    // The second condition keeps a sequence cut off at the end of the text from being read past
    // its last byte.
    for (size_t k = 1; k < n && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n;
    // Code points above 0xFFFF need two units. U+1F600 less 0x10000 is 0xF600; its upper ten bits
    // give D83D and its lower ten DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      const uint32_t high = 0xD800 + (code >> 10);
      const uint32_t low = 0xDC00 + (code & 0x3FF);
      out += static_cast<char>(high >> 8);
      out += static_cast<char>(high & 0xFF);
      out += static_cast<char>(low >> 8);
      out += static_cast<char>(low & 0xFF);
    } else {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
  }
  return out;
}

// Whether a result column taken straight from a table column may hold NULL (NOT NULL
// columns are described as such, as the server's describe does); computed columns may.
uint8_t isNullable(PGconn* connection, PGresult* result, int i) {
  const Oid table = PQftable(result, i);
  const int number = PQftablecol(result, i);
  // A computed column has no table of origin, and a number that is not positive is no ordinary
  // column; neither can be looked up, so both count as nullable.
  if (table == InvalidOid || number <= 0) return 1;
  const std::string query = "select attnotnull from pg_attribute where attrelid = " +
                            std::to_string(table) + " and attnum = " + std::to_string(number);
  // Asks the catalogue once per column, over the same connection. That is possible while the
  // described result is still in use, since a PGresult is held apart from the connection.
  PGresult* answer = PQexec(connection, query.c_str());
  const bool notNull = PQresultStatus(answer) == PGRES_TUPLES_OK && PQntuples(answer) == 1 &&
                       std::strcmp(PQgetvalue(answer, 0, 0), "t") == 0;
  PQclear(answer);
  return notNull ? 0 : 1;
}

// Turns PostgreSQL's type number and modifier into Oracle's description. The modifier is -1 when
// the declaration had no length or precision, and each type encodes it in its own way. Works for
// an executed result as well as for a prepared statement that was described.
Column describeColumn(PGconn* connection, PGresult* result, int i) {
  Column column;
  column.name = PQfname(result, i);
  column.nullable = isNullable(connection, result, i);
  const Oid type = PQftype(result, i);
  const int modifier = PQfmod(result, i);
  switch (type) {
    case 1700:  // numeric
      column.type = 2;
      column.size = 22;
      // A numeric's modifier is precision * 65536 + scale + 4. For numeric(10,2) it is 655366;
      // taking off 4 leaves 10 in the upper half and 2 in the lower.
      if (modifier >= 4) {
        column.precision = static_cast<int16_t>(((modifier - 4) >> 16) & 0xFFFF);
        column.scale = static_cast<int8_t>((modifier - 4) & 0xFFFF);
      } else {
        column.precision = 0;
        column.scale = -127;
      }
      break;
    case 21:
    case 23:
    case 20:
      column.type = 2;
      column.size = 22;
      // Precision is the number of decimal digits the integer type can need: 5 for two bytes, 10
      // for four, 19 for eight. The scale stays 0, which marks them as whole numbers.
      column.precision = type == 21 ? 5 : type == 23 ? 10 : 19;
      break;
    case 1043:  // varchar
      column.type = 1;
      // The modifier is the declared length plus 4, so varchar(30) comes as 34. Without a declared
      // length the column is described with 4000.
      column.size = static_cast<uint16_t>(modifier > 4 ? modifier - 4 : 4000);
      break;
    case 1042:  // bpchar
      column.type = 96;
      column.size = static_cast<uint16_t>(modifier > 4 ? modifier - 4 : 1);
      break;
    case 25:  // text
      column.type = 112;
      column.size = 4000;
      break;
    case 17:  // bytea
      column.type = 113;
      column.size = 4000;
      column.form = 0;
      break;
    case 1082:  // date
      column.type = 12;
      column.size = 7;
      break;
    case 1114:  // timestamp
    case 1184:  // timestamptz
      column.type = type == 1114 ? 187 : 188;
      column.size = 11;
      // Here the modifier is the number of digits itself, with nothing added; without one
      // PostgreSQL keeps six.
      column.fraction = static_cast<uint8_t>(modifier >= 0 ? modifier : 6);
      column.precision = column.fraction;
      break;
    case 1186:
      column.type = 190;
      column.size = 11;
      break;
    case 700:
      column.type = 100;
      column.size = 4;
      break;
    case 701:
      column.type = 101;
      column.size = 8;
      break;
    case 27:
      column.type = 104;
      column.size = 10;
      break;
    // Types not listed above are described as VARCHAR2(4000) and fetched in the text form
    // PostgreSQL gives them.
    default:
      column.type = 1;
      column.size = 4000;
      break;
  }
  // The form belongs to character data, so the default of 1 is taken back for the other types.
  if (column.type != 1 && column.type != 96 && column.type != 112) column.form = 0;
  return column;
}

// Writes value `text` of a column into a define's slot of one row; false when it was cut.
bool writeValue(Define& define, const Column& column, const char* text, bool isNull,
                unsigned char* slot, Session* session) {
  // The define passed in is a copy whose indicator already points at the current row, and slot is
  // likewise moved on by OCIStmtFetch; nothing here adds a skip.
  auto* indicator = reinterpret_cast<int16_t*>(define.indicator);
  // A null leaves the slot as it was. The indicator is the sole sign of it, so a caller that gave
  // none cannot tell a null from an old value.
  if (isNull) {
    if (indicator != nullptr) *indicator = -1;
    return true;
  }
  if (indicator != nullptr) *indicator = 0;
  const auto size = static_cast<size_t>(define.size);
  bool cut = false;
  std::string value = text;
  // Done before the format is chosen, so the size checks below count the bytes of the converted
  // text. CLOB columns are not in the condition and keep UTF-8.
  if (define.characterSetId == 2000 && (column.type == 1 || column.type == 96)) {
    value = utf16be(value);
  }
  switch (define.dataType) {
    case 6: {  // VARNUM
      const std::string number = oracleNumber(text);
      std::memset(slot, 0, size);
      // The first byte is the count of bytes that follow, and the rest of the slot is zero: 5 in a
      // 22-byte slot is 2, 193, 6 and 19 zero bytes.
      slot[0] = static_cast<unsigned char>(number.size());
      std::memcpy(slot + 1, number.data(), std::min(number.size(), size - 1));
      break;
    }
    case 3: {
      // Reading stops at the first character that is no digit, so "12.7" gives 12. Four bytes are
      // written whatever size the define states.
      const int32_t n = static_cast<int32_t>(std::strtol(text, nullptr, 10));
      std::memcpy(slot, &n, sizeof n);
      break;
    }
    case 12: {
      int parts[6];
      std::string fraction;
      dateParts(text, parts, fraction);
      // Oracle's seven-byte date: century and year are stored plus 100, hours, minutes and seconds
      // plus 1. 2024-03-05 10:20:30 becomes 120, 124, 3, 5, 11, 21, 31, and midnight ends in 1, 1,
      // 1.
      slot[0] = static_cast<unsigned char>(parts[0] / 100 + 100);
      slot[1] = static_cast<unsigned char>(parts[0] % 100 + 100);
      slot[2] = static_cast<unsigned char>(parts[1]);
      slot[3] = static_cast<unsigned char>(parts[2]);
      slot[4] = static_cast<unsigned char>(parts[3] + 1);
      slot[5] = static_cast<unsigned char>(parts[4] + 1);
      slot[6] = static_cast<unsigned char>(parts[5] + 1);
      break;
    }
    case 1: {
      std::string out = value;
      if (column.type == 187 || column.type == 188 || column.type == 232) {
        // The session's timestamp format "YYYYMMDDHH24MISS.FF".
        const std::string& format =
            column.type == 188 ? session->timestampTzFormat : session->timestampFormat;
        if (format != "YYYYMMDDHH24MISS.FF") {
          out = value;
        } else {
          int parts[6];
          std::string fraction;
          dateParts(text, parts, fraction);
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", parts[0], parts[1],
                        parts[2], parts[3], parts[4], parts[5]);
          out = buffer;
          if (column.fraction > 0) {
            // PostgreSQL leaves out trailing zeros of the fraction, while the format needs its
            // full width. The digits are therefore filled up or cut to the column's count: "30.12"
            // in a timestamp(6) ends in "30.120000".
            fraction.resize(column.fraction, '0');
            out += "." + fraction;
          }
        }
      }
      cut = out.size() > size;
      // The slot is filled with blanks first and no length is written, so a short value reaches
      // the caller padded to the full size.
      std::memset(slot, ' ', size);
      std::memcpy(slot, out.data(), std::min(out.size(), size));
      break;
    }
    case 96:
      cut = value.size() > size;
      std::memset(slot, ' ', size);
      // In UTF-16 big-endian a blank is the two bytes 00 20, so the padding set above is replaced
      // pair by pair before the value is copied over it.
      if (define.characterSetId == 2000) {
        for (size_t k = 0; k + 1 < size; k += 2) {
          slot[k] = 0;
          slot[k + 1] = ' ';
        }
      }
      std::memcpy(slot, value.data(), std::min(value.size(), size));
      break;
    case 9:
    case 15: {
      std::string bytes = define.dataType == 15 ? decodeBytea(text) : value;
      // The define's size includes the two length bytes. With a size of 10 there is room for 8, so
      // a value of 12 bytes is stored as 8 and reported as cut.
      const size_t room = size >= 2 ? size - 2 : 0;
      cut = bytes.size() > room;
      const auto n = static_cast<uint16_t>(std::min(bytes.size(), room));
      std::memcpy(slot, &n, 2);
      std::memcpy(slot + 2, bytes.data(), n);
      break;
    }
    case 112:
    case 113:
    case 114: {
      Locator* locator = nullptr;
      // For large objects the slot holds a pointer that the caller stored there, to a locator from
      // OCIDescriptorAlloc. The value replaces the locator's data in full, to be read through
      // OCILobRead. memcpy is used since the slot need not be aligned for a pointer.
      std::memcpy(&locator, slot, sizeof locator);
      if (locator != nullptr) locator->data = column.type == 113 ? decodeBytea(text) : value;
      break;
    }
    default:
      break;
  }
  return !cut;
}


// An Oracle NUMBER (without its length byte) as decimal text.
std::string numberText(const unsigned char* bytes, size_t length) {
  // The reverse of oracleNumber. The bytes after the first become pairs of decimal digits, which
  // are laid out around the point as the exponent says. 194, 13, 35, 51 has the exponent 1, so the
  // pairs 12 and 34 go before the point and 50 after it: "1234.5".
  if (length == 0) return "0";
  const unsigned char head = bytes[0];
  if (head == 0x80) return "0";
  const bool positive = (head & 0x80) != 0;
  std::vector<int> pairs;
  int exponent = 0;
  if (positive) {
    exponent = head - 193;
    for (size_t i = 1; i < length; ++i) pairs.push_back(bytes[i] - 1);
  } else {
    exponent = 62 - head;
    // A negative number may end in the terminator 102, which is no digit; without the stop it
    // would be read as a pair of -1.
    for (size_t i = 1; i < length && bytes[i] != 102; ++i) pairs.push_back(101 - bytes[i]);
  }
  std::string integer;
  std::string fraction;
  // Runs on past the stored pairs until the exponent is reached, since trailing zero pairs are not
  // stored. For 100 there is one pair, 1, with the exponent 1; the missing pair is added as 00,
  // and "0100" is trimmed to "100".
  for (int k = 0; k <= exponent || k < static_cast<int>(pairs.size()); ++k) {
    const int pair = k < static_cast<int>(pairs.size()) ? pairs[static_cast<size_t>(k)] : 0;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02d", pair);
    if (k <= exponent) {
      integer += digits;
    } else {
      fraction += digits;
    }
  }
  // Pairs before the point when the exponent is negative.
  if (exponent < 0) {
    // The loop above put the pairs directly after the point, so the fraction is built again with a
    // zero pair for each place the exponent skips. The exponent -2 with the pair 10 gives "00" and
    // "10", which is trimmed to "001": 0.001.
    fraction.clear();
    for (int k = exponent + 1; k < 0; ++k) fraction += "00";
    for (int pair : pairs) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02d", pair);
      fraction += digits;
    }
    integer = "0";
  }
  while (integer.size() > 1 && integer[0] == '0') integer.erase(0, 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (positive ? "" : "-") + integer + (fraction.empty() ? "" : "." + fraction);
}

// The value of a bind in one row as PostgreSQL text; false for a null.
bool bindText(const Bind& bind, uint32_t row, std::string& text) {
  // Without an indicator the value is taken as present. Of the indicator values only -1 means
  // null; others, such as lengths, are passed over.
  if (bind.indicator != nullptr) {
    int16_t indicator = 0;
    std::memcpy(&indicator, bind.indicator + static_cast<size_t>(row) * bind.indicatorSkip, 2);
    if (indicator == -1) return false;
  }
  // The row counts from the start of the caller's array, not from the first row of this execute,
  // so a start offset is already contained in it.
  const unsigned char* value = bind.value + static_cast<size_t>(row) * bind.valueSkip;
  const auto size = static_cast<size_t>(bind.size);
  switch (bind.dataType) {
    case 112:
    case 113: {  // a locator per row: its data is the value
      const Locator* locator = nullptr;
      std::memcpy(&locator, value, sizeof locator);
      // A null locator pointer gives an empty value and not a NULL.
      text = locator == nullptr ? std::string() : locator->data;
      // The values go to the server as text parameters, so binary data is written in PostgreSQL's
      // hexadecimal form: the bytes 0x0A 0xFF become "\x0aff".
      if (bind.dataType == 113) {
        static const char kDigits[] = "0123456789abcdef";
        std::string hex = "\\x";
        for (unsigned char c : text) {
          hex += kDigits[c >> 4];
          hex += kDigits[c & 15];
        }
        text = hex;
      }
      return true;
    }
    case 6:  // VARNUM: a length byte, then the number
      // The stated length is held to the bind's size, so a wrong length byte does not lead past
      // the slot.
      text = numberText(value + 1, std::min<size_t>(value[0], size - 1));
      return true;
    case 2:
      // The same number without a length byte: the bind's size is the length of the number.
      text = numberText(value, size);
      return true;
    case 3: {
      int64_t n = 0;
      if (size == 8) {
        std::memcpy(&n, value, 8);
      } else if (size == 4) {
        int32_t v = 0;
        std::memcpy(&v, value, 4);
        n = v;
      } else if (size == 2) {
        int16_t v = 0;
        std::memcpy(&v, value, 2);
        n = v;
      } else {
        // The sizes 8, 4 and 2 are handled above; what remains is read as one signed byte.
        n = static_cast<int8_t>(value[0]);
      }
      text = std::to_string(n);
      return true;
    }
    case 4: {
      char out[64];
      if (size == 8) {
        double v = 0;
        std::memcpy(&v, value, 8);
        // 17 significant digits are enough to get the same double back from its text, as 9 are for
        // a float below.
        std::snprintf(out, sizeof out, "%.17g", v);
      } else {
        float v = 0;
        std::memcpy(&v, value, 4);
        std::snprintf(out, sizeof out, "%.9g", static_cast<double>(v));
      }
      text = out;
      return true;
    }
    case 12: {  // DATE: century and year from 100, month, day, hours to seconds from 1
      char out[32];
      // Undoes the stored offsets: 120 and 124 give the year 2024, and an hour stored as 11 is 10.
      std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d",
                    (value[0] - 100) * 100 + (value[1] - 100), value[2], value[3], value[4] - 1,
                    value[5] - 1, value[6] - 1);
      text = out;
      return true;
    }
    case 9:
    case 15: {  // a 2-byte length, then the bytes
      uint16_t n = 0;
      std::memcpy(&n, value, 2);
      // The size includes the two length bytes, and the length found there is held to the room
      // that is left.
      const std::string bytes(reinterpret_cast<const char*>(value) + 2,
                              std::min<size_t>(n, size >= 2 ? size - 2 : 0));
      if (bind.dataType == 9) {
        text = bytes;
      } else {
        static const char kDigits[] = "0123456789abcdef";
        text = "\\x";
        for (unsigned char c : bytes) {
          text += kDigits[c >> 4];
          text += kDigits[c & 15];
        }
      }
      return true;
    }
    case 5:  // a text ended by a zero byte
      // Reading ends at the size when there is no zero byte before it.
      text.assign(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), size));
      return true;
    case 23: {
      static const char kDigits[] = "0123456789abcdef";
      text = "\\x";
      for (size_t i = 0; i < size; ++i) {
        text += kDigits[value[i] >> 4];
        text += kDigits[value[i] & 15];
      }
      return true;
    }
    default:  // 1, 96 and every other text: the bytes as they are
      // The full size is sent, so blanks that pad a fixed-length value go along with it.
      text.assign(reinterpret_cast<const char*>(value), size);
      return true;
  }
}

// A merge as PostgreSQL takes it: the source's binds typed by what they carry, and no table
// qualifier on the left of SET.
std::string rewriteMerge(const std::string& text, const std::vector<std::unique_ptr<Bind>>& binds) {
  // The placeholders in the source of a merge stand alone, with no column beside them from which
  // PostgreSQL could tell their type, so each gets a cast from the data type of its bind. Works on
  // the output of rewrite, where ":n" is already "$n".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      size_t end = i + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // The number behind "$" counts from 1 and selects the bind. A number without a bind is
      // treated as text. "$2" bound as a DATE becomes "$2::timestamp".
      const size_t n = std::strtoul(text.c_str() + i + 1, nullptr, 10);
      out += text.substr(i, end - i);
      const uint16_t type = n >= 1 && n <= binds.size() && binds[n - 1] ? binds[n - 1]->dataType : 1;
      out += type == 6 || type == 2 || type == 3 || type == 4 ? "::numeric"
             : type == 12                                     ? "::timestamp"
             : type == 15 || type == 23                       ? "::bytea"
                                                              : "::text";
      // The loop adds one, so the copy goes on with the character after the number.
      i = end - 1;
      continue;
    }
    out += text[i];
  }
  // The match is on lower-case text with single blanks, and the 12 added below is the length of
  // this phrase.
  const size_t set = out.find(" update set ");
  if (set != std::string::npos) {
    // The assignments end where the insert branch begins, or with the text when there is none.
    size_t end = out.find(" when not matched", set);
    if (end == std::string::npos) end = out.size();
    const std::string assignments = out.substr(set + 12, end - set - 12);
    // '"T"."C" = S.cn, ...' into '"C" = S.cn, ...'
    std::string plain;
    size_t at = 0;
    while (at < assignments.size()) {
      size_t stop = assignments.find(", ", at);
      // Each piece keeps its own separator, so putting the pieces together again gives the same
      // text, even where a comma inside an expression split one.
      stop = stop == std::string::npos ? assignments.size() : stop + 2;
      std::string one = assignments.substr(at, stop - at);
      const size_t dot = one.find("\".\"");
      // The qualifier is taken off only when it stands before the equals sign; one on the right
      // side stays. In '"T"."C" = S.c1' the pattern is found at 2, and erasing four characters
      // leaves '"C" = S.c1'.
      if (dot != std::string::npos && dot < one.find(" = ")) one.erase(0, dot + 2);
      plain += one;
      at = stop;
    }
    out = out.substr(0, set + 12) + plain + out.substr(end);
  }
  return out;
}

// An Oracle error text for a failed PostgreSQL statement.
ErrorRecord oracleError(PGresult* result) {
  // The SQLSTATE decides: 23505, a unique violation, becomes error 1, and 23502, a null in a NOT
  // NULL column, becomes 1400. Everything else is reported as 942 followed by PostgreSQL's own
  // message, so there the text tells more than the code. Fields that the server did not send come
  // as null.
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  if (state != nullptr && std::strcmp(state, "23505") == 0) {
    const char* schema = PQresultErrorField(result, PG_DIAG_SCHEMA_NAME);
    const char* constraint = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
    return ErrorRecord{1, std::string("ORA-00001: unique constraint (") +
                              (schema != nullptr ? schema : "") + "." +
                              (constraint != nullptr ? constraint : "") + ") violated"};
  }
  if (state != nullptr && std::strcmp(state, "23502") == 0) {
    return ErrorRecord{1400, "ORA-01400: cannot insert NULL (" + trim(PQresultErrorMessage(result)) + ")"};
  }
  return ErrorRecord{942, "ORA-00942: " + trim(PQresultErrorMessage(result))};
}

// Decides whether a statement goes row by row through executeRows. The comparison is with
// lower-case words at the very start, so a text with a leading blank or in capitals takes the path
// of the other statements.
bool isDml(const std::string& text) {
  return text.compare(0, 6, "insert") == 0 || text.compare(0, 5, "merge") == 0 ||
         text.compare(0, 6, "update") == 0 || text.compare(0, 6, "delete") == 0;
}

// For commands that return no rows, such as begin, commit and savepoint; a query would count as
// failed here, because its status is PGRES_TUPLES_OK.
bool runCommand(PGconn* connection, const char* command) {
  PGresult* result = PQexec(connection, command);
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  PQclear(result);
  return ok;
}

// Has no data of its own: what lasts between calls is kept in the handles, and the caller passes
// them in. The methods report errors through setError and a status. Null handles are mostly
// answered with kInvalidHandle, while the kind of a handle is taken from the type argument, so
// both have to agree.
class StandInWrapper : public OciServiceWrapper {
 public:
  int32_t OCIInitialize(uint32_t mode) override {
    logLine("OCIInitialize " + std::to_string(mode));
    return oci::kSuccess;
  }

  int32_t OCIEnvInit(void** environment, uint32_t, size_t, void**) override {
    logLine("OCIEnvInit");
    *environment = new Environment();
    return oci::kSuccess;
  }

  // The parent only has to be there; its kind is looked at for type 15 alone. The caller owns the
  // new handle and gives it back through OCIHandleFree.
  int32_t OCIHandleAlloc(const void* parent, void** handle, uint32_t type, size_t,
                         void**) override {
    logLine("OCIHandleAlloc " + std::to_string(type));
    if (parent == nullptr) return oci::kInvalidHandle;
    switch (type) {
      case oci::kHandleError:
        *handle = new ErrorHandle();
        return oci::kSuccess;
      case oci::kHandleServiceContext:
        *handle = new Service();
        return oci::kSuccess;
      case oci::kHandleServer:
        *handle = new Server();
        return oci::kSuccess;
      case oci::kHandleSession:
        *handle = new Session();
        return oci::kSuccess;
      case oci::kHandleStatement:
        *handle = new Statement();
        return oci::kSuccess;
      case oci::kHandleDescribe:
        *handle = new Describe();
        return oci::kSuccess;
      case 14:
        *handle = new DirPathContext();
        return oci::kSuccess;
      // Here the parent must be a direct path context with its column count already set, because
      // the constructor takes the width of the array from it.
      case 15:
        *handle = new DirPathColumnArray(
            static_cast<DirPathContext*>(const_cast<void*>(parent)));
        return oci::kSuccess;
      case 16:
        *handle = new DirPathStream();
        return oci::kSuccess;
      default:
        *handle = new Handle(type);
        return oci::kSuccess;
    }
  }

  // The type has to match the one the handle was made with. Freeing a statement also frees its
  // result, parameters, defines and binds, so defines and binds are not to be freed through this
  // call.
  int32_t OCIHandleFree(void* handle, uint32_t type) override {
    logLine("OCIHandleFree " + std::to_string(type));
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr || h->type != type) return oci::kInvalidHandle;
    delete h;
    return oci::kSuccess;
  }

  int32_t OCIErrorGet(void* handle, uint32_t record, char*, int32_t* code, char* buffer,
                      uint32_t size, uint32_t type) override {
    auto* h = static_cast<Handle*>(handle);
    const std::vector<ErrorRecord>* records = nullptr;
    if (h != nullptr && type == oci::kHandleError) records = &static_cast<ErrorHandle*>(h)->records;
    if (h != nullptr && type == oci::kHandleEnvironment) {
      records = &static_cast<Environment*>(h)->records;
    }
    // Records count from 1, and a number past the last gives kNoData, which ends a loop over the
    // records.
    if (records == nullptr || record < 1 || record > records->size()) return oci::kNoData;
    const ErrorRecord& r = (*records)[record - 1];
    if (code != nullptr) *code = r.code;
    // The text is cut to the buffer's size with its final zero and gets a newline at the end.
    std::snprintf(buffer, size, "%s\n", r.text.c_str());
    return oci::kSuccess;
  }

  // Needs the server set in the service handle and, for a database logon, the user name and
  // password set in the session. It fills in the connection of the session and the session of the
  // server; the session of the service is set by the caller through OCIAttrSet.
  int32_t OCISessionBegin(void* service, void* error, void* session, uint32_t credentials,
                          uint32_t) override {
    logLine("OCISessionBegin " + std::to_string(credentials));
    auto* s = static_cast<Session*>(session);
    auto* svc = static_cast<Service*>(service);
    if (s == nullptr || svc == nullptr || svc->server == nullptr) return oci::kInvalidHandle;
    std::string conninfo;
    const char* base = std::getenv(credentials == oci::kCredentialsExternal
                                       ? "TLVORA_STANDIN_LOCAL"
                                       : "TLVORA_STANDIN_TCP");
    conninfo = base == nullptr ? "" : base;
    std::vector<const char*> keys;
    std::vector<const char*> values;
    keys.push_back("dbname");
    // With the last argument of PQconnectdbParams not 0, libpq takes a dbname that is a connection
    // text apart into its settings. Keywords after it win over the same ones in the text, so the
    // user and password of the session replace those given there. An unset variable leaves libpq's
    // own defaults.
    values.push_back(conninfo.c_str());
    const char* expand = "1";
    if (credentials == oci::kCredentialsDatabase) {
      keys.push_back("user");
      values.push_back(s->user.c_str());
      keys.push_back("password");
      values.push_back(s->password.c_str());
    }
    keys.push_back("application_name");
    // Makes the Oracle connect string visible on the server as the name of the application.
    values.push_back(svc->server->connectString.c_str());
    // libpq reads both arrays up to a null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keys.data(), values.data(), std::atoi(expand));
    if (PQstatus(connection) != CONNECTION_OK) {
      setError(error, 1017,
               "ORA-01017: invalid username/password; logon denied (" +
                   trim(PQerrorMessage(connection)) + ")");
      // libpq returns an object for a failed connection as well, and it has to be released; the
      // message is read from it before.
      PQfinish(connection);
      return oci::kError;
    }
    s->connection = connection;
    svc->server->session = s;
    return oci::kSuccess;
  }

  // Closing the connection makes the server roll back a transaction that is still open. The
  // session handle itself stays, to be freed or used for another logon.
  int32_t OCISessionEnd(void* service, void*, void* session, uint32_t) override {
    logLine("OCISessionEnd");
    auto* s = static_cast<Session*>(session);
    if (s == nullptr || service == nullptr) return oci::kInvalidHandle;
    if (s->connection != nullptr) PQfinish(s->connection);
    s->connection = nullptr;
    return oci::kSuccess;
  }

  // Opens no connection; that is left to OCISessionBegin. The string is kept with its given length
  // and need not end in a zero byte.
  int32_t OCIServerAttach(void* server, void*, const char* connectString, int32_t length,
                          uint32_t) override {
    auto* s = static_cast<Server*>(server);
    if (s == nullptr) return oci::kInvalidHandle;
    s->connectString.assign(connectString, static_cast<size_t>(length));
    s->attached = true;
    logLine("OCIServerAttach " + s->connectString);
    return oci::kSuccess;
  }

  // Clears the flag that the status attribute looks at; an open connection of the session is not
  // touched.
  int32_t OCIServerDetach(void* server, void*, uint32_t) override {
    logLine("OCIServerDetach");
    auto* s = static_cast<Server*>(server);
    if (s == nullptr) return oci::kInvalidHandle;
    s->attached = false;
    return oci::kSuccess;
  }

  int32_t OCIServerVersion(void* handle, void* error, char* buffer, uint32_t size,
                           uint8_t) override {
    logLine("OCIServerVersion");
    auto* service = static_cast<Service*>(handle);
    if (service == nullptr || service->session == nullptr ||
        service->session->connection == nullptr) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    const std::string banner = setting(service->session->connection, "banner");
    // A fixture without a banner in ora_settings therefore shows up as error 3113.
    if (banner.empty()) {
      setError(error, 3113, "ORA-03113: end-of-file on communication channel");
      return oci::kError;
    }
    std::snprintf(buffer, size, "%s", banner.c_str());
    return oci::kSuccess;
  }

  // The value is copied in the width the attribute has, so the caller's variable must be of that
  // width. The order of the tests matters: described objects, column lists and columns share the
  // type kDescriptorParameter, so the objects are picked out by dynamic_cast first, and the list
  // type is answered before the column attributes.
  int32_t OCIAttrGet(const void* handle, uint32_t type, void* value, uint32_t* size,
                     uint32_t attribute, void* error) override {
    logLine("OCIAttrGet " + std::to_string(type) + " " + std::to_string(attribute));
    const auto* h = static_cast<const Handle*>(handle);
    if (h == nullptr) return oci::kInvalidHandle;
    if (type == oci::kHandleServer && attribute == oci::kAttrServerStatus) {
      const auto* server = static_cast<const Server*>(h);
      // 1 needs an attached server, a session with a connection, and libpq still regarding that
      // connection as good. PQstatus sends nothing, so a connection that broke while idle is
      // noticed after the next command on it.
      const uint32_t status = server->attached && server->session != nullptr &&
                                      server->session->connection != nullptr &&
                                      PQstatus(server->session->connection) == CONNECTION_OK
                                  ? 1
                                  : 0;
      std::memcpy(value, &status, sizeof status);
      return oci::kSuccess;
    }
    if (type == 14 && attribute == 103) {
      const auto* context = static_cast<const DirPathContext*>(h);
      // The address of the list inside the context, good for as long as the context is and not to
      // be freed.
      const void* list = &context->list;
      std::memcpy(value, &list, sizeof list);
      return oci::kSuccess;
    }
    if (type == 14 && attribute == 102) {
      const auto n = static_cast<uint16_t>(static_cast<const DirPathContext*>(h)->columns.size());
      std::memcpy(value, &n, sizeof n);
      return oci::kSuccess;
    }
    if (type == oci::kHandleDescribe && attribute == 124) {
      const void* object = &static_cast<const Describe*>(h)->object;
      std::memcpy(value, &object, sizeof object);
      return oci::kSuccess;
    }
    if (const auto* object = dynamic_cast<const DescribedObject*>(h)) {
      switch (attribute) {
        case 134:
        case 135: {
          // The caller gets a pointer into the handle's string and the length, not a copy.
          const std::string& text = attribute == 134 ? object->name : object->schema;
          *static_cast<const char**>(value) = text.c_str();
          if (size != nullptr) *size = static_cast<uint32_t>(text.size());
          return oci::kSuccess;
        }
        case 123:
          std::memcpy(value, &object->kind, 1);
          return oci::kSuccess;
        case 105:
          std::memcpy(value, &object->clustered, 1);
          return oci::kSuccess;
        case 106:
          std::memcpy(value, &object->partitioned, 1);
          return oci::kSuccess;
        case 107:
          std::memcpy(value, &object->indexOnly, 1);
          return oci::kSuccess;
        case 104:
          std::memcpy(value, &object->segmentHeader, 4);
          return oci::kSuccess;
        case 126:
          std::memcpy(value, &object->tablespace, 4);
          return oci::kSuccess;
        default:
          setError(error, 24315, "ORA-24315: illegal attribute type");
          return oci::kError;
      }
    }
    if (type == oci::kDescriptorParameter && attribute == 123) {
      const uint8_t listType = 7;  // a column list
      std::memcpy(value, &listType, 1);
      return oci::kSuccess;
    }
    if (type == 15) {
      const auto* array = static_cast<const DirPathColumnArray*>(h);
      if (attribute == 81) {
        const uint32_t rows = DirPathColumnArray::kRows;
        std::memcpy(value, &rows, sizeof rows);
        return oci::kSuccess;
      }
      if (attribute == 102) {
        const auto n = static_cast<uint16_t>(array->columns);
        std::memcpy(value, &n, sizeof n);
        return oci::kSuccess;
      }
      if (attribute == oci::kAttrRowCount) {
        std::memcpy(value, &array->converted, sizeof array->converted);
        return oci::kSuccess;
      }
    }
    if (type == 16 && attribute == oci::kAttrRowCount) {
      std::memcpy(value, &static_cast<const DirPathStream*>(h)->loaded, sizeof(uint32_t));
      return oci::kSuccess;
    }
    // The row count serves queries and array statements alike: rows fetched so far in one case,
    // rows that went in in the other. Attribute 73 is the number of rows refused in a batch.
    if (type == oci::kHandleStatement) {
      const auto* statement = static_cast<const Statement*>(h);
      uint32_t n = 0;
      if (attribute == oci::kAttrParameterCount) {
        n = static_cast<uint32_t>(statement->parameters.size());
      } else if (attribute == oci::kAttrRowCount) {
        n = statement->fetched;
      } else if (attribute == 73) {
        n = statement->rowErrors;
      } else {
        setError(error, 24315, "ORA-24315: illegal attribute type");
        return oci::kError;
      }
      std::memcpy(value, &n, sizeof n);
      return oci::kSuccess;
    }
    // Meaningful on a handle that OCIParamGet has filled with a row's error.
    if (type == oci::kHandleError && attribute == 74) {
      std::memcpy(value, &static_cast<const ErrorHandle*>(h)->rowOffset, 4);
      return oci::kSuccess;
    }
    if (type == oci::kDescriptorParameter) {
      const Column& c = static_cast<const Parameter*>(h)->column;
      switch (attribute) {
        case oci::kAttrName:
          *static_cast<const char**>(value) = c.name.c_str();
          if (size != nullptr) *size = static_cast<uint32_t>(c.name.size());
          return oci::kSuccess;
        case oci::kAttrDataType:
          std::memcpy(value, &c.type, 2);
          return oci::kSuccess;
        case oci::kAttrCharsetForm:
          std::memcpy(value, &c.form, 1);
          return oci::kSuccess;
        case oci::kAttrCharsetId:
          std::memcpy(value, &c.characterSetId, 2);
          return oci::kSuccess;
        case oci::kAttrIsNull:
          std::memcpy(value, &c.nullable, 1);
          return oci::kSuccess;
        case oci::kAttrDataSize:
          std::memcpy(value, &c.size, 2);
          return oci::kSuccess;
        case oci::kAttrCharUsed: {
          const uint8_t used = 0;
          std::memcpy(value, &used, 1);
          return oci::kSuccess;
        }
        case oci::kAttrFractionalPrecision:
          std::memcpy(value, &c.fraction, 1);
          return oci::kSuccess;
        case oci::kAttrPrecision:
          std::memcpy(value, &c.precision, 2);
          return oci::kSuccess;
        case oci::kAttrScale:
          std::memcpy(value, &c.scale, 1);
          return oci::kSuccess;
        default:
          setError(error, 24315, "ORA-24315: illegal attribute type");
          return oci::kError;
      }
    }
    setError(error, 24315, "ORA-24315: illegal attribute type");
    return oci::kError;
  }

  // Server and session pointers are stored as they are, so those handles have to outlive their use
  // through the service. Texts are copied with the length given. Attributes that a known handle
  // type does not use are accepted without effect, whereas an unknown type is an error.
  int32_t OCIAttrSet(void* handle, uint32_t type, void* value, uint32_t size,
                     uint32_t attribute, void* error) override {
    logLine("OCIAttrSet " + std::to_string(type) + " " + std::to_string(attribute));
    auto* h = static_cast<Handle*>(handle);
    if (h == nullptr) return oci::kInvalidHandle;
    if (type == oci::kHandleServiceContext) {
      auto* service = static_cast<Service*>(h);
      if (attribute == oci::kAttrServer) service->server = static_cast<Server*>(value);
      if (attribute == oci::kAttrSession) service->session = static_cast<Session*>(value);
      return oci::kSuccess;
    }
    if (type == oci::kHandleDescribe && attribute == 250) {
      static_cast<Describe*>(h)->publicSynonyms = *static_cast<const uint8_t*>(value) != 0;
      return oci::kSuccess;
    }
    if (type == oci::kHandleSession) {
      auto* session = static_cast<Session*>(h);
      const std::string text(static_cast<const char*>(value), size);
      if (attribute == oci::kAttrUserName) session->user = text;
      if (attribute == oci::kAttrPassword) session->password = text;
      return oci::kSuccess;
    }
    if (type == oci::kHandleDefine) {
      auto* define = static_cast<Define*>(h);
      if (attribute == oci::kAttrCharsetForm) std::memcpy(&define->form, value, 1);
      if (attribute == oci::kAttrCharsetId) std::memcpy(&define->characterSetId, value, 2);
      logLine("define " + std::to_string(define->position) + " charset form " +
              std::to_string(define->form) + " id " + std::to_string(define->characterSetId));
      return oci::kSuccess;
    }
    if (type == 5) {
      auto* bind = static_cast<Bind*>(h);
      if (attribute == oci::kAttrCharsetId) std::memcpy(&bind->characterSetId, value, 2);
      logLine("bind " + std::to_string(bind->position) + " attribute " + std::to_string(attribute));
      return oci::kSuccess;
    }
    if (type == 14) {
      auto* context = static_cast<DirPathContext*>(h);
      const std::string text(static_cast<const char*>(value), size);
      if (attribute == oci::kAttrName) context->table = text;
      if (attribute == 9) context->schema = text;
      if (attribute == 102) {
        uint16_t n = 0;
        std::memcpy(&n, value, 2);
        // Starts with fresh columns, so names, types and sizes set before are lost; the count has
        // to come first.
        context->columns.assign(n, DirPathColumn());
      }
      if (attribute == 77) std::memcpy(&context->bufferSize, value, 4);
      if (attribute == oci::kAttrName || attribute == 9) {
        logLine("dirpath " + std::to_string(attribute) + " " + text);
      }
      return oci::kSuccess;
    }
    if (type == oci::kDescriptorParameter) {
      // Only columns of a direct path can be changed; the other handles with this type describe a
      // result and are refused.
      auto* parameter = dynamic_cast<DirPathColumnParameter*>(h);
      if (parameter == nullptr) return oci::kInvalidHandle;
      DirPathColumn& column = parameter->context->columns[parameter->index];
      if (attribute == oci::kAttrName) {
        column.name.assign(static_cast<const char*>(value), size);
      } else if (attribute == oci::kAttrDataType) {
        std::memcpy(&column.type, value, 2);
      } else if (attribute == oci::kAttrDataSize) {
        std::memcpy(&column.size, value, 4);
      }
      logLine("dirpath column " + std::to_string(parameter->index + 1) + " attribute " +
              std::to_string(attribute));
      return oci::kSuccess;
    }
    if ((type == oci::kDescriptorLob || type == oci::kDescriptorFile) &&
        attribute == oci::kAttrLobEmpty) {
      // Keeps the locator and whatever row it stands for; a row is changed by OCILobWrite and not
      // here.
      static_cast<Locator*>(h)->data.clear();
      return oci::kSuccess;
    }
    setError(error, 24315, "ORA-24315: illegal attribute type");
    return oci::kError;
  }

  // Three kinds of source. An error handle gives the error of one row, copied into a second error
  // handle that the caller has allocated. A direct path column list gives a new parameter for the
  // caller to free. A statement gives a parameter that it goes on owning.
  int32_t OCIParamGet(const void* handle, uint32_t type, void* error, void** parameter,
                      uint32_t position) override {
    logLine("OCIParamGet " + std::to_string(position));
    if (type == oci::kHandleError) {
      const auto* source = static_cast<const ErrorHandle*>(handle);
      auto* target = parameter == nullptr ? nullptr : static_cast<ErrorHandle*>(*parameter);
      if (source == nullptr || target == nullptr || target->type != oci::kHandleError) {
        return oci::kInvalidHandle;
      }
      // Row errors count from 0, while the columns below count from 1. kNoData past the last one
      // lets a caller loop until it comes.
      if (position >= source->rowErrors.size()) return oci::kNoData;
      target->records.assign(1, source->rowErrors[position]);
      target->rowOffset = source->rowOffsets[position];
      return oci::kSuccess;
    }
    if (type == oci::kDescriptorParameter) {
      const auto* list = dynamic_cast<const DirPathColumnList*>(static_cast<const Handle*>(handle));
      if (list == nullptr) return oci::kInvalidHandle;
      if (position < 1 || position > list->context->columns.size()) {
        setError(error, 24334, "ORA-24334: no descriptor for this position");
        return oci::kError;
      }
      *parameter = new DirPathColumnParameter(list->context, position - 1);
      return oci::kSuccess;
    }
    const auto* statement = static_cast<const Statement*>(handle);
    if (statement == nullptr || type != oci::kHandleStatement) return oci::kInvalidHandle;
    if (position < 1 || position > statement->parameters.size()) {
      setError(error, 24334, "ORA-24334: no descriptor for this position");
      return oci::kError;
    }
    *parameter = statement->parameters[position - 1].get();
    return oci::kSuccess;
  }

  int32_t OCITransCommit(void* service, void* error, uint32_t) override {
    return transaction(service, error, "commit");
  }

  int32_t OCITransRollback(void* service, void* error, uint32_t) override {
    return transaction(service, error, "rollback");
  }

  // Stores the text and nothing else. The server sees it first when it is executed, so a mistake
  // in the statement is reported there.
  int32_t OCIStmtPrepare(void* statement, void*, const char* text, uint32_t length, uint32_t,
                         uint32_t) override {
    auto* s = static_cast<Statement*>(statement);
    if (s == nullptr) return oci::kInvalidHandle;
    s->text.assign(text, length);
    logLine("OCIStmtPrepare " + s->text);
    return oci::kSuccess;
  }

  // The text decides the path: "alter session" is kept in the session, inserts, updates, deletes
  // and merges run once per row through executeRows, and the rest is sent in one piece. Mode 256
  // and the describe-only mode stop after preparing. An injected failure for row 0 comes before
  // any of the statement's own work at the server.
  int32_t OCIStmtExecute(void* service, void* statement, void* error, uint32_t iterations,
                         uint32_t rowOffset, const void*, void*, uint32_t mode) override {
    auto* svc = static_cast<Service*>(service);
    auto* s = static_cast<Statement*>(statement);
    logLine("OCIStmtExecute " + std::to_string(iterations) + " " + std::to_string(rowOffset) + " " +
            std::to_string(mode) + " " +
            (s == nullptr ? std::string() : s->text));
    if (svc == nullptr || s == nullptr || svc->session == nullptr) return oci::kInvalidHandle;
    Session* session = svc->session;
    s->service = svc;
    if (s->text.compare(0, 18, "alter session set ") == 0) {
      const size_t quote = s->text.find('\'');
      // Takes what lies between the first quote and the last character of the text, which
      // therefore has to be the closing quote. A setting other than the two timestamp formats is
      // accepted and has no effect.
      const std::string format =
          quote == std::string::npos ? "" : s->text.substr(quote + 1, s->text.size() - quote - 2);
      if (s->text.find("NLS_TIMESTAMP_TZ_FORMAT") != std::string::npos) {
        session->timestampTzFormat = format;
      } else if (s->text.find("NLS_TIMESTAMP_FORMAT") != std::string::npos) {
        session->timestampFormat = format;
      }
      return oci::kSuccess;
    }
    findFailure(*s);
    if (s->failRow == 0) {
      setError(error, s->failCode, s->failText);
      return oci::kError;
    }
    std::string text = rewrite(s->text);
    // Has to follow rewrite, because rewriteMerge looks for the "$n" that rewrite puts in.
    if (text.compare(0, 5, "merge") == 0) text = rewriteMerge(text, s->binds);
    // Releases the rows of an earlier execute and sets the counters back, so that a statement can
    // be executed repeatedly without counting on from the last run.
    if (s->result != nullptr) PQclear(s->result);
    s->result = nullptr;
    s->row = 0;
    s->fetched = 0;
    s->rowErrors = 0;
    if (mode == 256) {  // parse only
      // An empty name uses PostgreSQL's unnamed statement, which the next prepare replaces, so
      // nothing has to be cleaned up.
      PGresult* prepared = PQprepare(session->connection, "", text.c_str(), 0, nullptr);
      const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
      if (!ok) setError(error, 900, "ORA-00900: " + trim(PQresultErrorMessage(prepared)));
      PQclear(prepared);
      return ok ? oci::kSuccess : oci::kError;
    }
    if (text.compare(0, 13, "CREATE TABLE ") == 0) {
      // Oracle's type names as PostgreSQL's.
      static const char* const kTypes[][2] = {{"\" NUMBER", "\" numeric"},
                                              {"\" VARCHAR2(", "\" varchar("},
                                              {"\" DATE", "\" timestamp(0)"},
                                              {"\" BLOB", "\" bytea"},
                                              {"\" CLOB", "\" text"}};
      // The quote in each pattern is the end of a column name, so a type name is replaced only
      // directly behind one: "ID" NUMBER(10,2) becomes "ID" numeric(10,2). DATE becomes
      // timestamp(0), since an Oracle DATE also holds the time of day.
      for (const auto& type : kTypes) {
        for (size_t at = text.find(type[0]); at != std::string::npos; at = text.find(type[0], at)) {
          text.replace(at, std::strlen(type[0]), type[1]);
          // The search goes on behind the replacement, so inserted text is not searched again.
          at += std::strlen(type[1]);
        }
      }
    }
    if (isDml(s->text) && iterations > 0) return executeRows(*s, session, text, iterations,
                                                            rowOffset, mode, error);
    // Lets the caller learn the columns, and so choose its defines, before the query runs. The
    // statement is prepared and described at the server without being executed, and no result is
    // left to fetch from.
    if (mode == oci::kExecuteDescribeOnly) {
      PGresult* prepared = PQprepare(session->connection, "", text.c_str(), 0, nullptr);
      if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        setError(error, 942, "ORA-00942: " + trim(PQresultErrorMessage(prepared)));
        PQclear(prepared);
        return oci::kError;
      }
      PQclear(prepared);
      PGresult* described = PQdescribePrepared(session->connection, "");
      s->parameters.clear();
      for (int i = 0; i < PQnfields(described); ++i) {
        auto parameter = std::make_unique<Parameter>();
        parameter->column = describeColumn(session->connection, described, i);
        s->parameters.push_back(std::move(parameter));
      }
      PQclear(described);
      return oci::kSuccess;
    }
    // An Oracle table lock lasts the session's transaction: PostgreSQL takes it only in one.
    if (text.compare(0, 11, "LOCK TABLE ") == 0 &&
        PQtransactionStatus(session->connection) == PQTRANS_IDLE &&
        !runCommand(session->connection, "begin")) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    // Sent without parameter values, so bound values reach the server through executeRows alone.
    // The complete result is read into memory here, and OCIStmtFetch hands it out in portions.
    PGresult* result = PQexec(session->connection, text.c_str());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
      setError(error, 942, "ORA-00942: " + trim(PQresultErrorMessage(result)));
      PQclear(result);
      return oci::kError;
    }
    s->result = result;
    // Parameters from an earlier describe stay, and with them the pointers the caller may hold.
    if (status == PGRES_TUPLES_OK && s->parameters.empty()) {
      for (int i = 0; i < PQnfields(result); ++i) {
        auto parameter = std::make_unique<Parameter>();
        parameter->column = describeColumn(session->connection, result, i);
        s->parameters.push_back(std::move(parameter));
      }
    }
    // For a command without rows the iterations count as rows processed; a query starts at 0 and
    // is counted by OCIStmtFetch.
    if (status == PGRES_COMMAND_OK && iterations > 0) s->fetched = iterations;
    return oci::kSuccess;
  }

  int32_t OCIDefineByPos(void* statement, void** define, void* error, uint32_t position,
                         void* value, int32_t size, uint16_t dataType, void* indicator,
                         uint16_t*, uint16_t*, uint32_t) override {
    logLine("OCIDefineByPos " + std::to_string(position) + " " + std::to_string(size) + " " +
            std::to_string(dataType));
    auto* s = static_cast<Statement*>(statement);
    if (s == nullptr) return oci::kInvalidHandle;
    if (position < 1) {
      setError(error, 1007, "ORA-01007: variable not in select list");
      return oci::kError;
    }
    // Positions may be defined in any order or left out; those in between stay null and are
    // skipped by the fetch.
    if (s->defines.size() < position) s->defines.resize(position);
    // Defining a position again frees the old define, so an earlier pointer to it must no longer
    // be used.
    s->defines[position - 1] = std::make_unique<Define>();
    Define& d = *s->defines[position - 1];
    d.position = position;
    d.value = static_cast<unsigned char*>(value);
    d.size = size;
    d.dataType = dataType;
    d.indicator = static_cast<unsigned char*>(indicator);
    *define = &d;
    return oci::kSuccess;
  }

  int32_t OCIDefineArrayOfStruct(void* define, void*, uint32_t valueSkip, uint32_t indicatorSkip,
                                 uint32_t, uint32_t) override {
    logLine("OCIDefineArrayOfStruct " + std::to_string(valueSkip) + " " +
            std::to_string(indicatorSkip));
    auto* d = static_cast<Define*>(define);
    if (d == nullptr) return oci::kInvalidHandle;
    d->valueSkip = valueSkip;
    d->indicatorSkip = indicatorSkip;
    return oci::kSuccess;
  }

  // Copies up to rows rows of the stored result into the defined slots, starting where the last
  // call stopped. The slots are filled from their beginning at each call, so the caller has to
  // take the values out before it fetches again.
  int32_t OCIStmtFetch(void* statement, void* error, uint32_t rows, uint16_t, uint32_t) override {
    auto* s = static_cast<Statement*>(statement);
    if (s == nullptr) return oci::kInvalidHandle;
    logLine("OCIStmtFetch " + std::to_string(rows) + " " + s->text);
    if (s->result == nullptr) {
      setError(error, 1002, "ORA-01002: fetch out of sequence");
      return oci::kError;
    }
    const int total = PQntuples(s->result);
    bool truncated = false;
    uint32_t done = 0;
    Session* session = s->service->session;
    while (done < rows && s->row < total) {
      // The failing row counts from 1 over the whole result, not within this call. Rows before it
      // are already in their slots and counted. The position does not move on, so fetching again
      // fails at the same row.
      if (s->failRow > 0 && s->row + 1 == s->failRow) {
        setError(error, s->failCode, s->failText);
        return oci::kError;
      }
      for (size_t c = 0; c < s->defines.size(); ++c) {
        Define* d = s->defines[c].get();
        if (d == nullptr || c >= s->parameters.size()) continue;
        // A copy, so that the indicator can be moved to the current row while the define keeps its
        // start for the next call.
        Define row = *d;
        row.indicator = d->indicator == nullptr ? nullptr : d->indicator + done * d->indicatorSkip;
        unsigned char* slot = d->value + done * d->valueSkip;
        const int field = static_cast<int>(c);
        if (!writeValue(row, s->parameters[c]->column, PQgetvalue(s->result, s->row, field),
                        PQgetisnull(s->result, s->row, field) != 0, slot, session)) {
          // A cut value does not stop the fetch: the remaining columns and rows are still written
          // and counted, and the error follows at the end.
          truncated = true;
        }
      }
      ++s->row;
      ++done;
      ++s->fetched;
    }
    if (truncated) {
      setError(error, 1406, "ORA-01406: fetched column value was truncated");
      return oci::kError;
    }
    // kNoData can come along with rows. Fetching 100 at a time from 250 gives success twice and
    // then kNoData with 50 rows in the slots, so the caller has to look at the row count. From
    // exactly 200 rows the third call gives kNoData with none.
    return done < rows ? oci::kNoData : oci::kSuccess;
  }

  int32_t OCIBindByPos(void* statement, void** bind, void* error, uint32_t position, void* value,
                       int32_t size, uint16_t dataType, void* indicator, uint16_t*, uint16_t*,
                       uint32_t, uint32_t*, uint32_t mode) override {
    logLine("OCIBindByPos " + std::to_string(position) + " " + std::to_string(size) + " " +
            std::to_string(dataType));
    auto* s = static_cast<Statement*>(statement);
    if (s == nullptr) return oci::kInvalidHandle;
    // Mode 0 reads the values from memory at execution. Mode 2 leaves them to callbacks and is
    // accepted for large objects alone, where executeRows uses it for returned locators.
    if (position < 1 || (mode != 0 && mode != 2) ||
        (mode == 2 && dataType != 112 && dataType != 113)) {
      return unsupported(error, "binds of this kind");
    }
    if (s->binds.size() < position) s->binds.resize(position);
    // Binding a position again frees the bind that was there, with its callbacks and skips, so
    // these have to be set anew afterwards.
    s->binds[position - 1] = std::make_unique<Bind>();
    Bind& b = *s->binds[position - 1];
    b.position = position;
    b.value = static_cast<unsigned char*>(value);
    b.size = size;
    b.dataType = dataType;
    b.indicator = static_cast<unsigned char*>(indicator);
    b.mode = mode;
    *bind = &b;
    return oci::kSuccess;
  }
  int32_t OCIBindDynamic(void* bind, void* error, void* inContext, void* inCallback,
                         void* outContext, void* outCallback) override {
    logLine("OCIBindDynamic");
    auto* b = static_cast<Bind*>(bind);
    if (b == nullptr) return oci::kInvalidHandle;
    // Callbacks belong to binds made for data at execution; one that already has its values is
    // refused.
    if (b->mode != 2) return unsupported(error, "dynamic binds of values given at binding");
    b->inContext = inContext;
    b->inCallback = inCallback;
    b->outContext = outContext;
    b->outCallback = outCallback;
    return oci::kSuccess;
  }
  // Needed when more than one row is executed: with the skips at 0, bindText reads the same value
  // and indicator for each row.
  int32_t OCIBindArrayOfStruct(void* bind, void*, uint32_t valueSkip, uint32_t indicatorSkip,
                               uint32_t, uint32_t) override {
    logLine("OCIBindArrayOfStruct " + std::to_string(valueSkip) + " " +
            std::to_string(indicatorSkip));
    auto* b = static_cast<Bind*>(bind);
    if (b == nullptr) return oci::kInvalidHandle;
    b->valueSkip = valueSkip;
    b->indicatorSkip = indicatorSkip;
    return oci::kSuccess;
  }
  // Objects by their quoted names: a table of the cluster (type 1, or any), else a synonym of
  // all_synonyms (the owner's own, then a public one when the describe asks for those). A
  // table's kind comes from all_tables and its segment header and tablespace from
  // sys.sys_dba_segs, when the tests filled them.
  int32_t OCIDescribeAny(void* service, void* error, void* objectName, uint32_t length, uint8_t,
                         uint8_t, uint8_t objectType, void* describe) override {
    auto* svc = static_cast<Service*>(service);
    auto* d = static_cast<Describe*>(describe);
    if (svc == nullptr || svc->session == nullptr || d == nullptr ||
        d->type != oci::kHandleDescribe) {
      return oci::kInvalidHandle;
    }
    const std::string text(static_cast<const char*>(objectName), length);
    logLine("OCIDescribeAny " + std::to_string(objectType) + " " + text);
    PGconn* connection = svc->session->connection;
    std::vector<std::string> parts;
    std::string part;
    bool inQuotes = false;
    for (char c : text) {
      // Quotes are dropped, but a point between them belongs to the name: "A.B"."C" gives the
      // parts A.B and C.
      if (c == '"') {
        inQuotes = !inQuotes;
      } else if (c == '.' && !inQuotes) {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    parts.push_back(part);
    DescribedObject& object = d->object;
    // Clears what an earlier describe left, so that flags and numbers which this object lacks are
    // 0.
    object = DescribedObject();
    object.name = parts.back();
    // A name without an owner is looked up under the current user, in capitals as Oracle stores
    // it.
    object.schema = parts.size() > 1 ? parts[0] : trim(oneValue(connection,
                                                       "select upper(current_user::text)", {}));
    // Quoted again so that PostgreSQL keeps the case and takes a point inside a name as part of
    // it.
    const std::string qualified = quoted(object.schema) + "." + quoted(object.name);
    // to_regclass gives NULL for a relation that does not exist instead of raising an error, and
    // oneValue turns that into an empty text.
    const bool table = !oneValue(connection, "select to_regclass($1)::text", {qualified}).empty();
    if (table) {
      object.kind = 1;
      // Going through to_jsonb allows an all_tables without one of these columns: the key is then
      // missing and gives NULL, where naming the column would make the query fail. The three
      // answers are joined with "|" to fit into one value.
      const std::string kind = oneValue(
          connection,
          "select coalesce(to_jsonb(t)->>'cluster_name', '') || '|' ||"
          " coalesce(to_jsonb(t)->>'iot_type', '') || '|' || coalesce(to_jsonb(t)->>'partitioned',"
          " '') from all_tables t where owner = $1 and table_name = $2",
          {object.schema, object.name});
      const size_t first = kind.find('|');
      const size_t second = first == std::string::npos ? first : kind.find('|', first + 1);
      if (second != std::string::npos) {
        // Each flag asks whether there is text in its part. "|IOT|YES" has its bars at 0 and 4: no
        // cluster name, an organisation type, and partitioned.
        object.clustered = first > 0 ? 1 : 0;
        object.indexOnly = second > first + 1 ? 1 : 0;
        object.partitioned = kind.substr(second + 1) == "YES" ? 1 : 0;
      }
      if (!oneValue(connection, "select to_regclass('sys.sys_dba_segs')::text", {}).empty()) {
        const std::string segment = oneValue(
            connection,
            "select relative_fno::bigint * 4194304 + header_block::bigint || '|' ||"
            " tablespace_id::bigint from sys.sys_dba_segs where owner = $1 and segment_name = $2"
            " limit 1",
            {object.schema, object.name});
        const size_t bar = segment.find('|');
        if (bar != std::string::npos) {
          object.segmentHeader = static_cast<uint32_t>(std::stoull(segment.substr(0, bar)));
          object.tablespace = static_cast<uint32_t>(std::stoul(segment.substr(bar + 1)));
        }
      }
      return oci::kSuccess;
    }
    // Type 1 asks for tables alone, so a synonym is no answer to it. The view is looked for first,
    // as a fixture may do without it.
    if (objectType != 1 &&
        !oneValue(connection, "select to_regclass('all_synonyms')::text", {}).empty()) {
      for (const std::string& owner : {object.schema, std::string("PUBLIC")}) {
        if (owner == "PUBLIC" && !d->publicSynonyms) break;
        if (!oneValue(connection,
                      "select 1 from all_synonyms where owner = $1 and synonym_name = $2 limit 1",
                      {owner, object.name})
                 .empty()) {
          // The owner under which the synonym was found is reported, which is PUBLIC for a public
          // one even when the name came with another owner.
          object.schema = owner;
          object.kind = 7;
          return oci::kSuccess;
        }
      }
    }
    setError(error, 4043, "ORA-04043: object " + text + " does not exist");
    return oci::kError;
  }
  // Checks the table, builds the insert and remembers the session that loading, saving and
  // aborting then use. Table, owner and column names have to be set before; changing them later
  // does not alter the insert already built.
  int32_t OCIDirPathPrepare(void* handle, void* service, void* error) override {
    auto* context = static_cast<DirPathContext*>(handle);
    auto* svc = static_cast<Service*>(service);
    if (context == nullptr || svc == nullptr || svc->session == nullptr) {
      return oci::kInvalidHandle;
    }
    logLine("OCIDirPathPrepare " + context->schema + "." + context->table);
    context->session = svc->session;
    PGconn* connection = svc->session->connection;
    const std::string table = quoted(context->schema) + "." + quoted(context->table);
    // The direct path refuses tables with triggers (26086) and with referential or check
    // constraints (26087).
    const std::string relation = "'" + escaped(table) + "'::regclass";
    // The triggers PostgreSQL creates itself to enforce foreign keys are marked internal and left
    // out here; foreign keys are found by the next query, which gives them their own error.
    if (count(connection, "select count(*) from pg_trigger where not tgisinternal and tgrelid = " +
                              relation) > 0) {
      setError(error, 26086, "ORA-26086: direct path does not support triggers");
      return oci::kError;
    }
    if (count(connection, "select count(*) from pg_constraint where contype in ('c', 'f') and "
                          "conrelid = " + relation) > 0) {
      setError(error, 26087, "ORA-26087: direct path does not support referential constraints");
      return oci::kError;
    }
    std::string names;
    std::string values;
    for (size_t i = 0; i < context->columns.size(); ++i) {
      // The column names go in as the caller set them, so they must already be quoted where they
      // need it. For two columns the text ends in values ($1, $2).
      names += (i > 0 ? ", " : "") + context->columns[i].name;
      values += (i > 0 ? ", $" : "$") + std::to_string(i + 1);
    }
    context->insert = "insert into " + table + " (" + names + ") values (" + values + ")";
    logLine("dirpath insert " + context->insert);
    return oci::kSuccess;
  }
  int32_t OCIDirPathAbort(void* handle, void* error) override {
    auto* context = static_cast<DirPathContext*>(handle);
    logLine("OCIDirPathAbort");
    if (context == nullptr) return oci::kInvalidHandle;
    // A context that was not prepared has loaded nothing, so there is nothing to undo.
    if (context->session == nullptr) return oci::kSuccess;
    PGconn* connection = context->session->connection;
    // Rolls back the session's whole transaction: the rows loaded since the last data save and
    // other open work of the same session.
    if (PQtransactionStatus(connection) != PQTRANS_IDLE && !runCommand(connection, "rollback")) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    return oci::kSuccess;
  }
  int32_t OCIDirPathColArrayReset(void* handle, void*) override {
    auto* array = static_cast<DirPathColumnArray*>(handle);
    if (array == nullptr) return oci::kInvalidHandle;
    // Pointers and lengths stay as they were, so the caller has to set them again for each row it
    // fills.
    std::fill(array->flags.begin(), array->flags.end(), 0);
    array->converted = 0;
    return oci::kSuccess;
  }
  // Converts rows offset .. rows - 1 of the column array into the stream, value by value: a
  // value longer than its column is refused (-1, ORA-12899); a stream whose rows would pass
  // the context's buffer size takes no further row (-24200). The array's row count is the rows
  // converted by this call.
  int32_t OCIDirPathColArrayToStream(void* arrayHandle, void* contextHandle, void* streamHandle,
                                     void* error, uint32_t rows, uint32_t offset) override {
    auto* array = static_cast<DirPathColumnArray*>(arrayHandle);
    auto* context = static_cast<DirPathContext*>(contextHandle);
    auto* stream = static_cast<DirPathStream*>(streamHandle);
    if (array == nullptr || context == nullptr || stream == nullptr) return oci::kInvalidHandle;
    logLine("OCIDirPathColArrayToStream " + std::to_string(rows) + " " + std::to_string(offset));
    array->converted = 0;
    // rows is the end of the range and not a count: 100 with the offset 40 converts rows 40 to 99.
    for (uint32_t row = offset; row < rows; ++row) {
      std::vector<std::string> texts(array->columns);
      std::vector<bool> nulls(array->columns, false);
      size_t bytes = 0;
      for (size_t c = 0; c < array->columns; ++c) {
        const size_t slot = row * array->columns + c;
        if (array->flags[slot] == 1) {
          nulls[c] = true;
          continue;
        }
        const DirPathColumn& column = context->columns[c];
        const unsigned char* value = array->values[slot];
        const uint32_t length = array->lengths[slot];
        // A NUMBER comes without a length byte, its length being held in the array; numberText
        // reads it.
        if (column.type == 2) {
          texts[c] = numberText(value, length);
        } else if (column.type == 12) {
          if (length != 7) {
            setError(error, 1858, "ORA-01858: a non-numeric character was found where a numeric"
                                  " was expected");
            return oci::kError;
          }
          char out[32];
          std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d",
                        (value[0] - 100) * 100 + (value[1] - 100), value[2], value[3],
                        value[4] - 1, value[5] - 1, value[6] - 1);
          texts[c] = out;
        } else {
          std::string text(reinterpret_cast<const char*>(value), length);
          // Compares bytes, not characters, so a text with multi-byte characters reaches the limit
          // sooner.
          if (column.size > 0 && text.size() > column.size) {
            setError(error, 12899, "ORA-12899: value too large for column \"" + column.name +
                                       "\" (actual: " + std::to_string(text.size()) +
                                       ", maximum: " + std::to_string(column.size) + ")");
            return oci::kError;
          }
          texts[c] = text;
        }
        bytes += texts[c].size();
      }
      // The first row is taken whatever its length; otherwise a row larger than the buffer could
      // not be loaded at all. When the stream is full the caller loads and resets it, then calls
      // again with the offset moved on by the rows converted.
      if (!stream->rows.empty() && stream->bytes + bytes > context->bufferSize) {
        return -24200;
      }
      stream->rows.push_back(std::move(texts));
      stream->nulls.push_back(std::move(nulls));
      stream->bytes += bytes;
      // Counted after the row is complete, so when a value is refused, the offset plus this count
      // is the row at fault.
      ++array->converted;
    }
    return oci::kSuccess;
  }
  int32_t OCIDirPathColArrayRowGet(void* handle, void*, uint32_t row, uint8_t*** values,
                                   uint32_t** lengths, uint8_t** flags) override {
    auto* array = static_cast<DirPathColumnArray*>(handle);
    if (array == nullptr || row >= DirPathColumnArray::kRows) return oci::kInvalidHandle;
    // The caller writes its pointers, lengths and flags straight into the array, one entry per
    // column from this address on. The vectors keep their size after construction, so the
    // addresses stay good for the life of the array.
    const size_t at = static_cast<size_t>(row) * array->columns;
    *values = array->values.data() + at;
    *lengths = array->lengths.data() + at;
    *flags = array->flags.data() + at;
    return oci::kSuccess;
  }
  // Belongs between loading a stream and filling it again; without it the rows already loaded
  // would go on counting towards the buffer size.
  int32_t OCIDirPathStreamReset(void* handle, void*) override {
    auto* stream = static_cast<DirPathStream*>(handle);
    if (stream == nullptr) return oci::kInvalidHandle;
    stream->rows.clear();
    stream->nulls.clear();
    stream->bytes = 0;
    stream->position = 0;
    stream->loaded = 0;
    return oci::kSuccess;
  }
  // Loads the stream's rows from where the last call stopped, each under a savepoint; a row
  // the server refuses ends the call with -1, the row count being the rows loaded before it,
  // and the next call goes on after it.
  int32_t OCIDirPathLoadStream(void* contextHandle, void* streamHandle, void* error) override {
    auto* context = static_cast<DirPathContext*>(contextHandle);
    auto* stream = static_cast<DirPathStream*>(streamHandle);
    if (context == nullptr || stream == nullptr || context->session == nullptr) {
      return oci::kInvalidHandle;
    }
    logLine("OCIDirPathLoadStream " + std::to_string(stream->rows.size() - stream->position));
    PGconn* connection = context->session->connection;
    // A savepoint exists only inside a transaction, so one is begun if none is open. It stays open
    // after the call, until the data save commits it or an abort rolls it back.
    if (PQtransactionStatus(connection) == PQTRANS_IDLE && !runCommand(connection, "begin")) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    stream->loaded = 0;
    std::vector<const char*> values(context->columns.size());
    while (stream->position < stream->rows.size()) {
      // Moved on before the insert is tried, so that a refused row is not tried again by the next
      // call.
      const size_t row = stream->position++;
      for (size_t c = 0; c < values.size(); ++c) {
        // Pointers into the stream's own strings, which do not change during the load.
        values[c] = stream->nulls[row][c] ? nullptr : stream->rows[row][c].c_str();
      }
      // In PostgreSQL a failed statement spoils the whole transaction. Going back to a savepoint
      // undoes the one row and keeps those loaded before it.
      runCommand(connection, "savepoint standin_row");
      PGresult* result = PQexecParams(connection, context->insert.c_str(),
                                      static_cast<int>(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0);
      ErrorRecord failure{0, std::string()};
      if (PQresultStatus(result) != PGRES_COMMAND_OK) failure = oracleError(result);
      PQclear(result);
      if (failure.code != 0) {
        runCommand(connection, "rollback to savepoint standin_row");
        logLine("dirpath row rejected: " + failure.text);
        setError(error, failure.code, failure.text);
        return oci::kError;
      }
      // Gives up the savepoint of a good row, so that they do not pile up over a long load.
      runCommand(connection, "release savepoint standin_row");
      ++stream->loaded;
    }
    return oci::kSuccess;
  }
  int32_t OCIDirPathFinish(void* handle, void*) override {
    logLine("OCIDirPathFinish");
    return handle == nullptr ? oci::kInvalidHandle : oci::kSuccess;
  }
  // Commits what has been loaded, whatever the action is. The commit takes in other open work of
  // the session too.
  int32_t OCIDirPathDataSave(void* handle, void* error, uint32_t action) override {
    auto* context = static_cast<DirPathContext*>(handle);
    logLine("OCIDirPathDataSave " + std::to_string(action));
    if (context == nullptr) return oci::kInvalidHandle;
    if (context->session == nullptr) return oci::kSuccess;
    PGconn* connection = context->session->connection;
    if (PQtransactionStatus(connection) != PQTRANS_IDLE && !runCommand(connection, "commit")) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    return oci::kSuccess;
  }

  // For locators and for the direct path columns from OCIParamGet, both of which the caller owns;
  // as with OCIHandleFree the type has to match.
  int32_t OCIDescriptorFree(void* descriptor, uint32_t type) override {
    logLine("OCIDescriptorFree " + std::to_string(type));
    auto* h = static_cast<Handle*>(descriptor);
    if (h == nullptr || h->type != type) return oci::kInvalidHandle;
    delete h;
    return oci::kSuccess;
  }

  // Creates locators alone. A new one is empty and stands for no row until a fetch fills it or an
  // insert returns into it.
  int32_t OCIDescriptorAlloc(const void* environment, void** descriptor, uint32_t type, size_t,
                             void**) override {
    logLine("OCIDescriptorAlloc " + std::to_string(type));
    if (environment == nullptr) return oci::kInvalidHandle;
    if (type != oci::kDescriptorLob && type != oci::kDescriptorFile) return oci::kError;
    *descriptor = new Locator(type);
    return oci::kSuccess;
  }

  int32_t OCINlsGetInfo(void*, void*, char* buffer, uint32_t size, uint16_t item) override {
    logLine("OCINlsGetInfo " + std::to_string(item));
    std::snprintf(buffer, size, "%s", "AL32UTF8");
    return oci::kSuccess;
  }

  int32_t environmentOperation1(void*, void* error, void*, void*) override {
    return unsupported(error, "this operation");
  }
  int32_t environmentOperation2(void*, void* error, void*, void*) override {
    return unsupported(error, "this operation");
  }

  // The open flag only pairs opening with closing; reading and writing work without it.
  int32_t OCILobClose(void*, void* error, void* locator) override {
    logLine("OCILobClose");
    auto* l = static_cast<Locator*>(locator);
    if (l == nullptr) return oci::kInvalidHandle;
    if (!l->open) {
      setError(error, 22289, "ORA-22289: cannot perform operation on an unopened file or LOB");
      return oci::kError;
    }
    l->open = false;
    return oci::kSuccess;
  }

  int32_t OCILobGetChunkSize(void*, void*, void* locator, uint32_t* chunkSize) override {
    logLine("OCILobGetChunkSize");
    if (locator == nullptr) return oci::kInvalidHandle;
    *chunkSize = 8192;
    return oci::kSuccess;
  }

  int32_t serviceOperation1(void*, void* error, void*, void*) override {
    return unsupported(error, "this operation");
  }
  int32_t serviceOperation2(void*, void* error, void*, void*) override {
    return unsupported(error, "this operation");
  }

  int32_t OCILobOpen(void*, void* error, void* locator, uint8_t mode) override {
    logLine("OCILobOpen " + std::to_string(mode));
    auto* l = static_cast<Locator*>(locator);
    if (l == nullptr) return oci::kInvalidHandle;
    if (l->open) {
      setError(error, 22293, "ORA-22293: LOB already opened in the same transaction");
      return oci::kError;
    }
    l->open = true;
    return oci::kSuccess;
  }

  int32_t OCILobRead(void*, void* error, void* locator, uint32_t* amount, uint32_t offset,
                     void* buffer, uint32_t length, void*, void*, uint16_t, uint8_t) override {
    auto* l = static_cast<Locator*>(locator);
    if (l == nullptr) return oci::kInvalidHandle;
    // Offsets count bytes from 1. The position just after the end is allowed and gives 0 bytes
    // with success, so an empty value can be read too.
    if (offset < 1 || offset > l->data.size() + 1) {
      setError(error, 1403, "ORA-01403: no data found");
      return oci::kError;
    }
    const size_t start = offset - 1;
    const size_t n = std::min<size_t>(length, l->data.size() - start);
    std::memcpy(buffer, l->data.data() + start, n);
    *amount = static_cast<uint32_t>(n);
    // kNeedData says that more follows, and the caller moves the offset on itself. Ten bytes read
    // four at a time from offsets 1, 5 and 9 give 4, 4 and 2 bytes, the last with success.
    const int32_t status = start + n < l->data.size() ? oci::kNeedData : oci::kSuccess;
    logLine("OCILobRead " + std::to_string(offset) + " " + std::to_string(n) + " " +
            std::to_string(status));
    return status;
  }

  int32_t OCILobWrite(void*, void* error, void* locator, uint32_t* amount, uint32_t offset,
                      void* buffer, uint32_t length, uint16_t, uint8_t) override {
    auto* l = static_cast<Locator*>(locator);
    if (l == nullptr) return oci::kInvalidHandle;
    // Offset 0 is taken as 1, the start of the data.
    const size_t start = offset == 0 ? 0 : offset - 1;
    // The data grows when needed and is never shortened here; a gap before the offset is filled
    // with zero bytes.
    if (l->data.size() < start + length) l->data.resize(start + length);
    std::memcpy(&l->data[start], buffer, length);
    *amount = length;
    logLine("OCILobWrite " + std::to_string(offset) + " " + std::to_string(length));
    // A locator without a row, such as one used as the source of a bind, just collects its data;
    // bindText reads it at execution.
    if (l->session == nullptr || l->table.empty() || l->row == nullptr) return oci::kSuccess;
    // A locator of a row: the row holds the value written so far.
    const std::string update = "update " + l->table + " set " + l->column +
                               " = $1 where ctid = $2::tid returning ctid::text";
    const char* values[2] = {l->data.c_str(), l->row->c_str()};
    // PostgreSQL uses the length for parameters in binary format; a text parameter ends at its
    // zero byte.
    const int lengths[2] = {static_cast<int>(l->data.size()), 0};
    const int formats[2] = {l->binary ? 1 : 0, 0};
    PGresult* result = PQexecParams(l->session->connection, update.c_str(), 2, nullptr, values,
                                    lengths, formats, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    // An update gives the row a new ctid. The string is shared by the locators of that row, so a
    // write through one of them keeps the others pointing at the right place.
    if (ok) *l->row = PQgetvalue(result, 0, 0);
    if (!ok) setError(error, 22275, "ORA-22275: " + trim(PQresultErrorMessage(result)));
    PQclear(result);
    return ok ? oci::kSuccess : oci::kError;
  }

  int32_t OCILobFileSetName(void*, void* error, void**, const char*, uint16_t, const char*,
                            uint16_t) override {
    return unsupported(error, "file names of BFILE values");
  }

 private:

  // Rows offset ... offset + iterations - 1 of the binds, each under a savepoint of the
  // session's transaction (begun with the first row written). Mode 0 stops at the first failed
  // row (the row count says how many went in before it); mode 128 records each failed row and
  // goes on.
  static int32_t executeRows(Statement& s, Session* session, const std::string& text,
                             uint32_t iterations, uint32_t offset, uint32_t mode, void* error) {
    PGconn* connection = session->connection;
    if (PQtransactionStatus(connection) == PQTRANS_IDLE && !runCommand(connection, "begin")) {
      setError(error, 3114, "ORA-03114: not connected to ORACLE");
      return oci::kError;
    }
    // Cast without a test of the type, so an array statement has to be given an error handle and
    // not an environment.
    auto* errors = static_cast<ErrorHandle*>(error);
    if (errors != nullptr) {
      // Errors of an earlier batch must not be taken for those of this one.
      errors->rowErrors.clear();
      errors->rowOffsets.clear();
    }
    // An insert returning large-object locators: PostgreSQL returns the row's ctid, and the
    // binds after the values take a locator of that row through their output callback.
    std::string sql = text;
    std::vector<std::string> returning;
    std::string table;
    const size_t clause = sql.find(" returning ");
    if (clause != std::string::npos) {
      const size_t into = sql.find(" into ", clause);
      // 11 is the length of " returning ". The names end at the following " into ", or with the
      // text.
      const std::string names = sql.substr(
          clause + 11, into == std::string::npos ? std::string::npos : into - clause - 11);
      for (size_t start = 0; start <= names.size();) {
        const size_t comma = names.find(',', start);
        returning.push_back(names.substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // The first " into " is the one of "insert into", and the table name runs from there to the
      // bracket of the column list. From insert into "S"."T" ("ID") ... returning "C" into $2 come
      // the table "S"."T" and the column "C".
      const size_t target = sql.find(" into ");
      const size_t open = sql.find(" (", target + 6);
      table = sql.substr(target + 6, open - target - 6);
      sql = sql.substr(0, clause) + " returning ctid::text";
    }
    // The last binds are the outputs, one for each returned column, and are not sent as values.
    // Three binds with one returned column leave two. The minimum keeps the subtraction from going
    // below zero.
    const size_t bound = s.binds.size() - std::min(returning.size(), s.binds.size());
    std::vector<std::string> texts(bound);
    std::vector<const char*> values(bound);
    for (uint32_t row = offset; row < offset + iterations; ++row) {
      for (size_t b = 0; b < bound; ++b) {
        // The strings in texts have to live until the statement has run, since values holds
        // pointers into them. A position without a bind is sent as NULL, like a null value.
        values[b] = s.binds[b] && bindText(*s.binds[b], row, texts[b]) ? texts[b].c_str() : nullptr;
      }
      // The injected row counts from 1 over the bind arrays, start offset included. The row is
      // then refused without being sent.
      const bool injected = s.failRow > 0 && row + 1 == static_cast<uint32_t>(s.failRow);
      // Makes each row a unit of its own: a refused one is undone without losing the rows before
      // it, and the transaction stays usable.
      runCommand(connection, "savepoint standin_row");
      PGresult* result = nullptr;
      ErrorRecord failure{0, std::string()};
      if (injected) {
        failure = ErrorRecord{s.failCode, s.failText};
      } else {
        result = PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0);
        const ExecStatusType done = PQresultStatus(result);
        if (done != PGRES_COMMAND_OK && done != PGRES_TUPLES_OK) failure = oracleError(result);
        if (failure.code == 0 && !returning.empty()) {
          // One string for the locators of this row; OCILobWrite puts the new ctid into it after
          // an update.
          auto ctid =
              std::make_shared<std::string>(PQntuples(result) == 1 ? PQgetvalue(result, 0, 0) : "");
          for (size_t j = 0; j < returning.size(); ++j) {
            Bind* b = s.binds[bound + j].get();
            if (b == nullptr || b->outCallback == nullptr) continue;
            using OutCallback = int32_t (*)(void*, void*, uint32_t, uint32_t, void**,
                                            uint32_t**, uint8_t*, void**, uint16_t**);
            void* buffer = nullptr;
            uint32_t* length = nullptr;
            uint8_t piece = 0;
            void* indicator = nullptr;
            uint16_t* code = nullptr;
            // The caller's function is told the row and sets buffer to the locator that is to
            // receive the column. The other outputs are required by the signature and not looked
            // at afterwards.
            reinterpret_cast<OutCallback>(b->outCallback)(b->outContext, b, row, 0, &buffer,
                                                          &length, &piece, &indicator, &code);
            auto* locator = static_cast<Locator*>(buffer);
            if (locator == nullptr) continue;
            // The locator starts empty and is tied to the inserted row, so that OCILobWrite can
            // store what is written to it in that column.
            locator->data.clear();
            locator->session = session;
            locator->table = table;
            locator->column = returning[j];
            locator->row = ctid;
            locator->binary = b->dataType == 113;
          }
        }
        PQclear(result);
      }
      if (failure.code == 0) {
        runCommand(connection, "release savepoint standin_row");
        ++s.fetched;
        continue;
      }
      // Has to come before the next command, because PostgreSQL refuses others until the failed
      // part is rolled back.
      runCommand(connection, "rollback to savepoint standin_row");
      logLine("row " + std::to_string(row) + " rejected: " + failure.text);
      // Rows that went in before the failed one stay in the open transaction; the caller decides
      // whether to commit them.
      if (mode != 128) {
        setError(error, failure.code, failure.text);
        return oci::kError;
      }
      ++s.rowErrors;
      if (errors != nullptr) {
        errors->rowErrors.push_back(failure);
        errors->rowOffsets.push_back(row);
      }
    }
    // A batch with refused rows is reported as an error although the good rows are in. The caller
    // reads the number of refused rows from the statement and each error through OCIParamGet.
    if (s.rowErrors > 0) {
      setError(error, 24381, "ORA-24381: error(s) in array DML");
      return oci::kError;
    }
    return oci::kSuccess;
  }

  int32_t transaction(void* service, void* error, const char* command) {
    logLine(std::string("OCITrans ") + command);
    auto* svc = static_cast<Service*>(service);
    if (svc == nullptr || svc->session == nullptr) return oci::kInvalidHandle;
    // Without an open transaction there is nothing to end, and PostgreSQL would only warn, so no
    // command is sent.
    if (PQtransactionStatus(svc->session->connection) == PQTRANS_IDLE) return oci::kSuccess;
    PGresult* result = PQexec(svc->session->connection, command);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) setError(error, 3114, "ORA-03114: " + trim(PQresultErrorMessage(result)));
    PQclear(result);
    return ok ? oci::kSuccess : oci::kError;
  }

  // Makes a name into a quoted identifier, which keeps its case; a quote inside it is doubled, so
  // a"b becomes "a""b".
  static std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }
  // For text placed between single quotes: each quote in it is doubled, and the surrounding quotes
  // are added by the caller.
  static std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
  }
  // A query that fails gives 0, the same as one that counted nothing.
  static long count(PGconn* connection, const std::string& query) {
    PGresult* result = PQexec(connection, query.c_str());
    const long n = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1
                       ? std::atol(PQgetvalue(result, 0, 0))
                       : 0;
    PQclear(result);
    return n;
  }

  static int32_t unsupported(void* error, const std::string& what) {
    setError(error, 3001, "ORA-03001: unimplemented feature (" + what + " in the stand-in)");
    return oci::kError;
  }
};

}  // namespace

// C linkage and default visibility keep the plain name in the library's symbol table, so that it
// can be looked up by name at run time. The object goes back through
// deleteOciServiceWrapperObject, which keeps new and delete in the same library.
extern "C" __attribute__((visibility("default"))) OciServiceWrapper* getOciServiceWrapperObject() {
  logLine("getOciServiceWrapperObject");
  return new StandInWrapper();
}

// Deletes the wrapper alone. Handles that are still allocated belong to their callers and are not
// released with it.
extern "C" __attribute__((visibility("default"))) void deleteOciServiceWrapperObject(
    OciServiceWrapper* wrapper) {
  logLine("deleteOciServiceWrapperObject");
  delete wrapper;
}
