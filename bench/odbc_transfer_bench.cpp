// The ODBC layer's extraction and loading speed against a PostgreSQL data source, run by
// odbc_transfer_compare.sh (which starts the server and times psql's \copy beside it):
//   odbc_transfer_bench extract FILE   reads public.items through the read statement and writes
//                                      its records (numbers as text) to FILE
//   odbc_transfer_bench load           reads public.items into memory (not timed), then loads
//                                      the records into public.copy through the write statement
//   odbc_transfer_bench bare ROWS      the same records loaded into public.copy by a bare loop
//                                      over unixODBC: one prepared insert, row-wise parameter
//                                      arrays of ROWS rows, SQLExecute per array
//   odbc_transfer_bench bare-extract FILE ROWS
//                                      public.items fetched by a bare loop over unixODBC in
//                                      row-wise arrays of ROWS rows, written to FILE as records
// Each prints "seconds rows" of the timed part. The data source is "pgtest" (ODBCSYSINI,
// ODBCINI), user "talvane", password "secret".
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {

// length is the width of the value in the record. A nullable column takes one more byte, its null
// indicator, directly before the value.
struct Column {
  const char* name;
  uint32_t length;
  bool number;
  bool nullable;
};
// The order here fixes the record offsets, and the bare loops repeat it in their column lists and
// bindings. City is the one nullable column, and the bare loops test just its length or indicator
// for null.
const Column kColumns[] = {
    {"id", 11, true, false}, {"name", 20, false, false}, {"city", 12, false, true},
    {"amount", 14, true, false}};
// The sum is 58, with id at offset 0, name at 11, the city's indicator at 31, city at 32 and
// amount at 44. The bare loops use these offsets as plain numbers, so a change to kColumns has to
// be carried into them and into TextRow.
constexpr uint32_t kRecordLength = 11 + 20 + 1 + 12 + 14;

// Builds one field per entry of kColumns, in that order. Numbers are laid out as text with a point
// and no thousands separator, the other columns as fixed-length characters.
RecordLayout itemsLayout() {
  RecordLayout layout;
  for (const Column& column : kColumns) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    if (column.number) {
      std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
      options->setDecimalPoint(".");
      options->setThousandsSeparator("");
      creator->designateFixedEditedNumeric(*options, column.length, 2,
                                           static_cast<EncodingEnum>(7));
    } else {
      creator->designateFixedChar(column.length, static_cast<EncodingEnum>(7));
    }
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    FieldInformation field;
    const ColumnValueId id(column.name);
    // The value id is made from the column name, and the null indicator id is derived from it,
    // which ties the indicator to its column.
    field.setValueId(id);
    field.setColumnName(column.name);
    field.setValueFormat(*format);
    if (column.nullable) {
      field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
      // The creator is used a second time here for the indicator's one raw byte. The column's own
      // format has already been fetched and set in the field by then.
      creator->designateFixedRaw(1);
      std::unique_ptr<ValueFormat> indicator(creator->getValueFormat());
      field.setNullIndicatorFormat(*indicator);
    }
    layout.addField(field);
  }
  return layout;
}

// Messages go to stderr, which keeps stdout free for the line of timings. A message shows as its
// number followed by each argument in brackets.
class PrintingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    std::fprintf(stderr, "message %d", message.getMessageId());
    for (const std::string& argument : message.getArguments()) {
      std::fprintf(stderr, " [%s]", argument.c_str());
    }
    std::fprintf(stderr, "\n");
  }
};

// The steady clock is not moved by changes to the system time, so the difference is a true
// duration.
double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Callers declare the manager before the connection, so the connection is destroyed first and does
// not outlive the manager whose driver made it.
std::unique_ptr<DatabaseConnection> connect(DBDriverManager& manager) {
  DatabaseConnectionParameters parameters;
  parameters.connectionName = "PG";
  parameters.databaseName = "pgtest";
  parameters.userName = "talvane";
  parameters.password = scramble_string("secret");
  std::unique_ptr<DatabaseConnection> connection(
      manager.getDriver(4, nullptr, "pgtest")->createConnection());
  int32_t kind = 0;
  PrintingWriter writer;
  connection->connect(parameters, kind, writer);
  return connection;
}

// Reads the items table; each buffer of records goes to consume.
template <typename Consume>
std::unique_ptr<ReadSqlStatement> readItems(DatabaseConnection& connection, Consume consume) {
  std::unique_ptr<ReadSqlStatement> reader(connection.createStatementToRead(false, true));
  reader->setTableName("public.items");
  reader->setRecordLayout(itemsLayout());
  PrintingWriter writer;
  reader->execute(writer);
  // The buffer is sized for one full binding buffer of the statement, the record count times 58
  // bytes, and so can be sized only after execute here has set the statement up.
  std::vector<unsigned char> buffer(static_cast<size_t>(kRecordLength) *
                                    reader->getBindingBufferRecordCount());
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    reader->readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, records,
                           writer);
    // A call that delivers no records marks the end of the table.
    if (records == 0) break;
    // The same buffer is filled again in the next round, so consume has to copy or write out what
    // it wants to keep before it returns.
    consume(buffer.data(), used, records);
  }
  // The statement is handed back because load() takes the record descriptor and layout from it;
  // the other callers let it go at once.
  return reader;
}

int extract(const char* path) {
  DBDriverManager manager;
  std::unique_ptr<DatabaseConnection> connection = connect(manager);
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  uint64_t rows = 0;
  // Connecting and opening the file are left out of the time. Preparing and executing the select,
  // fetching and writing the file are in it.
  const auto start = std::chrono::steady_clock::now();
  readItems(*connection, [&](const unsigned char* data, uint32_t used, uint32_t records) {
    std::fwrite(data, 1, used, out);
    rows += records;
  });
  // Closing flushes what stdio still holds, so it comes before the clock is read and the whole
  // file output is counted.
  std::fclose(out);
  std::printf("%.3f %llu\n", seconds(start), static_cast<unsigned long long>(rows));
  return 0;
}

int load() {
  DBDriverManager manager;
  std::unique_ptr<DatabaseConnection> connection = connect(manager);
  std::vector<unsigned char> data;
  std::unique_ptr<ReadSqlStatement> reader =
      readItems(*connection, [&](const unsigned char* records, uint32_t used, uint32_t) {
        // Only the used part of the buffer is appended, so the records lie back to back and can be
        // passed on as one block.
        data.insert(data.end(), records, records + used);
      });
  PrintingWriter writer;
  std::unique_ptr<WriteSqlStatement> statement(connection->createStatementToWrite(0, 2));
  // The writer takes over the reader's descriptor and layout, so the records in memory are
  // described just as they were read. The reader is declared before the writer and therefore
  // outlives it.
  statement->setRecordDescriptor(reader->getRecordDescriptor());
  statement->setRecordLayout(reader->getRecordLayout());
  statement->setTableNameAndColumns("public.copy", {"id", "name", "city", "amount"});
  statement->setCommitModeAndInterval(1, 0);
  statement->execute(writer);
  statement->prepareTarget(writer);
  // Executing and preparing the target are done before the clock starts. endWriting lies inside
  // the timed part, so work that is left until then is counted too.
  const auto start = std::chrono::steady_clock::now();
  const uint64_t rows =
      statement->writeRecords(data.data(), static_cast<uint32_t>(data.size()), writer);
  statement->endWriting(writer);
  // The third number is the statement's binding buffer record count, the counterpart of ROWS in
  // the bare load.
  std::printf("%.3f %llu %d\n", seconds(start), static_cast<unsigned long long>(rows),
              statement->getBindingBufferRecordCount());
  return 0;
}

// On failure this prints the first diagnostic record and returns 1 from the enclosing function, so
// it fits only functions returning int where 1 means failure. SQL_SUCCESS_WITH_INFO passes as
// success. The call given as rc is evaluated once.
#define CHECK(rc, type, handle)                                                   \
  if (!SQL_SUCCEEDED(rc)) {                                                       \
    SQLCHAR state[6] = {};                                                        \
    SQLCHAR text[512] = {};                                                       \
    SQLINTEGER native = 0;                                                        \
    SQLSMALLINT length = 0;                                                       \
    SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);   \
    std::fprintf(stderr, "line %d: %s %s\n", __LINE__, state, text);              \
    return 1;                                                                     \
  }

// A row of the items table as text in the bare loops' row-wise arrays: per column a length and
// the text.
struct TextRow {
  // Each text buffer is larger than its column's width, 16 for 11 characters of id for instance,
  // because a fetch as SQL_C_CHAR also writes a terminating zero.
  SQLLEN idLength;
  char id[16];
  SQLLEN nameLength;
  char name[24];
  SQLLEN cityLength;
  char city[16];
  SQLLEN amountLength;
  char amount[16];
};

// A bare unixODBC connection to "pgtest" with one statement; freed with the object.
struct BareConnection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  BareConnection() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The ODBC version has to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  }
  // Connects and makes the statement; 0, or 1 after printing the driver's diagnostic.
  int open() {
    // If connecting fails, the return leaves stmt null, and the destructor then skips
    // SQLDisconnect.
    CHECK(SQLConnect(dbc, (SQLCHAR*)"pgtest", SQL_NTS, (SQLCHAR*)"talvane", SQL_NTS,
                     (SQLCHAR*)"secret", SQL_NTS), SQL_HANDLE_DBC, dbc);
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    return 0;
  }
  // Handles are freed from the inside out, since ODBC refuses to free a connection that is still
  // open or an environment that still has connections. A statement handle exists only after a
  // successful connect, so it also tells whether to disconnect.
  ~BareConnection() {
    if (stmt != SQL_NULL_HSTMT) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

int bare(int rowsPerArray) {
  // The records are read through the library in a scope of their own, so that its connection is
  // closed before the bare connection opens.
  std::vector<unsigned char> data;
  {
    DBDriverManager manager;
    std::unique_ptr<DatabaseConnection> connection = connect(manager);
    readItems(*connection, [&](const unsigned char* records, uint32_t used, uint32_t) {
      data.insert(data.end(), records, records + used);
    });
  }
  const size_t rows = data.size() / kRecordLength;
  BareConnection bare;
  if (bare.open() != 0) return 1;
  SQLHDBC dbc = bare.dbc;
  SQLHSTMT stmt = bare.stmt;
  // The truncate runs while autocommit is still on and is complete before the load. With
  // autocommit switched off afterwards, all arrays go into one transaction, committed after the
  // loop.
  CHECK(SQLExecDirect(stmt, (SQLCHAR*)"truncate copy", SQL_NTS), SQL_HANDLE_STMT, stmt);
  SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0);
  CHECK(SQLPrepare(stmt, (SQLCHAR*)"insert into copy (id, name, city, amount) values (?, ?, ?, ?)",
                   SQL_NTS), SQL_HANDLE_STMT, stmt);
  std::vector<TextRow> array(static_cast<size_t>(rowsPerArray));
  // With the row size as bind type, the driver finds row r's value and length at the bound address
  // plus r * sizeof(TextRow). Binding the first row therefore serves the whole array, which must
  // not be resized afterwards.
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)sizeof(TextRow), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)(SQLLEN)rowsPerArray, 0);
  TextRow& first = array[0];
  SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 10, 0, first.id, 11,
                   &first.idLength);
  SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, first.name, 20,
                   &first.nameLength);
  SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 12, 0, first.city, 12,
                   &first.cityLength);
  SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 12, 2, first.amount, 14,
                   &first.amountLength);
  const auto start = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < rows) {
    const size_t n = std::min(rows - done, array.size());
    for (size_t r = 0; r < n; ++r) {
      const unsigned char* record = data.data() + (done + r) * kRecordLength;
      TextRow& row = array[r];
      std::memcpy(row.id, record, 11);
      // The explicit length takes the place of a terminating zero, which the memcpy does not
      // supply. The number goes over with its leading blanks.
      row.idLength = 11;
      std::memcpy(row.name, record + 11, 20);
      row.nameLength = 20;
      // An indicator of 0 means null. The driver then ignores the text, so what an earlier row
      // left in row.city does no harm.
      if (record[31] == 0) {
        row.cityLength = SQL_NULL_DATA;
      } else {
        std::memcpy(row.city, record + 32, 12);
        row.cityLength = 12;
      }
      std::memcpy(row.amount, record + 44, 14);
      row.amountLength = 14;
    }
    // The last array may be short and must not send old rows again: 2500 rows in arrays of 1000 go
    // as 1000, 1000 and 500.
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)(SQLLEN)n, 0);
    CHECK(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    done += n;
  }
  // The commit is inside the timed part, so its cost belongs to the load.
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
  std::printf("%.3f %zu\n", seconds(start), done);
  return 0;
}

// The floor of an extraction through the driver: a bare fetch loop over unixODBC with row-wise
// arrays of rowsPerArray rows, every value fetched as text, each row written to path as the
// read statement's record (numbers right-aligned, texts blank-padded, the city's indicator).
int bareExtract(const char* path, int rowsPerArray) {
  BareConnection bare;
  if (bare.open() != 0) return 1;
  SQLHSTMT stmt = bare.stmt;
  std::vector<TextRow> array(static_cast<size_t>(rowsPerArray));
  SQLULEN fetched = 0;
  // Row-wise binding again: the driver steps by the size of TextRow from the first row's
  // addresses, and reports through fetched how many rows each SQLFetch delivered.
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(TextRow), 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)(SQLLEN)rowsPerArray, 0);
  SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  // Room for one full array of records, so that each fetch ends in a single fwrite.
  std::vector<char> records(static_cast<size_t>(rowsPerArray) * kRecordLength);
  const auto start = std::chrono::steady_clock::now();
  // Executing the query is part of the measured time. The columns are bound afterwards, which is
  // early enough because values are stored only by SQLFetch.
  CHECK(SQLExecDirect(stmt, (SQLCHAR*)"select id, name, city, amount from public.items",
                      SQL_NTS), SQL_HANDLE_STMT, stmt);
  TextRow& first = array[0];
  SQLBindCol(stmt, 1, SQL_C_CHAR, first.id, sizeof first.id, &first.idLength);
  SQLBindCol(stmt, 2, SQL_C_CHAR, first.name, sizeof first.name, &first.nameLength);
  SQLBindCol(stmt, 3, SQL_C_CHAR, first.city, sizeof first.city, &first.cityLength);
  SQLBindCol(stmt, 4, SQL_C_CHAR, first.amount, sizeof first.amount, &first.amountLength);
  uint64_t rows = 0;
  for (;;) {
    const SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    CHECK(rc, SQL_HANDLE_STMT, stmt);
    char* record = records.data();
    // The last fetch may deliver fewer rows than the array holds, so the loop goes by fetched and
    // leaves the older rows behind it alone.
    for (SQLULEN r = 0; r < fetched; ++r, record += kRecordLength) {
      const TextRow& row = array[r];
      // Filling the record with blanks first pads short texts on the right and numbers on the
      // left, and leaves 12 blanks for a null city.
      std::memset(record, ' ', kRecordLength);
      // Right-aligned in its 11 bytes: an id of 42 has length 2 and lands at offsets 9 and 10.
      std::memcpy(record + 11 - row.idLength, row.id, static_cast<size_t>(row.idLength));
      std::memcpy(record + 11, row.name, static_cast<size_t>(row.nameLength));
      // The same meaning as bare() relies on when it reads the records: 0 for null, 1 for a value.
      record[31] = row.cityLength == SQL_NULL_DATA ? 0 : 1;
      if (row.cityLength != SQL_NULL_DATA) {
        std::memcpy(record + 32, row.city, static_cast<size_t>(row.cityLength));
      }
      // 58 is the end of the record, so an amount of 12.50 with length 5 fills offsets 53 to 57.
      std::memcpy(record + 58 - row.amountLength, row.amount,
                  static_cast<size_t>(row.amountLength));
    }
    std::fwrite(records.data(), kRecordLength, fetched, out);
    rows += fetched;
  }
  std::fclose(out);
  std::printf("%.3f %llu\n", seconds(start), static_cast<unsigned long long>(rows));
  return 0;
}

}  // namespace

// A mode that is unknown or lacks its arguments falls through to the usage text and exit code 2;
// failures while running give 1.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "extract" && argc > 2) return extract(argv[2]);
    if (mode == "load") return load();
    if (mode == "bare" && argc > 2) return bare(std::atoi(argv[2]));
    if (mode == "bare-extract" && argc > 3) return bareExtract(argv[2], std::atoi(argv[3]));
  } catch (const AbstractExceptionWithStatus& failure) {
    PrintingWriter().writeMessage(failure.getStatusMessage());
    return 1;
  }
  std::fprintf(stderr, "usage: odbc_transfer_bench extract FILE | load | bare ROWS | "
                       "bare-extract FILE ROWS\n");
  return 2;
}
