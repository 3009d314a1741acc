// One statement object of an ODBC or DB2 wrapper with its operations checked: each forwards to
// the object, passes the result record to CLIErrorReporterWithExceptions::checkResult (a
// failure throws unless the operation takes throwOnError false) and answers the out value.
//
// Destroying it gives the statement object back to its connection, then, when it owns the
// connection (a statement made on a logon of its own), deletes the connection as well.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/DatabaseIo/ODBC/CLIObjects.h"

class CLIConnectionWithExceptions;

class CLIStatementWithExceptions {
 public:
  CLIStatementWithExceptions(bool ownsConnection, CLIConnectionWithExceptions* connection,
                             CLIStatementObject* statement);
  CLIStatementWithExceptions(const CLIStatementWithExceptions&) = delete;
  CLIStatementWithExceptions& operator=(const CLIStatementWithExceptions&) = delete;
  virtual ~CLIStatementWithExceptions();

  std::map<std::string, CLITypeDescription> getTypeInfo();
  std::vector<CLIColumnDescription> describeColumns();
  std::vector<CLIColumnDescription> describeParameters();
  int64_t getTypeInfoNumber(int32_t typeCode);
  bool getTypeInfoOptionalNumber(int32_t typeCode, int32_t& value);
  bool getTypeInfoFlag(int32_t typeCode);
  void listTables(const std::string& schema, int32_t tableType, std::vector<std::string>& names,
                  bool useSchemas);
  // False (the list untouched) when the driver has no schemas.
  bool listSchemas(std::vector<std::string>& names, bool supportsSchemas);
  int64_t setRowArray(int64_t rowLength, int64_t rowsWanted, bool& rowWise);
  bool setParameterArray(int64_t rowLength, int64_t rows);
  bool getTableCardinality(const std::string& qualifier, const std::string& table,
                           int32_t& rows);
  int64_t negotiateParameterRows(int64_t rowsWanted);
  void setParameterRowCount(int64_t rows);
  void setDescribeMode(int32_t flag);
  void resetParameterArrayState();
  void prepareParameterArrayStatus(int64_t rows);
  bool isParameterRowProcessed(int64_t row);
  void setParameterBindOffset(int64_t offset);
  void beginParameterExecution();
  // The rows the last execution touched; with throwOnError false a failure answers code 2.
  uint32_t getRowCount(int64_t& rows, bool throwOnError);
  void setStatementLimit(int64_t limit);
  int64_t fetch();
  void bindColumn(int32_t column, int32_t cType, void* buffer, int64_t bufferLength,
                  void* indicators);
  void bindParameter(int32_t parameter, int32_t cType, int32_t sqlType, int64_t columnSize,
                     int32_t decimalDigits, void* data, int64_t dataLength, void* lengths);
  // The result code (0, or 2 with throwOnError false when the driver refused the text).
  uint32_t prepare(const std::string& sqlText, bool throwOnError);
  // 3 without examining the record when a data-at-execution parameter waits; else the code.
  uint32_t execute(bool throwOnError);
  uint32_t executeDirect(const std::string& sqlText, bool throwOnError);
  void closeCursor(bool throwOnError);
  std::string getDiagnosticText();
  int32_t getNativeError();
  std::string getSqlState();
  void getDataExtensions(int32_t& rowsPerFetch, bool& anyColumn, bool& anyOrder,
                         bool& boundRows);
  void getData(int32_t column, int32_t cType, void* buffer, int64_t bufferSize, int64_t& length,
               bool& isNull);
  void putData(const void* data, int64_t size);
  // Code 0 with needsData set while a data-at-execution parameter waits; the record is checked
  // with throwOnError false and its code answered.
  uint32_t paramData(int64_t value, bool& needsData);

  // DB2's load interface: each throws the wrapper's diagnostic on failure.
  void useLoadInterface(const std::string& messageFile);
  void endLoad();
  void abortLoad();
  // Rows loaded and rejected by the load so far.
  void getLoadRowCounts(int64_t& loaded, int64_t& rejected);
  // Rows read, skipped, loaded, rejected, deleted and committed, in this order.
  void getLoadStatistics(int64_t (&figures)[6]);

 private:
  int32_t ownsConnection_;
  CLIConnectionWithExceptions* connection_;
  CLIStatementObject* statement_;  // owned; given back through the connection
};
