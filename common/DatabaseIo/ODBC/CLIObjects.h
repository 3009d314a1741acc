// The outside objects of an ODBC or DB2 wrapper library: the environment that the library's
// "getCLIEnvironment" hands out (and "deleteCLIEnvironment" takes back), the connection objects
// the environment makes and the statement objects a connection makes. The wrapper library and
// the in-library layer (CLIEnvironmentWithExceptions and its companions) are compiled against
// this one header; nothing else in the library calls these objects.
//
// An operation that can fail answers a CLIErrorInformation record, or null on success. The
// record is allocated by the wrapper with new and owned by the receiver, which deletes it after
// CLIErrorReporterWithExceptions::checkResult. Operations answering their value directly are
// never examined.
//
// Column and type descriptions speak in the layer's data type codes, not in the ODBC SQL type
// numbers: 12-37 are the ODBC SQL types in alphabetical order (BIGINT 12 ... WVARCHAR 37), 38-43
// the DB2 types (GRAPHIC, VARGRAPHIC, LONGVARGRAPHIC, BLOB, CLOB, DBCLOB); the wrapper maps the
// driver's numbers onto them. Bind operations take the layer's C type codes, the ODBC C types
// in alphabetical order (1 BINARY, 2 BIT, 3 CHAR, 4 DOUBLE, 5 FLOAT, 6 LONG, 7 SBIGINT, 8 SHORT,
// 9 STINYINT, 10 UTINYINT, 11 WCHAR; 22 a large object), and describe parameters by a type code,
// or by the C type code when no column describes them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The result record of a failed wrapper operation.
struct CLIErrorInformation {
  int32_t kind = 0;           // 0 status record, 1 unexpected condition
  int32_t messageNumber = 0;  // kind 0: the catalogue number to raise
  int32_t resultCode = 0;     // kind 0: 1 a condition the caller handles, 2 an error
  std::string messageArgument;
  std::string sourceFile;     // kind 1: the wrapper's source file and line
  int32_t line = 0;
};

// A data source as the driver manager lists it.
struct CLIDataSourceEntry {
  std::string name;
  std::string driverDescription;
};

// One section of the ODBC driver configuration with its "key = value" lines.
struct CLIDriverSection {
  std::string name;
  std::vector<std::string> lines;
};

// One column of a result description.
struct CLIColumnDescription {
  std::string name;
  int32_t typeCode = 0;  // the layer's code (12-43); 0 for a type the wrapper does not map
  std::string typeName;
  int64_t columnSize = 0;
  int32_t decimalDigits = 0;
  int64_t displaySize = 0;
  bool nullable = true;
  bool isSigned = true;
  int32_t sqlType = 0;  // the driver's own SQL type number
};

// One entry of the driver's type table.
struct CLITypeDescription {
  int32_t typeCode = 0;
  int64_t columnSize = 0;
  bool takesLength = false;
  bool takesScale = false;
  bool takesPrecision = false;
};

class CLIStatementObject {
 public:
  virtual ~CLIStatementObject() = default;
  virtual void initializeStatement() = 0;
  virtual CLIErrorInformation* getTypeInfo(std::map<std::string, CLITypeDescription>& types) = 0;
  virtual CLIErrorInformation* describeColumns(std::vector<CLIColumnDescription>& columns) = 0;
  // Describes the parameters of the prepared text: their count and one description each.
  virtual CLIErrorInformation* describeParameters(std::vector<CLIColumnDescription>& parameters,
                                                  int32_t& count) = 0;
  virtual CLIErrorInformation* getTypeInfoNumber(int32_t typeCode, int64_t& value) = 0;
  virtual CLIErrorInformation* getTypeInfoOptionalNumber(int32_t typeCode, bool& found,
                                                         int32_t& value) = 0;
  // Whether the type is unsigned (SQL_UNSIGNED_ATTRIBUTE of the type table).
  virtual CLIErrorInformation* getTypeInfoFlag(int32_t typeCode, bool& flag) = 0;
  // tableType: 1 tables, 2 views, 3 both.
  virtual CLIErrorInformation* listTables(const std::string& schema, int32_t tableType,
                                          std::vector<std::string>& names,
                                          bool useSchemas) = 0;
  virtual CLIErrorInformation* listSchemas(std::vector<std::string>& names) = 0;
  // Rows per fetch: asks for rowsWanted rows of rowLength bytes; rowWise in: the caller's wish,
  // out: false when the rows are bound column by column.
  virtual CLIErrorInformation* setRowArray(int64_t rowLength, int64_t rowsWanted,
                                           int64_t& rowsGranted, bool& rowWise) = 0;
  // Row-wise parameter arrays of rowLength bytes per row: ok tells whether the driver took it.
  virtual CLIErrorInformation* setParameterArray(int64_t rowLength, int64_t rows, bool& ok) = 0;
  virtual CLIErrorInformation* getTableCardinality(const std::string& qualifier,
                                                   const std::string& table, int32_t& rows,
                                                   bool& known) = 0;
  virtual CLIErrorInformation* negotiateParameterRows(int64_t rowsWanted,
                                                      int64_t& rowsGranted) = 0;
  virtual CLIErrorInformation* setParameterRowCount(int64_t rows) = 0;
  virtual CLIErrorInformation* setDescribeMode(int32_t flag) = 0;
  virtual CLIErrorInformation* resetParameterArrayState() = 0;
  // Makes room for one status per parameter row of the next execution.
  virtual CLIErrorInformation* prepareParameterArrayStatus(int64_t rows) = 0;
  virtual CLIErrorInformation* isParameterRowProcessed(int64_t row, bool& processed) = 0;
  // The byte offset added to every bound parameter address at the next execution.
  virtual CLIErrorInformation* setParameterBindOffset(int64_t offset) = 0;
  virtual CLIErrorInformation* beginParameterExecution() = 0;
  virtual CLIErrorInformation* getRowCount(int64_t& rows) = 0;
  virtual CLIErrorInformation* setStatementLimit(int64_t limit) = 0;
  virtual CLIErrorInformation* fetch(int64_t& rowsFetched) = 0;
  virtual CLIErrorInformation* bindColumn(int32_t column, int32_t cType, void* buffer,
                                          int64_t bufferLength, void* indicators) = 0;
  // Binds an input parameter: ODBC C type, the driver's SQL type number, column size, decimal
  // digits, data address, data length per row, length/indicator address.
  virtual CLIErrorInformation* bindParameter(int32_t parameter, int32_t cType, int32_t sqlType,
                                             int64_t columnSize, int32_t decimalDigits,
                                             void* data, int64_t dataLength,
                                             void* lengths) = 0;
  virtual CLIErrorInformation* prepare(const std::string& sqlText) = 0;
  // needsData: a data-at-execution parameter waits for putData.
  virtual CLIErrorInformation* execute(bool& needsData) = 0;
  virtual CLIErrorInformation* executeDirect(const std::string& sqlText) = 0;
  virtual CLIErrorInformation* closeCursor() = 0;
  // The diagnostic of the last failed call: its text, native error and SQL state.
  virtual void getDiagnosticText(std::string& text) = 0;
  virtual int32_t getNativeError() = 0;
  virtual void getSqlState(std::string& state) = 0;
  // rowsPerFetch: rows the driver fetches at once; anyColumn: SQLGetData may reach any column;
  // anyOrder and boundRows: further SQLGetData extensions.
  virtual CLIErrorInformation* getDataExtensions(int32_t& rowsPerFetch, bool& anyColumn,
                                                 bool& anyOrder, bool& boundRows) = 0;
  virtual CLIErrorInformation* getData(int32_t column, int32_t cType, void* buffer,
                                       int64_t bufferSize, int64_t& length, bool& isNull) = 0;
  virtual void prepareForReading() = 0;
  virtual CLIErrorInformation* putData(const void* data, int64_t size) = 0;
  // Moves to the next data-at-execution parameter: needsData tells whether one waits.
  virtual CLIErrorInformation* paramData(int64_t value, bool& needsData) = 0;

  // DB2's load interface. After useLoadInterface the executions of the prepared insert go to a
  // load that writes its messages into the named file; an error means the load interface cannot
  // be used (SQL state "HY092": the client or server is too old for it).
  virtual CLIErrorInformation* useLoadInterface(const std::string& messageFile) = 0;
  // Completes the load (its rows are then committed).
  virtual CLIErrorInformation* endLoad() = 0;
  // Ends the load after a failed execution.
  virtual CLIErrorInformation* abortLoad() = 0;
  // The load's totals so far.
  virtual CLIErrorInformation* getLoadRowCounts(int64_t& loaded, int64_t& rejected) = 0;
  // The figures of the load summary.
  virtual CLIErrorInformation* getLoadStatistics(int64_t& read, int64_t& skipped,
                                                 int64_t& loaded, int64_t& rejected,
                                                 int64_t& deleted, int64_t& committed) = 0;
};

class CLIConnectionObject {
 public:
  virtual ~CLIConnectionObject() = default;
  virtual CLIErrorInformation* allocate() = 0;
  virtual CLIErrorInformation* connect(const std::string& dataSource, const std::string& user,
                                       const std::string& password) = 0;
  virtual CLIErrorInformation* isDriverVersionSupported(bool& supported) = 0;
  virtual CLIErrorInformation* getIdentifierQuote(std::string& quote) = 0;
  virtual CLIErrorInformation* getDbmsProductName(std::string& name) = 0;
  virtual CLIErrorInformation* supportsRowStatus(bool& supported) = 0;
  virtual CLIErrorInformation* supportsSchemas(bool& supported) = 0;
  virtual CLIErrorInformation* supportsParameterArrays(bool& supported) = 0;
  virtual CLIErrorInformation* setAutoCommitOff() = 0;
  virtual CLIErrorInformation* setAutoCommitOn() = 0;
  virtual CLIErrorInformation* getCapabilityFlagA(bool& flag) = 0;
  virtual CLIErrorInformation* getCapabilityFlagB(bool& flag) = 0;
  virtual CLIStatementObject* createStatementObject() = 0;
  virtual void releaseStatementObject(CLIStatementObject* statement) = 0;
  virtual CLIErrorInformation* commit() = 0;
  virtual CLIErrorInformation* rollback() = 0;
  virtual CLIErrorInformation* getCapabilityFlagC(bool& flag) = 0;
  virtual bool isRestrictedDb2Server() = 0;
  virtual CLIErrorInformation* getFirstVersionText(std::string& text) = 0;
  virtual CLIErrorInformation* getSecondVersionText(std::string& text) = 0;
  virtual CLIErrorInformation* getCodePage(int32_t& codePage) = 0;
  virtual CLIErrorInformation* getWrapperDbmsName(std::string& name) = 0;
  virtual CLIErrorInformation* getUserName(std::string& name) = 0;
  virtual CLIErrorInformation* getCatalogName(std::string& name) = 0;
};

class CLIEnvironmentObject {
 public:
  virtual ~CLIEnvironmentObject() = default;
  virtual CLIErrorInformation* initialize() = 0;
  virtual CLIErrorInformation* getDataSources(std::vector<CLIDataSourceEntry>& entries) = 0;
  virtual CLIErrorInformation* getSqlLenSize(int32_t& size) = 0;
  virtual CLIErrorInformation* queryEnvironmentValue(uint32_t& value, int32_t first,
                                                     int32_t second, int32_t third,
                                                     int32_t fourth) = 0;
  virtual uint32_t getErrorMessageNumber() = 0;
  virtual CLIConnectionObject* createConnection() = 0;
  virtual void deleteConnection(CLIConnectionObject* connection) = 0;
  virtual CLIErrorInformation* queryDriverValue(int32_t& value, int32_t first,
                                                int32_t second) = 0;
  virtual CLIErrorInformation* getDriverSections(std::vector<CLIDriverSection>& sections) = 0;
};
