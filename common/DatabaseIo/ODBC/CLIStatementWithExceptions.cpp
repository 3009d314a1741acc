// The checked statement of an ODBC or DB2 wrapper.
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIErrorReporterWithExceptions.h"

namespace {
using Check = CLIErrorReporterWithExceptions;
}

// Turns the calls of a CLIStatementObject, which report through result records, into calls that
// hand back plain values or throw. A local out value starts at zero, false or empty, is filled by
// the forwarded call, and is returned only once checkResult has come back, so a call that throws
// never delivers a half-set result. Operations that take throwOnError return a code for the caller
// to branch on. After such a code the caller reads the SQLSTATE, native error or diagnostic text
// from the same statement, and those reads skip the check.
CLIStatementWithExceptions::CLIStatementWithExceptions(bool ownsConnection,
                                                       CLIConnectionWithExceptions* connection,
                                                       CLIStatementObject* statement)
    : ownsConnection_(ownsConnection ? 1 : 0), connection_(connection), statement_(statement) {}

// The statement goes back first because releaseStatementObject is called on connection_, which
// must still exist at that point. A null statement_ has nothing to give back, but an owned
// connection is still deleted.
CLIStatementWithExceptions::~CLIStatementWithExceptions() {
  if (statement_ != nullptr) connection_->releaseStatementObject(statement_);
  if (ownsConnection_ != 0) delete connection_;
}

std::map<std::string, CLITypeDescription> CLIStatementWithExceptions::getTypeInfo() {
  std::map<std::string, CLITypeDescription> types;
  Check::checkResult(statement_->getTypeInfo(types));
  return types;
}

std::vector<CLIColumnDescription> CLIStatementWithExceptions::describeColumns() {
  std::vector<CLIColumnDescription> columns;
  Check::checkResult(statement_->describeColumns(columns));
  return columns;
}

std::vector<CLIColumnDescription> CLIStatementWithExceptions::describeParameters() {
  std::vector<CLIColumnDescription> parameters;
  // The call needs a place for its own count, but that figure is not passed on: callers receive
  // only the vector.
  int32_t count = 0;
  Check::checkResult(statement_->describeParameters(parameters, count));
  return parameters;
}

int64_t CLIStatementWithExceptions::getTypeInfoNumber(int32_t typeCode) {
  int64_t value = 0;
  Check::checkResult(statement_->getTypeInfoNumber(typeCode, value));
  return value;
}

// value is handed straight to the statement object and is not preset here, so a caller must look
// at the returned flag before using it.
bool CLIStatementWithExceptions::getTypeInfoOptionalNumber(int32_t typeCode, int32_t& value) {
  bool found = false;
  Check::checkResult(statement_->getTypeInfoOptionalNumber(typeCode, found, value));
  return found;
}

bool CLIStatementWithExceptions::getTypeInfoFlag(int32_t typeCode) {
  bool flag = false;
  Check::checkResult(statement_->getTypeInfoFlag(typeCode, flag));
  return flag;
}

void CLIStatementWithExceptions::listTables(const std::string& schema, int32_t tableType,
                                            std::vector<std::string>& names, bool useSchemas) {
  Check::checkResult(statement_->listTables(schema, tableType, names, useSchemas));
}

bool CLIStatementWithExceptions::listSchemas(std::vector<std::string>& names,
                                             bool supportsSchemas) {
  // Returns before the statement is touched, so the driver is not asked at all and no error can
  // arise from it.
  if (!supportsSchemas) return false;
  Check::checkResult(statement_->listSchemas(names));
  return true;
}

// The result is the granted figure, not an echo of rowsWanted, so callers have to take their row
// count from it. rowWise is passed by reference and may be changed by the call.
int64_t CLIStatementWithExceptions::setRowArray(int64_t rowLength, int64_t rowsWanted,
                                                bool& rowWise) {
  int64_t granted = 0;
  Check::checkResult(statement_->setRowArray(rowLength, rowsWanted, granted, rowWise));
  return granted;
}

// Two different outcomes are kept apart: a failed call throws, while a call that succeeds without
// setting ok returns false.
bool CLIStatementWithExceptions::setParameterArray(int64_t rowLength, int64_t rows) {
  bool ok = false;
  Check::checkResult(statement_->setParameterArray(rowLength, rows, ok));
  return ok;
}

// rows means something only when the result is true. It is not preset here, so on false it may
// still hold what the caller put there.
bool CLIStatementWithExceptions::getTableCardinality(const std::string& qualifier,
                                                     const std::string& table, int32_t& rows) {
  bool known = false;
  Check::checkResult(statement_->getTableCardinality(qualifier, table, rows, known));
  return known;
}

int64_t CLIStatementWithExceptions::negotiateParameterRows(int64_t rowsWanted) {
  int64_t granted = 0;
  Check::checkResult(statement_->negotiateParameterRows(rowsWanted, granted));
  return granted;
}

void CLIStatementWithExceptions::setParameterRowCount(int64_t rows) {
  Check::checkResult(statement_->setParameterRowCount(rows));
}

void CLIStatementWithExceptions::setDescribeMode(int32_t flag) {
  Check::checkResult(statement_->setDescribeMode(flag));
}

void CLIStatementWithExceptions::resetParameterArrayState() {
  Check::checkResult(statement_->resetParameterArrayState());
}

void CLIStatementWithExceptions::prepareParameterArrayStatus(int64_t rows) {
  Check::checkResult(statement_->prepareParameterArrayStatus(rows));
}

bool CLIStatementWithExceptions::isParameterRowProcessed(int64_t row) {
  bool processed = false;
  Check::checkResult(statement_->isParameterRowProcessed(row, processed));
  return processed;
}

void CLIStatementWithExceptions::setParameterBindOffset(int64_t offset) {
  Check::checkResult(statement_->setParameterBindOffset(offset));
}

void CLIStatementWithExceptions::beginParameterExecution() {
  Check::checkResult(statement_->beginParameterExecution());
}

// With throwOnError false the code has to be examined before rows, because a failure then comes
// back as a normal return.
uint32_t CLIStatementWithExceptions::getRowCount(int64_t& rows, bool throwOnError) {
  return Check::checkResult(statement_->getRowCount(rows), throwOnError);
}

void CLIStatementWithExceptions::setStatementLimit(int64_t limit) {
  Check::checkResult(statement_->setStatementLimit(limit));
}

int64_t CLIStatementWithExceptions::fetch() {
  int64_t rows = 0;
  Check::checkResult(statement_->fetch(rows));
  return rows;
}

// ODBC keeps the addresses and writes through them at fetch time, so buffer and indicators must
// outlive the fetches that use this binding.
void CLIStatementWithExceptions::bindColumn(int32_t column, int32_t cType, void* buffer,
                                            int64_t bufferLength, void* indicators) {
  Check::checkResult(statement_->bindColumn(column, cType, buffer, bufferLength, indicators));
}

// The addresses are read at execution, not here, so the memory behind them must still be valid
// then. data may be null when the length indicator alone describes the value, as the fast-load
// writer does for columns its record lacks.
void CLIStatementWithExceptions::bindParameter(int32_t parameter, int32_t cType, int32_t sqlType,
                                               int64_t columnSize, int32_t decimalDigits,
                                               void* data, int64_t dataLength, void* lengths) {
  Check::checkResult(statement_->bindParameter(parameter, cType, sqlType, columnSize,
                                               decimalDigits, data, dataLength, lengths));
}

uint32_t CLIStatementWithExceptions::prepare(const std::string& sqlText, bool throwOnError) {
  return Check::checkResult(statement_->prepare(sqlText), throwOnError);
}

uint32_t CLIStatementWithExceptions::execute(bool throwOnError) {
  bool needsData = false;
  CLIErrorInformation* record = statement_->execute(needsData);
  // Waiting for data is not an error, so this is decided before throwOnError plays any part. The
  // record is deleted here because this path does not hand it to checkResult; deleting a null
  // record does nothing.
  if (needsData) {
    delete record;
    return 3;
  }
  return Check::checkResult(record, throwOnError);
}

uint32_t CLIStatementWithExceptions::executeDirect(const std::string& sqlText,
                                                   bool throwOnError) {
  return Check::checkResult(statement_->executeDirect(sqlText), throwOnError);
}

void CLIStatementWithExceptions::closeCursor(bool throwOnError) {
  Check::checkResult(statement_->closeCursor(), throwOnError);
}

// Leaves out checkResult, so asking for the text of a failed call raises no second exception from
// the reporter. The text stays empty when the statement object writes nothing into it.
std::string CLIStatementWithExceptions::getDiagnosticText() {
  std::string text;
  statement_->getDiagnosticText(text);
  return text;
}

int32_t CLIStatementWithExceptions::getNativeError() { return statement_->getNativeError(); }

std::string CLIStatementWithExceptions::getSqlState() {
  std::string state;
  statement_->getSqlState(state);
  return state;
}

void CLIStatementWithExceptions::getDataExtensions(int32_t& rowsPerFetch, bool& anyColumn,
                                                   bool& anyOrder, bool& boundRows) {
  Check::checkResult(statement_->getDataExtensions(rowsPerFetch, anyColumn, anyOrder, boundRows));
}

void CLIStatementWithExceptions::getData(int32_t column, int32_t cType, void* buffer,
                                         int64_t bufferSize, int64_t& length, bool& isNull) {
  Check::checkResult(statement_->getData(column, cType, buffer, bufferSize, length, isNull));
}

void CLIStatementWithExceptions::putData(const void* data, int64_t size) {
  Check::checkResult(statement_->putData(data, size));
}

uint32_t CLIStatementWithExceptions::paramData(int64_t value, bool& needsData) {
  return Check::checkResult(statement_->paramData(value, needsData), false);
}

// First step of a load. The fast-load writer calls it before any chunk is executed, and later ends
// the load with endLoad after the last chunk or with abortLoad after a failed one.
void CLIStatementWithExceptions::useLoadInterface(const std::string& messageFile) {
  Check::checkResult(statement_->useLoadInterface(messageFile));
}

void CLIStatementWithExceptions::endLoad() { Check::checkResult(statement_->endLoad()); }

void CLIStatementWithExceptions::abortLoad() { Check::checkResult(statement_->abortLoad()); }

void CLIStatementWithExceptions::getLoadRowCounts(int64_t& loaded, int64_t& rejected) {
  // Both figures are set before the call so that they are defined even when checkResult throws.
  loaded = 0;
  rejected = 0;
  Check::checkResult(statement_->getLoadRowCounts(loaded, rejected));
}

// The reference to an array of exactly six makes the compiler refuse a shorter buffer. The
// elements are passed by position, so their order here must match the order of the statement
// object's arguments.
void CLIStatementWithExceptions::getLoadStatistics(int64_t (&figures)[6]) {
  for (int64_t& figure : figures) figure = 0;
  Check::checkResult(statement_->getLoadStatistics(figures[0], figures[1], figures[2],
                                                   figures[3], figures[4], figures[5]));
}
