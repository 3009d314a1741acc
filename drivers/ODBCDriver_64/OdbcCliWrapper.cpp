// The ODBC wrapper library over unixODBC: the environment, connection and statement objects of
// common/DatabaseIo/ODBC/CLIObjects.h, each operation one or a few ODBC calls. A failed call
// answers a CLIErrorInformation record carrying the driver's diagnostics ("SQLSTATE: text",
// all records joined) under the wrapper's message number (1163 ODBC, 2185 for the DB2
// wrapper). Built with TALVANE_DB2_STANDIN it answers as a DB2 server: product name
// "DB2/LINUXX8664", the wrapper DBMS name "DB2", and the version texts from the data source's
// "DB2Version" key.
//
// The DB2 stand-in also offers DB2's load interface: after useLoadInterface the executions of
// the prepared insert copy the bound rows one at a time (the data source's statement-level
// rollback turns a row the table refuses into a rejected row), the six figures of the load are
// kept and the load writes its own lines into the message file it was given. "set integrity for
// T immediate checked" marks T no longer pending in the fixture's SYSCAT.TABLES. What the tests
// steer, from the environment:
//   TALVANE_DB2_STANDIN_LOAD   "refuse" the load interface is refused (SQL state HY092),
//                              "noauth" a load execution fails for want of LOAD authority,
//                              "fail" a load execution fails otherwise
//   TALVANE_DB2_STANDIN_INTEGRITY  "fail": SET INTEGRITY fails
//   TALVANE_DB2_STANDIN_LOG    a file that gets one line per prepare, execution and load call
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/ODBC/CLIObjects.h"

namespace {

#ifdef TALVANE_DB2_STANDIN
constexpr int32_t kErrorMessageNumber = 2185;  // DB2_ERROR
const char kWrapperDbmsName[] = "DB2";
#else
constexpr int32_t kErrorMessageNumber = 1163;  // ODBC_ERROR
const char kWrapperDbmsName[] = "ODBC";
#endif

// The diagnostics of a handle: every record as "SQLSTATE: text", joined by "; ".
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string* firstState = nullptr,
                        SQLINTEGER* firstNative = nullptr) {
  std::string text;
  // ODBC numbers diagnostic records from 1. The loop ends at the first call that does not succeed,
  // normally SQL_NO_DATA; an invalid handle ends it at once and leaves the text empty.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    // A message longer than the buffer is cut to 1023 characters and reported as
    // SQL_SUCCESS_WITH_INFO, which still counts as success, so the loop goes on to the next
    // record.
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message,
                                       sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    // State and native error come from record 1 alone, while the text joins them all: two records
    // give something like "42S02: first; HY000: second". Without a record, both outputs keep their
    // former values.
    if (record == 1) {
      if (firstState != nullptr) *firstState = reinterpret_cast<char*>(state);
      if (firstNative != nullptr) *firstNative = native;
    }
    if (!text.empty()) text += "; ";
    text += reinterpret_cast<char*>(state);
    text += ": ";
    text += reinterpret_cast<char*>(message);
  }
  return text;
}

// The record is created with new and handed over; the wrapper keeps no pointer to it. Kind 0 marks
// an error with a message text, in contrast to the kind 1 of unexpected.
CLIErrorInformation* failure(const std::string& text) {
  auto* record = new CLIErrorInformation();
  record->kind = 0;
  record->resultCode = 2;
  record->messageNumber = kErrorMessageNumber;
  record->messageArgument = text;
  return record;
}

// Null when rc succeeded, else a record with the handle's diagnostics.
CLIErrorInformation* check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  // SQL_NO_DATA is not an error here: ODBC 3 also returns it for an update or delete that touched
  // no row. Callers that need to see the end of data test the code themselves first.
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return nullptr;
  std::string text = diagnostics(type, handle);
  // An invalid handle has no diagnostics to read, so its return code -2 becomes "ODBC call failed
  // with return code -2".
  if (text.empty()) text = "ODBC call failed with return code " + std::to_string(rc);
  return failure(text);
}

// Used for calls that break the wrapper's own rules, such as ending a load that was not begun or
// asking for a row outside the status array. The record carries the source position instead of a
// driver message.
CLIErrorInformation* unexpected(int line) {
  auto* record = new CLIErrorInformation();
  record->kind = 1;
  record->sourceFile = "drivers/ODBCDriver_64/OdbcCliWrapper.cpp";
  record->line = line;
  return record;
}

// The layer's type code of an ODBC SQL type number (0 for a type it does not know).
int32_t typeCodeOf(SQLSMALLINT sqlType) {
  // The codes run from 12 to 37 in the alphabetical order of the ODBC names. The array in
  // sqlTypeOf lists the same types in the same order, so a change here has to be made there too.
  switch (sqlType) {
    case SQL_BIGINT: return 12;
    case SQL_BINARY: return 13;
    case SQL_BIT: return 14;
    case SQL_CHAR: return 15;
    case SQL_DATE: return 16;
    case SQL_DECIMAL: return 17;
    case SQL_DOUBLE: return 18;
    case SQL_FLOAT: return 19;
    case SQL_GUID: return 20;
    case SQL_INTEGER: return 21;
    case SQL_LONGVARBINARY: return 22;
    case SQL_LONGVARCHAR: return 23;
    case SQL_NUMERIC: return 24;
    case SQL_REAL: return 25;
    case SQL_SMALLINT: return 26;
    case SQL_TIME: return 27;
    case SQL_TIMESTAMP: return 28;
    case SQL_TINYINT: return 29;
    case SQL_TYPE_DATE: return 30;
    case SQL_TYPE_TIME: return 31;
    case SQL_TYPE_TIMESTAMP: return 32;
    case SQL_VARBINARY: return 33;
    case SQL_VARCHAR: return 34;
    case SQL_WCHAR: return 35;
    case SQL_WLONGVARCHAR: return 36;
    case SQL_WVARCHAR: return 37;
    default: return 0;
  }
}

// The ODBC SQL type number of a layer type code (0 when none).
SQLSMALLINT sqlTypeOf(int32_t code) {
  // The index is the code minus 12: code 12 gives entry 0, SQL_BIGINT, and code 37 gives entry 25,
  // SQL_WVARCHAR. The order must stay that of typeCodeOf.
  static const SQLSMALLINT types[] = {
      SQL_BIGINT, SQL_BINARY, SQL_BIT, SQL_CHAR, SQL_DATE, SQL_DECIMAL, SQL_DOUBLE, SQL_FLOAT,
      SQL_GUID, SQL_INTEGER, SQL_LONGVARBINARY, SQL_LONGVARCHAR, SQL_NUMERIC, SQL_REAL,
      SQL_SMALLINT, SQL_TIME, SQL_TIMESTAMP, SQL_TINYINT, SQL_TYPE_DATE, SQL_TYPE_TIME,
      SQL_TYPE_TIMESTAMP, SQL_VARBINARY, SQL_VARCHAR, SQL_WCHAR, SQL_WLONGVARCHAR, SQL_WVARCHAR};
  // bindParameter relies on the 0 for a code outside the range to see that it was given a C type
  // code instead.
  if (code < 12 || code > 37) return 0;
  return types[code - 12];
}

// The ODBC C type of a layer C type code (1 BINARY ... 11 WCHAR, 22 a large object).
SQLSMALLINT cTypeOf(int32_t code) {
  // Codes 1 and 22 both travel as SQL_C_BINARY, so plain binary values and large objects are bound
  // alike.
  switch (code) {
    case 1: return SQL_C_BINARY;
    case 2: return SQL_C_BIT;
    case 3: return SQL_C_CHAR;
    case 4: return SQL_C_DOUBLE;
    case 5: return SQL_C_FLOAT;
    case 6: return SQL_C_SLONG;
    case 7: return SQL_C_SBIGINT;
    case 8: return SQL_C_SSHORT;
    case 9: return SQL_C_STINYINT;
    case 10: return SQL_C_UTINYINT;
    case 11: return SQL_C_WCHAR;
    case 22: return SQL_C_BINARY;
    default: return 0;
  }
}

// The SQL type a parameter without column description is described as: that of its C type.
SQLSMALLINT sqlTypeOfCType(int32_t code) {
  // Both one-byte integer codes, signed 9 and unsigned 10, become SQL_TINYINT. Codes not listed,
  // among them 3 for characters, fall to SQL_VARCHAR.
  switch (code) {
    case 2: return SQL_BIT;
    case 4: return SQL_DOUBLE;
    case 5: return SQL_REAL;
    case 6: return SQL_INTEGER;
    case 7: return SQL_BIGINT;
    case 8: return SQL_SMALLINT;
    case 9:
    case 10: return SQL_TINYINT;
    case 11: return SQL_WVARCHAR;
    case 1:
    case 22: return SQL_VARBINARY;
    default: return SQL_VARCHAR;
  }
}

// Null, a failed read and an empty value all come back as an empty string. A value over 1023
// characters is cut, since truncation is still a success for ODBC.
std::string columnText(SQLHSTMT statement, SQLUSMALLINT column) {
  char buffer[1024] = {};
  SQLLEN length = 0;
  const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
  if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) return std::string();
  return std::string(buffer);
}

// The SQL text the driver receives. The DB2 stand-in answers DB2's catalogue queries from
// tables of the same names; their column DEFAULT is a reserved word elsewhere and is quoted.
std::string forDriver(const std::string& sqlText) {
#ifdef TALVANE_DB2_STANDIN
  std::string text = sqlText;
  // The search is case-sensitive and changes the first match only. The 9 characters ", DEFAULT"
  // are replaced and " from SYS" stays, so "select A, DEFAULT from SYSCAT.T" becomes "select A,
  // "default" from SYSCAT.T".
  const std::string::size_type at = text.find(", DEFAULT from SYS");
  if (at != std::string::npos) text.replace(at, 9, ", \"default\"");
  return text;
#else
  return sqlText;
#endif
}

// An unset variable and an empty one look the same. The value is read anew at each call, so a test
// can change the steering between two operations.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Appends a line to a file (nothing when the path is empty).
void appendLine(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  // The file is opened and closed for each line, so a line can be read by a test as soon as the
  // call returns. When the file cannot be opened the line is dropped and the operation goes on.
  FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fclose(file);
}

void standInLog(const std::string& line) {
#ifdef TALVANE_DB2_STANDIN
  appendLine(environmentValue("TALVANE_DB2_STANDIN_LOG"), line);
#else
  (void)line;
#endif
}

// The table named by "set integrity for T immediate checked", or empty for another text.
[[maybe_unused]] std::string integrityTable(const std::string& sqlText) {
  // The prefix must stay in lower case, since only the characters of the statement are lowered
  // before the comparison. "SET INTEGRITY FOR S.T immediate checked" gives "S.T"; the words after
  // the table name are not looked at.
  const std::string prefix = "set integrity for ";
  if (sqlText.size() <= prefix.size()) return std::string();
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(sqlText[i])) != prefix[i]) return std::string();
  }
  const std::string rest = sqlText.substr(prefix.size());
  return rest.substr(0, rest.find(' '));
}

// Doubles each quote inside the text, so a'b becomes 'a''b' and stays one SQL literal.
[[maybe_unused]] std::string quotedLiteral(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// Wraps one ODBC statement handle on a connection handle it borrows. initializeStatement has to
// come before the other operations. The driver is given addresses of members (fetched rows, bind
// offset, row statuses) and uses them during later calls, so the object must not be moved or
// copied while its handle lives. The last failure, the parameter array and the state of a load are
// kept between calls.
class Statement : public CLIStatementObject {
 public:
  explicit Statement(SQLHDBC connection) : connection_(connection) {}
  ~Statement() override {
    if (statement_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, statement_);
  }

  // There is no result to return here; if the allocation fails the handle stays null, and the next
  // ODBC call reports the failure through the fallback text in run.
  void initializeStatement() override {
    SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_);
  }
  void prepareForReading() override {}

  CLIErrorInformation* getTypeInfo(std::map<std::string, CLITypeDescription>& types) override {
    // The columns of the SQLGetTypeInfo result used below are 1 type name, 2 data type, 3 column
    // size and 6 creation parameters. They are read in ascending order, because a driver need not
    // support SQLGetData in another order.
    if (CLIErrorInformation* e = run(SQLGetTypeInfo(statement_, SQL_ALL_TYPES))) return e;
    while (SQL_SUCCEEDED(SQLFetch(statement_))) {
      CLITypeDescription type;
      const std::string name = columnText(statement_, 1);
      SQLSMALLINT sqlType = 0;
      SQLLEN indicator = 0;
      SQLGetData(statement_, 2, SQL_C_SSHORT, &sqlType, 0, &indicator);
      type.typeCode = typeCodeOf(sqlType);
      SQLINTEGER size = 0;
      SQLGetData(statement_, 3, SQL_C_SLONG, &size, 0, &indicator);
      type.columnSize = indicator == SQL_NULL_DATA ? 0 : size;
      const std::string parameters = columnText(statement_, 6);
      // The creation parameters are words such as "precision,scale", which sets takesPrecision and
      // takesScale, or "max length", which sets takesLength. A null gives an empty text and leaves
      // the three flags false.
      type.takesLength = parameters.find("length") != std::string::npos ||
                         parameters.find("max") != std::string::npos;
      type.takesPrecision = parameters.find("precision") != std::string::npos;
      type.takesScale = parameters.find("scale") != std::string::npos;
      // When a name occurs in several rows the first row is kept, and so is an entry the caller's
      // map already held.
      if (types.find(name) == types.end()) types[name] = type;
    }
    // The cursor has to be closed before the same handle can run another catalogue call or
    // statement.
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* describeColumns(std::vector<CLIColumnDescription>& columns) override {
    SQLSMALLINT count = 0;
    if (CLIErrorInformation* e = run(SQLNumResultCols(statement_, &count))) return e;
    // ODBC columns count from 1, as column 0 is the bookmark. A statement without a result set has
    // a count of 0 and adds nothing to the list.
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
      SQLCHAR name[512] = {};
      SQLSMALLINT nameLength = 0;
      SQLSMALLINT sqlType = 0;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLSMALLINT nullable = 0;
      if (CLIErrorInformation* e = run(SQLDescribeCol(statement_, i, name, sizeof name,
                                                      &nameLength, &sqlType, &size, &digits,
                                                      &nullable))) {
        return e;
      }
      CLIColumnDescription column;
      column.name = reinterpret_cast<char*>(name);
      column.sqlType = sqlType;
      column.typeCode = typeCodeOf(sqlType);
      column.columnSize = static_cast<int64_t>(size);
      column.decimalDigits = digits;
      // A driver that does not know answers SQL_NULLABLE_UNKNOWN, which is treated as nullable, so
      // the caller is prepared for a null.
      column.nullable = nullable != SQL_NO_NULLS;
      SQLLEN display = 0;
      SQLColAttribute(statement_, i, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
      column.displaySize = display;
      SQLLEN unsignedFlag = 0;
      SQLColAttribute(statement_, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &unsignedFlag);
      // ODBC also reports the unsigned attribute as true for columns that are not numeric, so
      // isSigned is false for a text column.
      column.isSigned = unsignedFlag == SQL_FALSE;
      char typeName[256] = {};
      SQLSMALLINT typeNameLength = 0;
      SQLColAttribute(statement_, i, SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                      &typeNameLength, nullptr);
      column.typeName = typeName;
      columns.push_back(column);
    }
    return nullptr;
  }

  CLIErrorInformation* describeParameters(std::vector<CLIColumnDescription>& parameters,
                                          int32_t& count) override {
    SQLSMALLINT n = 0;
    if (CLIErrorInformation* e = run(SQLNumParams(statement_, &n))) return e;
    // The count is stored before the descriptions are asked for, so it is valid even when
    // SQLDescribeParam fails. Such parameters can still be bound, because bindParameter also takes
    // a C type code.
    count = n;
    for (SQLUSMALLINT i = 1; i <= n; ++i) {
      SQLSMALLINT sqlType = 0;
      SQLULEN size = 0;
      SQLSMALLINT digits = 0;
      SQLSMALLINT nullable = 0;
      if (CLIErrorInformation* e =
              run(SQLDescribeParam(statement_, i, &sqlType, &size, &digits, &nullable))) {
        return e;
      }
      CLIColumnDescription parameter;
      parameter.sqlType = sqlType;
      parameter.typeCode = typeCodeOf(sqlType);
      parameter.columnSize = static_cast<int64_t>(size);
      parameter.decimalDigits = digits;
      parameter.nullable = nullable != SQL_NO_NULLS;
      parameters.push_back(parameter);
    }
    return nullptr;
  }

  CLIErrorInformation* getTypeInfoNumber(int32_t typeCode, int64_t& value) override {
    value = 0;
    if (CLIErrorInformation* e = run(SQLGetTypeInfo(statement_, sqlTypeOf(typeCode)))) return e;
    while (SQL_SUCCEEDED(SQLFetch(statement_))) {
      SQLINTEGER size = 0;
      SQLLEN indicator = 0;
      SQLGetData(statement_, 3, SQL_C_SLONG, &size, 0, &indicator);
      // Several type names can share one SQL type, so the largest size wins: rows with 10, null
      // and 8000 give 8000. Without a usable row the value stays 0.
      if (indicator != SQL_NULL_DATA && size > value) value = size;
    }
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* getTypeInfoOptionalNumber(int32_t typeCode, bool& found,
                                                 int32_t& value) override {
    found = false;
    if (CLIErrorInformation* e = run(SQLGetTypeInfo(statement_, sqlTypeOf(typeCode)))) return e;
    // Unlike getTypeInfoNumber, which looks at all rows, the loop ends with the first row that
    // gives a usable number. When there is none, found stays false and value is left as it was.
    while (!found && SQL_SUCCEEDED(SQLFetch(statement_))) {
      SQLSMALLINT dataType = 0;
      SQLSMALLINT scale = 0;
      SQLLEN indicator = 0;
      SQLGetData(statement_, 2, SQL_C_SSHORT, &dataType, 0, &indicator);
      // Rows of another data type are passed over, so their scale cannot be taken for that of the
      // requested type.
      if (dataType != sqlTypeOf(typeCode)) continue;
      if (dataType == SQL_TYPE_TIMESTAMP || dataType == SQL_TIMESTAMP) {
        // The fraction digits of a timestamp follow from its column size ("yyyy-mm-dd
        // hh:mm:ss" is 19 characters, a point and the digits follow); some drivers give the
        // largest scale of any type as the timestamp's maximum scale.
        SQLINTEGER size = 0;
        SQLGetData(statement_, 3, SQL_C_SLONG, &size, 0, &indicator);
        if (indicator != SQL_NULL_DATA && size >= 19) {
          found = true;
          // A size of 26 gives 6 fraction digits; 19 and 20 both give 0, as there is no digit
          // after the point. A size below 19 does not count as an answer and the next row is
          // tried.
          value = size > 20 ? size - 20 : 0;
        }
        continue;
      }
      SQLGetData(statement_, 15, SQL_C_SSHORT, &scale, 0, &indicator);  // MAXIMUM_SCALE
      if (indicator != SQL_NULL_DATA) {
        found = true;
        value = scale;
      }
    }
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* getTypeInfoFlag(int32_t typeCode, bool& flag) override {
    flag = false;
    if (CLIErrorInformation* e = run(SQLGetTypeInfo(statement_, sqlTypeOf(typeCode)))) return e;
    // The first row decides. Its column 10, the unsigned attribute, is null for types that are not
    // numeric, and the flag then stays false.
    if (SQL_SUCCEEDED(SQLFetch(statement_))) {
      SQLSMALLINT unsignedAttribute = 0;
      SQLLEN indicator = 0;
      SQLGetData(statement_, 10, SQL_C_SSHORT, &unsignedAttribute, 0, &indicator);
      flag = indicator != SQL_NULL_DATA && unsignedAttribute == SQL_TRUE;
    }
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* listTables(const std::string& schema, int32_t tableType,
                                  std::vector<std::string>& names, bool useSchemas) override {
    const char* types = tableType == 1 ? "TABLE" : tableType == 2 ? "VIEW" : "TABLE,VIEW";
    // A null schema pointer means no restriction by schema. With schemas in use, ODBC takes the
    // text as a search pattern, in which % and _ are wildcards.
    SQLCHAR* schemaText = useSchemas ? (SQLCHAR*)schema.c_str() : nullptr;
    if (CLIErrorInformation* e =
            run(SQLTables(statement_, nullptr, 0, schemaText, useSchemas ? SQL_NTS : 0,
                          (SQLCHAR*)"%", SQL_NTS, (SQLCHAR*)types, SQL_NTS))) {
      return e;
    }
    while (SQL_SUCCEEDED(SQLFetch(statement_))) names.push_back(columnText(statement_, 3));
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* listSchemas(std::vector<std::string>& names) override {
    // The schema names stand in column 2 of the SQLTables result, while listTables takes the table
    // names from column 3.
    if (CLIErrorInformation* e = run(SQLTables(statement_, (SQLCHAR*)"", 0, (SQLCHAR*)"%",
                                               SQL_NTS, (SQLCHAR*)"", 0, (SQLCHAR*)"",
                                               0))) {
      return e;
    }
    while (SQL_SUCCEEDED(SQLFetch(statement_))) names.push_back(columnText(statement_, 2));
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* setRowArray(int64_t rowLength, int64_t rowsWanted, int64_t& rowsGranted,
                                   bool& rowWise) override {
    // For row-wise binding the attribute holds the byte length of one row, which the driver uses
    // as the step from a value to the same value in the next row. For column-wise binding it is
    // the constant SQL_BIND_BY_COLUMN.
    if (CLIErrorInformation* e = run(SQLSetStmtAttr(
            statement_, SQL_ATTR_ROW_BIND_TYPE,
            (SQLPOINTER)(rowWise ? rowLength : SQL_BIND_BY_COLUMN), 0))) {
      return e;
    }
    if (CLIErrorInformation* e = run(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE,
                                                    (SQLPOINTER)rowsWanted, 0))) {
      return e;
    }
    // A driver may replace the wanted size by a smaller one and still report success, so the size
    // in force is read back. The caller has to work with rowsGranted, not with rowsWanted.
    SQLULEN granted = 0;
    SQLGetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr);
    rowsGranted = static_cast<int64_t>(granted);
    // From here on the driver writes the number of rows of each fetch into rowsFetched_, where
    // fetch picks it up.
    SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0);
    return nullptr;
  }

  CLIErrorInformation* setParameterArray(int64_t rowLength, int64_t rows, bool& ok) override {
    // The row length is kept because loadRows needs it to step from row to row. A refusal by the
    // driver is told through ok alone; the return value is null either way.
    rowLength_ = rowLength;
    ok = SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_BIND_TYPE,
                                      (SQLPOINTER)rowLength, 0)) &&
         SQL_SUCCEEDED(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rows, 0));
    return nullptr;
  }

  CLIErrorInformation* getTableCardinality(const std::string& qualifier,
                                           const std::string& table, int32_t& rows,
                                           bool& known) override {
    known = false;
    // SQL_QUICK asks for the figures only if the server has them at hand, so the cardinality may
    // be out of date or absent. In the latter case known stays false and rows is not set.
    if (CLIErrorInformation* e = run(SQLStatistics(
            statement_, nullptr, 0, qualifier.empty() ? nullptr : (SQLCHAR*)qualifier.c_str(),
            qualifier.empty() ? 0 : SQL_NTS, (SQLCHAR*)table.c_str(), SQL_NTS, SQL_INDEX_ALL,
            SQL_QUICK))) {
      return e;
    }
    while (SQL_SUCCEEDED(SQLFetch(statement_))) {
      SQLSMALLINT type = 0;
      SQLLEN indicator = 0;
      SQLGetData(statement_, 7, SQL_C_SSHORT, &type, 0, &indicator);
      // The result mixes rows about indexes with one about the table itself; only the
      // SQL_TABLE_STAT row has the table's row count in column 11.
      if (type != SQL_TABLE_STAT) continue;
      SQLINTEGER cardinality = 0;
      SQLGetData(statement_, 11, SQL_C_SLONG, &cardinality, 0, &indicator);
      if (indicator != SQL_NULL_DATA) {
        rows = cardinality;
        known = true;
      }
    }
    SQLCloseCursor(statement_);
    return nullptr;
  }

  CLIErrorInformation* negotiateParameterRows(int64_t rowsWanted,
                                              int64_t& rowsGranted) override {
    // As in setRowArray, the driver may settle on fewer rows, so the attribute is read back.
    // parameterRows_ is not changed here; setParameterRowCount sets it for the execution.
    SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rowsWanted, 0);
    SQLULEN granted = 0;
    SQLGetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr);
    rowsGranted = static_cast<int64_t>(granted);
    return nullptr;
  }

  CLIErrorInformation* setParameterRowCount(int64_t rows) override {
    // Kept beside the attribute because getRowCount adds up this many statuses and loadRows copies
    // this many rows.
    parameterRows_ = rows;
    return run(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rows, 0));
  }

  CLIErrorInformation* setDescribeMode(int32_t flag) override { return nullptr; }

  CLIErrorInformation* resetParameterArrayState() override {
    // With no statuses, getRowCount goes back to the driver's own count and
    // isParameterRowProcessed answers with an unexpected error, until prepareParameterArrayStatus
    // is called again.
    parameterStatus_.clear();
    return nullptr;
  }

  CLIErrorInformation* prepareParameterArrayStatus(int64_t rows) override {
    // The vector gets its size before its address goes to the driver, as a later reallocation
    // would leave the driver with a stale pointer. The preset SQL_PARAM_UNUSED makes rows the
    // driver does not reach count as not processed.
    parameterStatus_.assign(static_cast<size_t>(rows), SQL_PARAM_UNUSED);
    if (CLIErrorInformation* e = run(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_STATUS_PTR,
                                                    parameterStatus_.data(), 0))) {
      return e;
    }
    return run(SQLSetStmtAttr(statement_, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed_, 0));
  }

  CLIErrorInformation* isParameterRowProcessed(int64_t row, bool& processed) override {
    // Rows count from 0 here, and the valid range is that of the last prepareParameterArrayStatus.
    if (row < 0 || static_cast<size_t>(row) >= parameterStatus_.size()) return unexpected(__LINE__);
    const SQLUSMALLINT status = parameterStatus_[static_cast<size_t>(row)];
    processed = status == SQL_PARAM_SUCCESS || status == SQL_PARAM_SUCCESS_WITH_INFO;
    return nullptr;
  }

  CLIErrorInformation* setParameterBindOffset(int64_t offset) override {
    // The driver gets the address of the member and adds its value to the bound data and length
    // pointers at execution. The same bindings can thus serve another part of the buffer without
    // binding again.
    bindOffset_ = static_cast<SQLULEN>(offset);
    return run(SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &bindOffset_, 0));
  }

  CLIErrorInformation* beginParameterExecution() override { return nullptr; }

  // After an array execution with a status per row: the rows that succeeded (some drivers
  // count only the last row's statement); else the driver's row count.
  CLIErrorInformation* getRowCount(int64_t& rows) override {
    // For three rows with the statuses success, error and success with info the answer is 2. A
    // single row, or a status array shorter than the row count, goes to SQLRowCount below.
    if (parameterRows_ > 1 && parameterStatus_.size() >= static_cast<size_t>(parameterRows_)) {
      rows = 0;
      for (int64_t i = 0; i < parameterRows_; ++i) {
        const SQLUSMALLINT status = parameterStatus_[static_cast<size_t>(i)];
        if (status == SQL_PARAM_SUCCESS || status == SQL_PARAM_SUCCESS_WITH_INFO) ++rows;
      }
      return nullptr;
    }
    SQLLEN count = 0;
    CLIErrorInformation* e = run(SQLRowCount(statement_, &count));
    rows = count;
    return e;
  }

  CLIErrorInformation* setStatementLimit(int64_t limit) override {
    // The limit is the query timeout of ODBC, in seconds; 0 means no timeout.
    return run(SQLSetStmtAttr(statement_, SQL_ATTR_QUERY_TIMEOUT, (SQLPOINTER)limit, 0));
  }

  CLIErrorInformation* fetch(int64_t& rowsFetched) override {
    // Cleared first so that the count of an earlier fetch cannot be taken for this one.
    rowsFetched_ = 0;
    const SQLRETURN rc = SQLFetch(statement_);
    // The end of the data is tested before run, which would let it pass as a success and make it
    // look like one fetched row.
    if (rc == SQL_NO_DATA) {
      rowsFetched = 0;
      return nullptr;
    }
    if (CLIErrorInformation* e = run(rc)) return e;
    // Without setRowArray the driver has no place to write a count, so it stays 0 and a successful
    // fetch means one row.
    rowsFetched = rowsFetched_ != 0 ? static_cast<int64_t>(rowsFetched_) : 1;
    return nullptr;
  }

  CLIErrorInformation* bindColumn(int32_t column, int32_t cType, void* buffer,
                                  int64_t bufferLength, void* indicators) override {
    // The buffer and the indicators belong to the caller and are written at each fetch, so they
    // must stay in place as long as they are bound. The indicators are SQLLEN values, whose size
    // getSqlLenSize tells.
    return run(SQLBindCol(statement_, static_cast<SQLUSMALLINT>(column), cTypeOf(cType), buffer,
                          bufferLength,
                          static_cast<SQLLEN*>(indicators)));
  }

  CLIErrorInformation* bindParameter(int32_t parameter, int32_t cType, int32_t sqlType,
                                     int64_t columnSize, int32_t decimalDigits, void* data,
                                     int64_t dataLength, void* lengths) override {
    // sqlType is a layer type code, or a C type code for a parameter without description.
    SQLSMALLINT driverType = sqlTypeOf(sqlType);
    // The C type codes 1 to 11 lie below the layer's type codes, which start at 12, so sqlTypeOf
    // answers 0 for them and the second table decides. Code 3, for example, ends as SQL_VARCHAR.
    if (driverType == 0) driverType = sqlTypeOfCType(sqlType);
    SQLSMALLINT driverCType = cTypeOf(cType);
#ifdef TALVANE_DB2_STANDIN
    // DB2 is given the bytes of character columns as binary data (no client code-page
    // conversion); PostgreSQL refuses binary data for text columns, so they go as characters.
    if (driverCType == SQL_C_BINARY && driverType == SQL_BINARY) {
      driverCType = SQL_C_CHAR;
      driverType = SQL_VARCHAR;
    }
#endif
    return run(SQLBindParameter(statement_, static_cast<SQLUSMALLINT>(parameter),
                                SQL_PARAM_INPUT, driverCType, driverType,
                                static_cast<SQLULEN>(columnSize),
                                static_cast<SQLSMALLINT>(decimalDigits), data, dataLength,
                                static_cast<SQLLEN*>(lengths)));
  }

  CLIErrorInformation* prepare(const std::string& sqlText) override {
    standInLog("prepare " + sqlText);
    // Stored before anything can return, because execute decides by this text whether it has a SET
    // INTEGRITY statement to carry out.
    sqlText_ = sqlText;
#ifdef TALVANE_DB2_STANDIN
    // The driver does not get to see SET INTEGRITY. Preparing it succeeds without an ODBC call,
    // and execute passes the table to setIntegrity.
    if (!integrityTable(sqlText).empty()) return nullptr;
#endif
    const std::string text = forDriver(sqlText);
    return run(SQLPrepare(statement_, (SQLCHAR*)text.c_str(), SQL_NTS));
  }

  CLIErrorInformation* execute(bool& needsData) override {
    needsData = false;
#ifdef TALVANE_DB2_STANDIN
    // The load is tested first, so while one is open an execution copies the bound rows, whatever
    // text was prepared.
    if (loading_) return loadRows();
    const std::string table = integrityTable(sqlText_);
    if (!table.empty()) return setIntegrity(table);
#endif
    standInLog("execute " + sqlText_);
    const SQLRETURN rc = SQLExecute(statement_);
    // SQL_NEED_DATA is no failure: a parameter value is to be delivered in pieces. The caller goes
    // on with paramData and putData until needsData is false.
    needsData = rc == SQL_NEED_DATA;
    if (needsData) return nullptr;
    return run(rc);
  }

  CLIErrorInformation* executeDirect(const std::string& sqlText) override {
    // Runs at once and leaves sqlText_ alone, so the text of an earlier prepare stays the one
    // execute looks at.
    const std::string text = forDriver(sqlText);
    return run(SQLExecDirect(statement_, (SQLCHAR*)text.c_str(), SQL_NTS));
  }

  // SQLFreeStmt with SQL_CLOSE also succeeds when no cursor is open, where SQLCloseCursor would
  // report an invalid cursor state.
  CLIErrorInformation* closeCursor() override { return run(SQLFreeStmt(statement_, SQL_CLOSE)); }

  // The three getters describe the last failure recorded by run or refuse. A later success does
  // not clear them, so they are of use only right after a call that returned an error.
  void getDiagnosticText(std::string& text) override { text = lastText_; }
  int32_t getNativeError() override { return lastNative_; }
  void getSqlState(std::string& state) override { state = lastState_; }

  CLIErrorInformation* getDataExtensions(int32_t& rowsPerFetch, bool& anyColumn, bool& anyOrder,
                                         bool& boundRows) override {
    SQLUINTEGER extensions = 0;
    // SQLGetInfo works on the connection, so its diagnostics are read from that handle through
    // check and do not reach the three getters above.
    if (CLIErrorInformation* e = check(SQLGetInfo(connection_, SQL_GETDATA_EXTENSIONS,
                                                  &extensions, sizeof extensions, nullptr),
                                       SQL_HANDLE_DBC, connection_)) {
      return e;
    }
    rowsPerFetch = 1;
    // The any-column bit allows SQLGetData on columns at or before the last bound one, the
    // any-order bit allows columns out of sequence, and the block bit allows it while several rows
    // are fetched at a time.
    anyColumn = (extensions & SQL_GD_ANY_COLUMN) != 0;
    anyOrder = (extensions & SQL_GD_ANY_ORDER) != 0;
    boundRows = (extensions & SQL_GD_BLOCK) != 0;
    return nullptr;
  }

  CLIErrorInformation* getData(int32_t column, int32_t cType, void* buffer, int64_t bufferSize,
                               int64_t& length, bool& isNull) override {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement_, static_cast<SQLUSMALLINT>(column),
                                    cTypeOf(cType), buffer, bufferSize, &indicator);
    isNull = indicator == SQL_NULL_DATA;
    // SQL_NO_DATA means that earlier calls have already delivered the whole value; length 0 tells
    // the caller to stop.
    if (rc == SQL_NO_DATA) {
      length = 0;
      return nullptr;
    }
    if (CLIErrorInformation* e = run(rc)) return e;
    // The indicator holds what was left before this call, not what was copied. For binary data and
    // a buffer of 100 bytes, an indicator of 250 or SQL_NO_TOTAL gives 100 and more follows; an
    // indicator of 50 gives 50.
    length = isNull ? 0
             : (indicator == SQL_NO_TOTAL || indicator > bufferSize) ? bufferSize
                                                                     : indicator;
    return nullptr;
  }

  CLIErrorInformation* putData(const void* data, int64_t size) override {
    // Can be called several times for one value, each call adding the next piece. The cast is
    // needed because ODBC declares the pointer without const.
    return run(SQLPutData(statement_, const_cast<void*>(data), size));
  }

  CLIErrorInformation* paramData(int64_t value, bool& needsData) override {
    SQLPOINTER token = nullptr;
    const SQLRETURN rc = SQLParamData(statement_, &token);
    // True means another parameter waits for its data. Otherwise the statement has now been
    // executed, and rc is the result of that execution, so its errors surface here and not in
    // execute.
    needsData = rc == SQL_NEED_DATA;
    if (needsData) return nullptr;
    return run(rc);
  }

  CLIErrorInformation* useLoadInterface(const std::string& messageFile) override {
    standInLog("useLoadInterface " + messageFile);
#ifdef TALVANE_DB2_STANDIN
    if (environmentValue("TALVANE_DB2_STANDIN_LOAD") != "refuse") {
      loading_ = true;
      messageFile_ = messageFile;
      // A statement object can carry several loads one after the other, so the figures start again
      // from 0.
      for (int64_t& figure : figures_) figure = 0;
      appendLine(messageFile_, "SQL3109N  The utility is beginning to load data from the "
                               "application.");
      return nullptr;
    }
#endif
    return refuse("HY092", -99999, "CLI0150E  Driver not capable. SQLSTATE=HY092");
  }

  CLIErrorInformation* endLoad() override {
    standInLog("endLoad");
    if (!loading_) return unexpected(__LINE__);
    loading_ = false;
    // Set only when the load is ended properly: with 5 rows read and 2 rejected, 3 are loaded and
    // 3 committed. After abortLoad the committed figure is still 0.
    figures_[kCommitted] = figures_[kLoaded];
    if (figures_[kRejected] > 0) {
      appendLine(messageFile_, "SQL3107W  There is at least one warning message in the "
                               "message file.");
    }
    appendLine(messageFile_, "SQL3110N  The utility has completed processing.  \"" +
                                 std::to_string(figures_[kRead]) +
                                 "\" rows were read from the input file.");
    // Ends the transaction of the whole connection, so work done through its other statements is
    // committed along with the loaded rows.
    SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT);
    return nullptr;
  }

  CLIErrorInformation* abortLoad() override {
    standInLog("abortLoad");
    if (!loading_) return unexpected(__LINE__);
    loading_ = false;
    appendLine(messageFile_, "SQL3525N  The load was ended after a failure.");
    // Takes back everything since the last commit on this connection, not just the copied rows.
    // The figures for read, loaded and rejected rows stay readable.
    SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
    return nullptr;
  }

  CLIErrorInformation* getLoadRowCounts(int64_t& loaded, int64_t& rejected) override {
    // The figures are valid during the load and after it, until the next useLoadInterface clears
    // them.
    loaded = figures_[kLoaded];
    rejected = figures_[kRejected];
    return nullptr;
  }

  CLIErrorInformation* getLoadStatistics(int64_t& read, int64_t& skipped, int64_t& loaded,
                                         int64_t& rejected, int64_t& deleted,
                                         int64_t& committed) override {
    read = figures_[kRead];
    skipped = figures_[kSkipped];
    loaded = figures_[kLoaded];
    rejected = figures_[kRejected];
    deleted = figures_[kDeleted];
    committed = figures_[kCommitted];
    return nullptr;
  }

 private:
  // The values are the indexes into figures_, so a new entry also needs a larger array there.
  enum Figure { kRead, kSkipped, kLoaded, kRejected, kDeleted, kCommitted };

  // A failure of the stand-in's own, with the state and native error the caller reads.
  CLIErrorInformation* refuse(const char* state, int32_t native, const std::string& text) {
    lastState_ = state;
    lastNative_ = native;
    lastText_ = text;
    return failure(text);
  }

  // One load execution: the bound rows copied one at a time, each failure a rejected row.
  CLIErrorInformation* loadRows() {
    standInLog("load " + std::to_string(parameterRows_) + " rows");
    const std::string mode = environmentValue("TALVANE_DB2_STANDIN_LOAD");
    if (mode == "noauth") {
      // The load never starts: later executions are ordinary inserts.
      loading_ = false;
      return refuse("42502", -552, "SQL0552N  \"TALVANE\" does not have the privilege to "
                                   "perform operation \"LOAD\".  SQLSTATE=42502");
    }
    // Unlike "noauth", the load stays open here, so the caller can still end it with abortLoad.
    if (mode == "fail") {
      return refuse("58004", -902, "SQL0902C  A system error occurred.  SQLSTATE=58004");
    }
    // Rows can only be stepped through when setParameterArray has given the length of a row.
    if (rowLength_ <= 0) return unexpected(__LINE__);
    const int64_t rows = parameterRows_;
    const SQLULEN start = bindOffset_;
    // With one parameter row per SQLExecute, the return code belongs to exactly that row, which
    // lets a refused row be counted and reported by itself.
    SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)1, 0);
    // A separate offset variable is used so that bindOffset_, the start of the caller's rows, is
    // left untouched.
    SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &loadOffset_, 0);
    for (int64_t row = 0; row < rows; ++row) {
      // With a start of 0 and rows of 40 bytes, row 2 is read at offset 80. The driver picks up
      // the new value at the next SQLExecute, without another attribute call.
      loadOffset_ = start + static_cast<SQLULEN>(row * rowLength_);
      ++figures_[kRead];
      const SQLRETURN rc = SQLExecute(statement_);
      if (SQL_SUCCEEDED(rc)) {
        ++figures_[kLoaded];
        continue;
      }
      // A refused row does not stop the load or make this method fail; the caller learns of it
      // from the counts and the message file.
      ++figures_[kRejected];
      // The row number goes on across executions: after a first batch of 100 rows, the first row
      // of the second batch is row 101.
      appendLine(messageFile_, "SQL3185W  The previous error occurred while processing data "
                               "from row \"" + std::to_string(figures_[kRead]) +
                                   "\" of the input file: " +
                                   diagnostics(SQL_HANDLE_STMT, statement_));
    }
    // Offset and row count go back to what the caller had set, so a later execution works on the
    // caller's array again.
    SQLSetStmtAttr(statement_, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &bindOffset_, 0);
    SQLSetStmtAttr(statement_, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)parameterRows_, 0);
    return nullptr;
  }

  // SET INTEGRITY: the table leaves check-pending state in the catalogue, or fails when the
  // tests ask for it.
  CLIErrorInformation* setIntegrity(const std::string& table) {
    standInLog("execute " + sqlText_);
    if (environmentValue("TALVANE_DB2_STANDIN_INTEGRITY") == "fail") {
      return refuse("23514", -3603, "SQL3603N  Check data processing through the SET INTEGRITY "
                                    "statement has found integrity violations.  SQLSTATE=23514");
    }
    const std::string::size_type dot = table.rfind('.');
    // The part up to the last dot is dropped, so "S.T" becomes "T", and the catalogue row is found
    // by the table name alone.
    const std::string name = dot == std::string::npos ? table : table.substr(dot + 1);
    const std::string update =
        "update syscat.tables set status = 'N' where tabname = " + quotedLiteral(name);
    // A handle of its own keeps the update away from whatever is prepared or bound on statement_.
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement);
    const SQLRETURN rc = SQLExecDirect(statement, (SQLCHAR*)update.c_str(), SQL_NTS);
    // The diagnostics belong to the handle, so they have to be read before it is freed.
    CLIErrorInformation* e = check(rc, SQL_HANDLE_STMT, statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return e;
  }

  // Null on success; else the statement's diagnostics, kept for getDiagnosticText.
  CLIErrorInformation* run(SQLRETURN rc) {
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return nullptr;
    // Does what check does for statement errors, but also keeps text, state and native error for
    // the getters.
    lastText_ = diagnostics(SQL_HANDLE_STMT, statement_, &lastState_, &lastNative_);
    if (lastText_.empty()) lastText_ = "ODBC call failed with return code " + std::to_string(rc);
    return failure(lastText_);
  }

  SQLHDBC connection_;
  SQLHSTMT statement_ = SQL_NULL_HSTMT;
  SQLULEN rowsFetched_ = 0;
  SQLULEN processed_ = 0;
  SQLULEN bindOffset_ = 0;
  // One row is assumed until setParameterRowCount says otherwise.
  int64_t parameterRows_ = 1;
  std::vector<SQLUSMALLINT> parameterStatus_;
  std::string lastText_;
  std::string lastState_;
  SQLINTEGER lastNative_ = 0;
  std::string sqlText_;       // the text prepared last
  int64_t rowLength_ = 0;     // bytes of one row of the row-wise parameter array
  bool loading_ = false;      // executions go to the load
  std::string messageFile_;   // the load's message file
  SQLULEN loadOffset_ = 0;    // the bind offset of the row the load copies
  int64_t figures_[6] = {};   // read, skipped, loaded, rejected, deleted, committed
};

// Owns one ODBC connection handle on a borrowed environment handle. allocate has to come first,
// then connect, then the rest. Statement objects made here hold the raw connection handle, so they
// must be released before this object is deleted: disconnecting frees their handles in ODBC.
class Connection : public CLIConnectionObject {
 public:
  explicit Connection(SQLHENV environment) : environment_(environment) {}
  ~Connection() override {
    // An open connection has to be disconnected first, as ODBC refuses to free its handle
    // otherwise. connected_ is true only after a successful connect, so a failed attempt just
    // frees the handle.
    if (connected_) SQLDisconnect(connection_);
    if (connection_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  }

  CLIErrorInformation* allocate() override {
    // When the allocation fails there is no connection handle yet, so the diagnostics are taken
    // from the environment.
    return check(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_), SQL_HANDLE_ENV,
                 environment_);
  }

  CLIErrorInformation* connect(const std::string& dataSource, const std::string& user,
                               const std::string& password) override {
    // Remembered because getFirstVersionText looks up a key in this data source's section of
    // odbc.ini.
    dataSource_ = dataSource;
    if (CLIErrorInformation* e = run(SQLConnect(
            connection_, (SQLCHAR*)dataSource.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(),
            SQL_NTS, (SQLCHAR*)password.c_str(), SQL_NTS))) {
      return e;
    }
    connected_ = true;
    return nullptr;
  }

  CLIErrorInformation* isDriverVersionSupported(bool& supported) override {
    std::string version;
    if (CLIErrorInformation* e = infoText(SQL_DRIVER_ODBC_VER, version)) return e;
    // The driver gives the version as "03.51", for instance; only versions starting with "01." are
    // turned down.
    supported = version.compare(0, 3, "01.") != 0;
    return nullptr;
  }

  CLIErrorInformation* getIdentifierQuote(std::string& quote) override {
    return infoText(SQL_IDENTIFIER_QUOTE_CHAR, quote);
  }

  CLIErrorInformation* getDbmsProductName(std::string& name) override {
#ifdef TALVANE_DB2_STANDIN
    name = "DB2/LINUXX8664";
    return nullptr;
#else
    return infoText(SQL_DBMS_NAME, name);
#endif
  }

  // Every ODBC 3 driver fills a status per parameter row of an array execution.
  CLIErrorInformation* supportsRowStatus(bool& supported) override {
    supported = true;
    return nullptr;
  }

  CLIErrorInformation* supportsSchemas(bool& supported) override {
    SQLUINTEGER usage = 0;
    if (CLIErrorInformation* e = infoNumber(SQL_SCHEMA_USAGE, usage)) return e;
    // The item is a set of bits for the statements that accept a schema name; 0 means the data
    // source has no schemas.
    supported = usage != 0;
    return nullptr;
  }

  CLIErrorInformation* supportsParameterArrays(bool& supported) override {
    SQLUINTEGER value = 0;
    if (CLIErrorInformation* e = infoNumber(SQL_PARAM_ARRAY_SELECTS, value)) return e;
    supported = true;
    return nullptr;
  }

  CLIErrorInformation* setAutoCommitOff() override {
    // Afterwards the statements of the connection gather in one transaction until commit or
    // rollback, or until endLoad or abortLoad, which end it as well.
    return run(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF,
                                 0));
  }

  CLIErrorInformation* setAutoCommitOn() override {
    // In ODBC, switching back to automatic commit also commits a transaction that is still open.
    return run(SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON,
                                 0));
  }

  // Flag A: the user may select from every table it sees (SQL_ACCESSIBLE_TABLES).
  CLIErrorInformation* getCapabilityFlagA(bool& flag) override {
    std::string value;
    CLIErrorInformation* e = infoText(SQL_ACCESSIBLE_TABLES, value);
    // After a failure the value is still empty, so the flag is false along with the returned
    // error.
    flag = value == "Y";
    return e;
  }

  // Flag B: several result sets per execution (SQL_MULT_RESULT_SETS).
  CLIErrorInformation* getCapabilityFlagB(bool& flag) override {
    std::string value;
    CLIErrorInformation* e = infoText(SQL_MULT_RESULT_SETS, value);
    flag = value == "Y";
    return e;
  }

  // The new object has no ODBC handle until its initializeStatement is called, and it goes back
  // through releaseStatementObject.
  CLIStatementObject* createStatementObject() override { return new Statement(connection_); }
  void releaseStatementObject(CLIStatementObject* statement) override { delete statement; }

  CLIErrorInformation* commit() override {
    return run(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT));
  }

  CLIErrorInformation* rollback() override {
    return run(SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK));
  }

  // Flag C: transactions are supported (SQL_TXN_CAPABLE).
  CLIErrorInformation* getCapabilityFlagC(bool& flag) override {
    SQLUSMALLINT capable = 0;
    // This item is a 16-bit value, so it is read directly and not through infoNumber, which
    // expects 32 bits. On failure capable keeps its 0, which is SQL_TC_NONE, and the flag is
    // false.
    CLIErrorInformation* e = run(SQLGetInfo(connection_, SQL_TXN_CAPABLE, &capable,
                                            sizeof capable, nullptr));
    flag = capable != SQL_TC_NONE;
    return e;
  }

  bool isRestrictedDb2Server() override { return false; }

  CLIErrorInformation* getFirstVersionText(std::string& text) override {
    // Comes from the configuration of the data source and not from the server, whereas
    // getSecondVersionText asks the driver.
    return dataSourceValue("DB2Version", text);
  }

  CLIErrorInformation* getSecondVersionText(std::string& text) override {
    return infoText(SQL_DBMS_VER, text);
  }

  CLIErrorInformation* getCodePage(int32_t& codePage) override {
    codePage = -1;
    return nullptr;
  }

  CLIErrorInformation* getWrapperDbmsName(std::string& name) override {
    name = kWrapperDbmsName;
    return nullptr;
  }

  CLIErrorInformation* getUserName(std::string& name) override {
    return infoText(SQL_USER_NAME, name);
  }

  CLIErrorInformation* getCatalogName(std::string& name) override {
    return infoText(SQL_DATABASE_NAME, name);
  }

 private:
  CLIErrorInformation* run(SQLRETURN rc) { return check(rc, SQL_HANDLE_DBC, connection_); }

  CLIErrorInformation* infoText(SQLUSMALLINT item, std::string& text) {
    char buffer[512] = {};
    SQLSMALLINT length = 0;
    if (CLIErrorInformation* e = run(SQLGetInfo(connection_, item, buffer, sizeof buffer,
                                                &length))) {
      return e;
    }
    // Set only on success; after an error the caller's text is unchanged. An answer over 511
    // characters is cut.
    text = buffer;
    return nullptr;
  }

  CLIErrorInformation* infoNumber(SQLUSMALLINT item, SQLUINTEGER& value) {
    // Fit only for items that ODBC defines as 32-bit values; a 16-bit item would fill just a part
    // of value.
    return run(SQLGetInfo(connection_, item, &value, sizeof value, nullptr));
  }

  // A key of the data source's section of odbc.ini.
  CLIErrorInformation* dataSourceValue(const char* key, std::string& value) {
    char buffer[256] = {};
    // Looked up by the name given to connect, so it has an answer only after connect was called.
    // The method itself does not report a missing key as an error.
    SQLGetPrivateProfileString(dataSource_.c_str(), key, "", buffer, sizeof buffer, "odbc.ini");
    value = buffer;
    return nullptr;
  }

  SQLHENV environment_;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  bool connected_ = false;
  std::string dataSource_;
};

// Owns the ODBC environment handle that its connections use, so they have to be deleted before it.
// initialize comes before getDataSources and createConnection.
class Environment : public CLIEnvironmentObject {
 public:
  ~Environment() override {
    if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
  }

  CLIErrorInformation* initialize() override {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
      // Without an environment handle there is nothing to read diagnostics from, hence the fixed
      // text.
      return failure("the ODBC environment could not be allocated");
    }
    // ODBC requires the version to be set before a connection is allocated. Version 3 also selects
    // the type numbers and SQL states the rest of the wrapper works with, such as
    // SQL_TYPE_TIMESTAMP.
    return check(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0),
                 SQL_HANDLE_ENV, environment_);
  }

  CLIErrorInformation* getDataSources(std::vector<CLIDataSourceEntry>& entries) override {
    // The first call restarts the list, which the environment handle keeps track of; later calls
    // continue it.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
      SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
      SQLCHAR description[512] = {};
      SQLSMALLINT nameLength = 0;
      SQLSMALLINT descriptionLength = 0;
      const SQLRETURN rc = SQLDataSources(environment_, direction, name, sizeof name,
                                          &nameLength, description, sizeof description,
                                          &descriptionLength);
      if (rc == SQL_NO_DATA) break;
      // Entries found before the failure stay in the caller's list.
      if (!SQL_SUCCEEDED(rc)) return check(rc, SQL_HANDLE_ENV, environment_);
      entries.push_back({reinterpret_cast<char*>(name), reinterpret_cast<char*>(description)});
      direction = SQL_FETCH_NEXT;
    }
    return nullptr;
  }

  CLIErrorInformation* getSqlLenSize(int32_t& size) override {
    // The length and indicator arrays given to bindColumn and bindParameter consist of SQLLEN
    // values; callers learn their element size here.
    size = static_cast<int32_t>(sizeof(SQLLEN));
    return nullptr;
  }

  CLIErrorInformation* queryEnvironmentValue(uint32_t& value, int32_t, int32_t, int32_t,
                                             int32_t) override {
    value = 0;
    return nullptr;
  }

  uint32_t getErrorMessageNumber() override { return kErrorMessageNumber; }

  CLIConnectionObject* createConnection() override { return new Connection(environment_); }
  void deleteConnection(CLIConnectionObject* connection) override { delete connection; }

  CLIErrorInformation* queryDriverValue(int32_t& value, int32_t, int32_t) override {
    value = 0;
    return nullptr;
  }

  // Every section of odbcinst.ini with its "key=value" lines.
  CLIErrorInformation* getDriverSections(std::vector<CLIDriverSection>& sections) override {
    std::vector<char> names(65536);
    // Without a section name the call returns the names of all sections, each ended by a null
    // character, with one more null after the last.
    const int length = SQLGetPrivateProfileString(nullptr, nullptr, "", names.data(),
                                                   static_cast<int>(names.size()),
                                                   "odbcinst.ini");
    for (int at = 0; at < length && names[at] != '\0';) {
      CLIDriverSection section;
      section.name = &names[at];
      // Moves past the name and its null character: for the names A and BC the positions are 0 and
      // 2, and at 5 the closing null ends the loop.
      at += static_cast<int>(section.name.size()) + 1;
      std::vector<char> keys(65536);
      // With a section but no key the call returns the key names in the same null-separated form,
      // and the inner loop walks through them the same way.
      const int keyLength = SQLGetPrivateProfileString(section.name.c_str(), nullptr, "",
                                                       keys.data(),
                                                       static_cast<int>(keys.size()),
                                                       "odbcinst.ini");
      for (int k = 0; k < keyLength && keys[k] != '\0';) {
        const std::string key = &keys[k];
        k += static_cast<int>(key.size()) + 1;
        char value[1024] = {};
        SQLGetPrivateProfileString(section.name.c_str(), key.c_str(), "", value, sizeof value,
                                   "odbcinst.ini");
        section.lines.push_back(key + "=" + value);
      }
      sections.push_back(section);
    }
    return nullptr;
  }

 private:
  SQLHENV environment_ = SQL_NULL_HENV;
};

}  // namespace

// C linkage gives the function a plain name that can be looked up in the loaded library. The cast
// to the base class comes before the change to void*, because deleteCLIEnvironment casts back to
// that same base; another type there could yield a wrong address.
extern "C" __attribute__((visibility("default"))) void* getCLIEnvironment() {
  return static_cast<CLIEnvironmentObject*>(new Environment());
}

extern "C" __attribute__((visibility("default"))) void deleteCLIEnvironment(void* environment) {
  // The object is deleted in the library that created it, through the base class's virtual
  // destructor. A null pointer does no harm.
  delete static_cast<CLIEnvironmentObject*>(environment);
}
