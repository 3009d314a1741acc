// The Teradata wrapper library as a stand-in over PostgreSQL (libpq): the call-level
// environment, sessions, requests, the export object and the FastLoad, MultiLoad and TPump load
// objects, so that the Teradata access runs on a machine without a Teradata client.
//
// Configuration (environment, read when used):
//   TLVTD_STANDIN_PG     libpq connection text of the backing database (user and password of
//                        the logon are added); the logon's database name is not used
//   TLVTD_STANDIN_LOG    a file every call is appended to (one line each)
//   TLVTD_STANDIN_ROWS   a file every row a load object receives is appended to, in hex
//   TLVTD_STANDIN_FAIL   injected statuses, "operation=severity:text;..." (operations: logon,
//                        initialize, describe, execute, query, export, fetch, startLoad, sendRows,
//                        endLoad); a query's operation may name a text it contains:
//                        "query~dbc.triggers =2:no access"
// The backing database holds what the access queries: the dbc views (databases, tables,
// indices, triggers, all_ri_children and their "x" twins) and dbc.td_version(major).
//
// Statements are sent as written, but "select database" (the session's default database) is
// answered with the first schema of the search path. Every status is message 2334 with the
// stand-in's text.
//
// Rows. The export writes and the load objects read rows of their own reading of the formats:
// null-indicator bits first (most significant bit first), then per column: INTEGER 4, SMALLINT
// 2, BYTEINT 1, BIGINT 8 bytes little-endian; DECIMAL(p,s) a scaled little-endian integer of 1,
// 2, 4 or 8 bytes (p < 3, < 5, < 10, <= 18); FLOAT an IEEE double; CHAR(n) n bytes (a 2-byte
// length and the bytes when the load runs in UTF-8); VARCHAR, LONG VARCHAR, VARBYTE a 2-byte
// little-endian length and the bytes; DATE "YYYY-MM-DD"; TIME(p) and TIMESTAMP(p) as text of
// 8 or 19 characters, with "." and p digits when p > 0. A load row starts with its 2-byte length
// and, with the sequence column, an 8-byte double after the indicators.
//
// Loads. Rows are inserted; with update columns (the update disposition) a row first updates
// those columns of the row with its key columns and is inserted only when there is none. A row
// the server refuses is an error row and the others go on. MultiLoad applies the rows at the
// end of the load, all or none (a failed load, or one released without its end, applies none);
// TPump applies each row at once, or at the end when asked to commit at the end of the task;
// FastLoad as the rows come. An injected sendRows status may name the call: "sendRows~call 2.".
#include <libpq-fe.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataCLIInterfaces.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {

constexpr int kStatusNumber = 2334;
std::mutex logMutex;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void appendLine(const char* variable, const std::string& text) {
  const std::string path = environment(variable);
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", text.c_str());
  std::fclose(file);
}

void logLine(const std::string& text) { appendLine("TLVTD_STANDIN_LOG", text); }

StatusMessage* status(const std::string& text, int severity) {
  return new StatusMessage(kStatusNumber, "[stand-in] " + text, severity);
}

// The status injected for the operation (and a text it contains), or null.
StatusMessage* injected(const std::string& operation, const std::string& text = "") {
  const std::string all = environment("TLVTD_STANDIN_FAIL");
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(start, end - start);
    start = end + 1;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string key = entry.substr(0, equals);
    std::string pattern;
    const size_t tilde = key.find('~');
    if (tilde != std::string::npos) {
      pattern = key.substr(tilde + 1);
      key = key.substr(0, tilde);
    }
    if (key != operation) continue;
    if (!pattern.empty() && text.find(pattern) == std::string::npos) continue;
    const std::string rest = entry.substr(equals + 1);
    const size_t colon = rest.find(':');
    const int severity = std::atoi(rest.substr(0, colon).c_str());
    const std::string message = colon == std::string::npos ? operation : rest.substr(colon + 1);
    return status(message, severity);
  }
  return nullptr;
}

// What a PostgreSQL column is as a Teradata column.
struct Kind {
  int32_t code = 0;
  int32_t length = 0;     // bytes in a row (the longest for variable ones)
  int32_t characters = 0;
  int32_t precision = 0;
  int32_t scale = 0;
  bool variable = false;
  std::string name;
};

int32_t decimalBytes(int32_t precision) {
  if (precision < 3) return 1;
  if (precision < 5) return 2;
  if (precision < 10) return 4;
  return 8;
}

Kind kindOf(Oid type, int modifier) {
  Kind kind;
  switch (type) {
    case 21: kind = {11, 2, 0, 0, 0, false, "SMALLINT"}; break;
    case 23: kind = {10, 4, 0, 0, 0, false, "INTEGER"}; break;
    case 20: kind = {24, 8, 0, 0, 0, false, "BIGINT"}; break;
    case 700: case 701: kind = {13, 8, 0, 15, 0, false, "FLOAT"}; break;
    case 1700: {
      const int precision = modifier >= 4 ? ((modifier - 4) >> 16) & 0xFFFF : 18;
      const int scale = modifier >= 4 ? (modifier - 4) & 0xFFFF : 0;
      kind = {12, decimalBytes(precision), 0, precision, scale, false, "DECIMAL"};
      break;
    }
    case 1042: {
      const int n = modifier >= 4 ? modifier - 4 : 1;
      kind = {15, n, n, 0, 0, false, "CHAR"};
      break;
    }
    case 1043: {
      const int n = modifier >= 4 ? modifier - 4 : 32000;
      kind = {14, n, n, 0, 0, true, "VARCHAR"};
      break;
    }
    case 25: kind = {21, 64000, 64000, 0, 0, true, "LONG VARCHAR"}; break;
    case 17: kind = {25, 64000, 0, 0, 0, true, "VARBYTE"}; break;
    case 1082: kind = {22, 10, 0, 0, 0, false, "DATE"}; break;
    case 1083: {
      const int p = modifier >= 0 ? modifier : 6;
      kind = {16, p > 0 ? 9 + p : 8, 0, p, 0, false, "TIME"};
      break;
    }
    case 1114: {
      const int p = modifier >= 0 ? modifier : 6;
      kind = {18, p > 0 ? 20 + p : 19, 0, p, 0, false, "TIMESTAMP"};
      break;
    }
    default: kind = {0, 0, 0, 0, 0, true, "UNKNOWN"}; break;
  }
  return kind;
}

void putLittle(unsigned char* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

int64_t getLittle(const unsigned char* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  if (bytes < 8 && (value >> (8 * bytes - 1)) & 1) value |= ~0ULL << (8 * bytes);
  return static_cast<int64_t>(value);
}

// A decimal text as an integer of scale digits after the point.
int64_t scaled(const char* text, int scale) {
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  int64_t value = 0;
  int fraction = -1;
  for (; *text != '\0'; ++text) {
    if (*text == '.') {
      fraction = 0;
      continue;
    }
    if (fraction >= 0) {
      if (fraction == scale) break;
      ++fraction;
    }
    value = value * 10 + (*text - '0');
  }
  for (int f = fraction < 0 ? 0 : fraction; f < scale; ++f) value *= 10;
  return negative ? -value : value;
}

std::string unscaled(int64_t value, int scale) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(0, "0");
  if (scale > 0) digits.insert(digits.size() - scale, ".");
  return (negative ? "-" : "") + digits;
}

// A time text "HH:MM:SS[.f...]" (and the date before it) with exactly p fraction digits.
std::string timeText(const char* value, int p) {
  std::string text(value);
  std::string fraction;
  const size_t dot = text.find('.');
  if (dot != std::string::npos) {
    fraction = text.substr(dot + 1);
    text.resize(dot);
  }
  fraction.resize(p, '0');
  return p > 0 ? text + "." + fraction : text;
}

std::string hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string errorText(PGconn* connection) {
  std::string text = PQerrorMessage(connection);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string quoted(const std::string& name) {
  std::string text = "\"";
  for (char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// ---------------------------------------------------------------------------------------------

class Request : public TeradataCLIRequest {
 public:
  explicit Request(PGconn* connection) : connection_(connection) {}
  ~Request() override { logLine("deleteRequest"); }

  StatusMessage* describe(std::vector<TeradataColumnDescription>& columns) override {
    logLine("describe " + text_);
    if (StatusMessage* failure = injected("describe", text_)) return failure;
    PGresult* result = PQprepare(connection_, "", text_.c_str(), 0, nullptr);
    const bool prepared = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    if (!prepared) return status(errorText(connection_), 2);
    result = PQdescribePrepared(connection_, "");
    if (PQresultStatus(result) != PGRES_COMMAND_OK) {
      PQclear(result);
      return status(errorText(connection_), 2);
    }
    for (int i = 0; i < PQnfields(result); ++i) {
      const Kind kind = kindOf(PQftype(result, i), PQfmod(result, i));
      TeradataColumnDescription column;
      column.name = PQfname(result, i);
      column.typeCode = kind.code;
      column.typeName = kind.name;
      column.length = kind.length;
      column.characterLength = kind.characters;
      column.precision = kind.precision;
      column.scale = kind.scale;
      column.characterSetId = 127;
      column.nullable = nullable(PQftable(result, i), PQftablecol(result, i)) ? 1 : 0;
      columns.push_back(column);
    }
    PQclear(result);
    return nullptr;
  }

  StatusMessage* setSqlText(const std::string& text) override {
    logLine("setSqlText " + text);
    text_ = text;
    return nullptr;
  }

  StatusMessage* execute() override {
    logLine("execute " + text_);
    if (StatusMessage* failure = injected("execute", text_)) return failure;
    PGresult* result = PQexec(connection_, text_.c_str());
    const ExecStatusType state = PQresultStatus(result);
    PQclear(result);
    if (state != PGRES_COMMAND_OK && state != PGRES_TUPLES_OK) {
      return status(errorText(connection_), 2);
    }
    return nullptr;
  }

 private:
  bool nullable(Oid table, int column) {
    if (table == InvalidOid || column <= 0) return true;
    const std::string query = "select attnotnull from pg_attribute where attrelid = " +
                              std::to_string(table) + " and attnum = " + std::to_string(column);
    PGresult* result = PQexec(connection_, query.c_str());
    bool answer = true;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
      answer = std::strcmp(PQgetvalue(result, 0, 0), "t") != 0;
    }
    PQclear(result);
    return answer;
  }

  PGconn* connection_;
  std::string text_;
};

class Export : public TeradataCLIExport {
 public:
  explicit Export(PGconn* connection) : connection_(connection) {}

  StatusMessage* beginTable(const std::string& database, const std::string& table,
                            uint32_t qualified) override {
    logLine("export beginTable " + database + " " + table + " " + std::to_string(qualified));
    table_ = database + "." + table;
    return nullptr;
  }
  StatusMessage* startLoad(uint32_t encoding, std::vector<StatusMessage>& messages) override {
    logLine("export startLoad " + std::to_string(encoding));
    if (StatusMessage* failure = injected("export", text_)) return failure;
    messages.emplace_back(kStatusNumber, "[stand-in] export of " + table_ + " starting", 0);
    messages.emplace_back(kStatusNumber, "[stand-in] export session encoding " +
                                             std::to_string(encoding), 0);
    return nullptr;
  }
  StatusMessage* prepareSession(bool exporting) override {
    logLine(std::string("export prepareSession ") + (exporting ? "1" : "0"));
    PGresult* result = PQexec(connection_, ("begin; declare standin_export no scroll cursor for " +
                                            text_).c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok ? nullptr : status(errorText(connection_), 2);
  }
  void release() override {
    logLine("export release");
    if (pending_ != nullptr) PQclear(pending_);
    delete this;
  }
  StatusMessage* setSqlText(const std::string& text) override {
    logLine("export setSqlText " + text);
    text_ = text;
    return nullptr;
  }
  StatusMessage* fetchRows(unsigned char* area, uint32_t size, uint32_t& rows) override {
    rows = 0;
    if (StatusMessage* failure = injected("fetch", text_)) return failure;
    uint32_t used = 0;
    for (;;) {
      if (pending_ == nullptr || next_ >= PQntuples(pending_)) {
        if (pending_ != nullptr) PQclear(pending_);
        pending_ = nullptr;
        if (exhausted_) break;
        pending_ = PQexec(connection_, "fetch forward 10000 from standin_export");
        next_ = 0;
        if (PQresultStatus(pending_) != PGRES_TUPLES_OK) {
          PQclear(pending_);
          pending_ = nullptr;
          return status(errorText(connection_), 2);
        }
        if (PQntuples(pending_) == 0) {
          exhausted_ = true;
          PQclear(pending_);
          pending_ = nullptr;
          PGresult* done = PQexec(connection_, "close standin_export; commit");
          PQclear(done);
          break;
        }
      }
      const uint32_t length = encodeRow(pending_, next_, area + used, size - used);
      if (length == 0) break;  // the area is full
      used += length;
      ++next_;
      ++rows;
    }
    logLine("fetchRows " + std::to_string(size) + " -> " + std::to_string(rows));
    return nullptr;
  }

 protected:
  ~Export() override = default;

 private:
  // The row in the export layout at out, or 0 when it does not fit into room bytes.
  static uint32_t encodeRow(PGresult* result, int row, unsigned char* out, uint32_t room) {
    const int columns = PQnfields(result);
    const uint32_t indicators = (columns + 7) / 8;
    std::vector<unsigned char> bytes(indicators, 0);
    for (int i = 0; i < columns; ++i) {
      const Kind kind = kindOf(PQftype(result, i), PQfmod(result, i));
      const bool null = PQgetisnull(result, row, i) != 0;
      const char* value = PQgetvalue(result, row, i);
      if (null) bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
      unsigned char word[8] = {};
      std::string text;
      switch (kind.code) {
        case 10: case 11: case 24: case 12: {
          const int64_t number = null ? 0 : kind.code == 12 ? scaled(value, kind.scale)
                                                             : std::strtoll(value, nullptr, 10);
          putLittle(word, static_cast<uint64_t>(number), kind.length);
          bytes.insert(bytes.end(), word, word + kind.length);
          continue;
        }
        case 13: {
          const double number = null ? 0.0 : std::strtod(value, nullptr);
          std::memcpy(word, &number, 8);
          bytes.insert(bytes.end(), word, word + 8);
          continue;
        }
        case 15: case 22:
          text = null ? std::string(kind.length, '\0') : std::string(value);
          text.resize(kind.length, null ? '\0' : ' ');
          break;
        case 16: case 18:
          text = null ? std::string(kind.length, '\0') : timeText(value, kind.precision);
          text.resize(kind.length, '\0');
          break;
        case 25: {
          // bytea arrives as "\x" and hex digits.
          std::string raw;
          for (size_t k = 2; !null && k + 1 < std::strlen(value); k += 2) {
            raw += static_cast<char>(std::stoi(std::string(value + k, 2), nullptr, 16));
          }
          text = raw;
          break;
        }
        default:
          text = null ? std::string() : std::string(value);
          break;
      }
      if (kind.variable) {
        putLittle(word, text.size(), 2);
        bytes.insert(bytes.end(), word, word + 2);
      }
      bytes.insert(bytes.end(), text.begin(), text.end());
    }
    if (bytes.size() > room) return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return static_cast<uint32_t>(bytes.size());
  }

  PGconn* connection_;
  std::string text_;
  std::string table_;
  PGresult* pending_ = nullptr;
  int next_ = 0;
  bool exhausted_ = false;
};

class Load : public TeradataLoadObject {
 public:
  Load(PGconn* connection, const char* utility) : connection_(connection), utility_(utility) {}

  StatusMessage* beginTable(const std::string& database, const std::string& table,
                            uint32_t qualified) override {
    logLine(utility_ + " beginTable " + database + " " + table + " " + std::to_string(qualified));
    database_ = database;
    table_ = table;
    return nullptr;
  }
  StatusMessage* startLoad(uint32_t encoding, std::vector<StatusMessage>& messages) override {
    logLine(utility_ + " startLoad " + std::to_string(encoding));
    if (StatusMessage* failure = injected("startLoad")) return failure;
    utf8_ = encoding == 0;
    messages.emplace_back(kStatusNumber, "[stand-in] " + utility_ + " of " + database_ + "." +
                                             table_ + " starting", 0);
    std::string text = "insert into " + quoted(database_) + "." + quoted(table_) + " (";
    std::string values;
    for (size_t i = 0; i < columns_.size(); ++i) {
      text += (i ? ", " : "") + quoted(columns_[i].name);
      values += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    text += ") values (" + values + ")";
    if (!prepare("standin_load", text)) return status(errorText(connection_), 2);
    if (!updates_.empty()) {
      // Rows of the update disposition change the update columns of the row with their key
      // and are inserted when there is none.
      if (keys_.empty()) return status("no key columns for the update", 2);
      std::string update = "update " + quoted(database_) + "." + quoted(table_) + " set ";
      // Every loaded value is a parameter of the update; those it does not name are given a
      // type, as the server cannot infer one.
      std::vector<Oid> types(columns_.size(), kTextType);
      for (size_t i = 0; i < updates_.size(); ++i) {
        const int number = columnNumber(updates_[i]);
        if (number == 0) return status("update column " + updates_[i] + " not loaded", 2);
        update += (i ? ", " : "") + quoted(updates_[i]) + " = $" + std::to_string(number);
        types[number - 1] = 0;
      }
      for (size_t i = 0; i < keys_.size(); ++i) {
        const int number = columnNumber(keys_[i]);
        if (number == 0) return status("key column " + keys_[i] + " not loaded", 2);
        update += (i ? " and " : " where ") + quoted(keys_[i]) + " = $" + std::to_string(number);
        types[number - 1] = 0;
      }
      if (!prepare("standin_update", update, types)) return status(errorText(connection_), 2);
    }
    // MultiLoad applies every row at the end of the load or none; TPump applies each row at
    // once, unless the rows are committed at the end of the task; FastLoad as the rows come.
    if (utility_ == "mload" || (utility_ == "tpump" && endOfTask_)) {
      if (!command("begin")) return status(errorText(connection_), 2);
      inTransaction_ = true;
    }
    return nullptr;
  }
  StatusMessage* prepareSession(bool exporting) override {
    logLine(utility_ + " prepareSession " + (exporting ? "1" : "0"));
    return nullptr;
  }
  void release() override {
    logLine(utility_ + " release");
    if (inTransaction_) command("rollback");
    delete this;
  }
  StatusMessage* setUtilityText(const std::string& text) override {
    logLine(utility_ + " setUtilityText " + text);
    return nullptr;
  }
  StatusMessage* setColumns(const std::vector<TeradataColumnDescription>& columns) override {
    std::string line = utility_ + " setColumns";
    for (const auto& column : columns) {
      line += " " + column.name + ":" + std::to_string(column.typeCode) + ":" +
              std::to_string(column.length);
    }
    logLine(line);
    columns_ = columns;
    return nullptr;
  }
  StatusMessage* setColumnLists(const std::vector<std::string>& keys,
                                const std::vector<std::string>& updates,
                                const std::vector<std::string>& third) override {
    logLine(utility_ + " setColumnLists " + std::to_string(keys.size()) + " " +
            std::to_string(updates.size()) + " " + std::to_string(third.size()));
    keys_ = keys;
    updates_ = updates;
    return nullptr;
  }
  StatusMessage* enableSequenceColumn() override {
    logLine(utility_ + " enableSequenceColumn");
    sequence_ = true;
    return nullptr;
  }
  void* setEndOfTaskCommit(bool flag) override {
    logLine(utility_ + " setEndOfTaskCommit " + (flag ? "1" : "0"));
    endOfTask_ = flag;
    return nullptr;
  }
  StatusMessage* sendRows(const unsigned char* rows, uint32_t bytes) override {
    ++sendCalls_;
    if (StatusMessage* failure = injected("sendRows", "call " + std::to_string(sendCalls_) + ".")) {
      return failure;
    }
    const unsigned char* position = rows;
    const unsigned char* end = rows + bytes;
    uint32_t count = 0;
    while (position < end) {
      const uint32_t length = position[0] | (position[1] << 8);
      if (position + 2 + length > end) return status("a row runs past the buffer", 2);
      appendLine("TLVTD_STANDIN_ROWS", hex(position, 2 + length));
      std::string problem = insertRow(position + 2, length);
      if (!problem.empty()) {
        if (firstError_.empty()) firstError_ = problem;
        ++errorRows_;
      }
      position += 2 + length;
      ++count;
    }
    logLine(utility_ + " sendRows " + std::to_string(bytes) + " " + std::to_string(count) +
            " updated " + std::to_string(updated_) + " inserted " + std::to_string(inserted_));
    return nullptr;
  }
  StatusMessage* endLoad(bool failed, bool& succeeded, bool& nothingApplied, uint64_t& errorRows,
                         StatusMessage*& error, StatusMessage*& information) override {
    logLine(utility_ + " endLoad " + (failed ? "1" : "0") + " errors " +
            std::to_string(errorRows_));
    if (StatusMessage* failure = injected("endLoad")) return failure;
    succeeded = true;
    nothingApplied = false;
    if (inTransaction_) {
      inTransaction_ = false;
      if (failed || !command("commit")) {
        if (!failed) logLine(utility_ + " commit failed: " + errorText(connection_));
        command("rollback");
        nothingApplied = true;
        logLine(utility_ + " rolled back");
      }
    }
    errorRows = errorRows_;
    error = nullptr;
    information = nullptr;
    if (errorRows_ > 0) {
      error = status(std::to_string(errorRows_) + " rows went to the error table; the first: " +
                         firstError_, 2);
    }
    return nullptr;
  }

 protected:
  ~Load() override = default;

 private:
  // Decodes one row by this object's reading of the load format and inserts it; answers the
  // server's complaint, empty when the row went in.
  std::string insertRow(const unsigned char* row, uint32_t length) {
    const size_t columns = columns_.size();
    const size_t bits = columns + (sequence_ ? 1 : 0);
    const size_t indicators = (bits + 7) / 8;
    if (length < indicators) return "a row shorter than its indicators";
    const unsigned char* position = row + indicators;
    const unsigned char* end = row + length;
    size_t bit = 0;
    if (sequence_) {
      if (row[0] & 0x80) return "the sequence column's bit is set";
      double value = 0;
      std::memcpy(&value, position, 8);
      if (value != expectedSequence_) return "sequence value out of order";
      expectedSequence_ += 1.0;
      position += 8;
      bit = 1;
    }
    std::vector<std::string> texts(columns);
    std::vector<const char*> values(columns, nullptr);
    for (size_t i = 0; i < columns; ++i, ++bit) {
      const TeradataColumnDescription& column = columns_[i];
      const bool null = (row[bit / 8] & (0x80 >> (bit % 8))) != 0;
      const int32_t code = column.typeCode;
      const bool variable = code == 14 || code == 21 || code == 25 || code == 27 ||
                            (code == 15 && utf8_);
      uint32_t size = static_cast<uint32_t>(column.length);
      if (variable) {
        if (end - position < 2) return "a row cut short";
        size = position[0] | (position[1] << 8);
        position += 2;
      }
      if (static_cast<uint32_t>(end - position) < size) return "a row cut short";
      if (!null) {
        switch (code) {
          case 10: case 11: case 23: case 24:
            texts[i] = std::to_string(getLittle(position, static_cast<int>(size)));
            break;
          case 12:
            texts[i] = unscaled(getLittle(position, static_cast<int>(size)),
                                static_cast<int>(column.scale));
            break;
          case 13: {
            double number = 0;
            std::memcpy(&number, position, 8);
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.17g", number);
            texts[i] = buffer;
            break;
          }
          case 25: case 26: case 27:
            texts[i] = "\\x" + hex(position, size);
            break;
          default:
            texts[i].assign(reinterpret_cast<const char*>(position), size);
            break;
        }
        values[i] = texts[i].c_str();
      }
      position += size;
    }
    if (position != end) return "the row has bytes after its last column";
    // In a transaction a failing row must not end it: it is tried behind a savepoint.
    if (inTransaction_) command("savepoint standin_row");
    std::string problem;
    bool inserting = true;
    if (!updates_.empty()) {
      PGresult* result = PQexecPrepared(connection_, "standin_update", static_cast<int>(columns),
                                        values.data(), nullptr, nullptr, 0);
      if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        problem = errorText(connection_);
        inserting = false;
      } else if (std::strcmp(PQcmdTuples(result), "0") != 0) {
        ++updated_;
        inserting = false;
      }
      PQclear(result);
    }
    if (inserting) {
      PGresult* result = PQexecPrepared(connection_, "standin_load", static_cast<int>(columns),
                                        values.data(), nullptr, nullptr, 0);
      if (PQresultStatus(result) != PGRES_COMMAND_OK) {
        problem = errorText(connection_);
      } else {
        ++inserted_;
      }
      PQclear(result);
    }
    if (inTransaction_) {
      command(problem.empty() ? "release savepoint standin_row"
                              : "rollback to savepoint standin_row");
    }
    return problem;
  }

  // The server's type of text values, for parameters a statement does not use.
  static constexpr Oid kTextType = 25;

  bool prepare(const char* name, const std::string& text, const std::vector<Oid>& types = {}) {
    PGresult* result = PQprepare(connection_, name, text.c_str(), static_cast<int>(types.size()),
                                 types.empty() ? nullptr : types.data());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
  }
  bool command(const char* text) {
    PGresult* result = PQexec(connection_, text);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
  }
  // The 1-based place of the named column among the loaded ones (case ignored), 0 when absent.
  int columnNumber(const std::string& name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].name.size() != name.size()) continue;
      bool same = true;
      for (size_t c = 0; c < name.size() && same; ++c) {
        same = std::tolower(static_cast<unsigned char>(name[c])) ==
               std::tolower(static_cast<unsigned char>(columns_[i].name[c]));
      }
      if (same) return static_cast<int>(i + 1);
    }
    return 0;
  }

  PGconn* connection_;
  std::string utility_;
  std::string database_;
  std::string table_;
  std::vector<TeradataColumnDescription> columns_;
  bool sequence_ = false;
  bool utf8_ = false;
  double expectedSequence_ = 0.0;
  std::vector<std::string> keys_;
  std::vector<std::string> updates_;
  bool endOfTask_ = false;
  bool inTransaction_ = false;
  uint64_t sendCalls_ = 0;
  uint64_t updated_ = 0;
  uint64_t inserted_ = 0;
  uint64_t errorRows_ = 0;
  std::string firstError_;
};

class Session : public TeradataCLISession {
 public:
  ~Session() override {
    logLine("deleteSession");
    if (connection_ != nullptr) PQfinish(connection_);
  }
  StatusMessage* initialize() override {
    logLine("initialize");
    return injected("initialize");
  }
  StatusMessage* logon(const std::string& database, const std::string& user,
                       const std::string& password) override {
    logLine("logon " + database + " " + user);
    if (StatusMessage* failure = injected("logon")) {
      if (failure->getSeverity() == 2) return failure;
      // A warning: the logon goes on and answers it.
      StatusMessage* warning = failure;
      StatusMessage* refused = connect(user, password);
      if (refused != nullptr) {
        delete warning;
        return refused;
      }
      return warning;
    }
    return connect(user, password);
  }
  TeradataCLIRequest* createRequest() override {
    logLine("createRequest");
    return new Request(connection_);
  }
  TeradataLoadObject* createFastLoad() override {
    logLine("createFastLoad");
    return new Load(connection_, "fastload");
  }
  TeradataLoadObject* createMultiLoad() override {
    logLine("createMultiLoad");
    return new Load(connection_, "mload");
  }
  TeradataLoadObject* createTPump() override {
    logLine("createTPump");
    return new Load(connection_, "tpump");
  }
  TeradataCLIExport* createExport() override {
    logLine("createExport");
    return new Export(connection_);
  }
  StatusMessage* executeQuery(const std::string& text, std::vector<std::string>& rows,
                              bool flag) override {
    logLine("executeQuery " + text);
    if (StatusMessage* failure = injected("query", text)) return failure;
    const std::string sent =
        text == "select database" ? "select (current_schemas(false))[1]" : text;
    PGresult* result = PQexec(connection_, sent.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
      PQclear(result);
      return status(errorText(connection_), 2);
    }
    for (int i = 0; i < PQntuples(result); ++i) rows.emplace_back(PQgetvalue(result, i, 0));
    PQclear(result);
    return nullptr;
  }
  StatusMessage* getServerVersion(int32_t& version) override {
    logLine("getServerVersion");
    PGresult* result = PQexec(connection_, "select major from dbc.td_version");
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
      PQclear(result);
      return status(errorText(connection_), 2);
    }
    if (PQntuples(result) == 1) version = std::atoi(PQgetvalue(result, 0, 0));
    PQclear(result);
    return nullptr;
  }
  void getIdentifierQuote(std::string& quote) override { quote = "\""; }

 private:
  StatusMessage* connect(const std::string& user, const std::string& password) {
    const std::string text = environment("TLVTD_STANDIN_PG");
    std::vector<const char*> keys = {"dbname", "user", "password", nullptr};
    std::vector<const char*> values = {text.c_str(), user.c_str(), password.c_str(), nullptr};
    connection_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
      StatusMessage* failure = status("logon failed: " + errorText(connection_), 2);
      PQfinish(connection_);
      connection_ = nullptr;
      return failure;
    }
    PGresult* result = PQexec(connection_, "set client_min_messages = warning");
    PQclear(result);
    return nullptr;
  }

  PGconn* connection_ = nullptr;
};

class Environment : public TeradataCLIEnvironment {
 public:
  StatusMessage* configure(const void*) override { return nullptr; }
  TeradataCLISession* createSession() override {
    logLine("createSession");
    return new Session();
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* getTeradataCLIEnvironment() {
  logLine("getTeradataCLIEnvironment");
  return static_cast<TeradataCLIEnvironment*>(new Environment());
}
