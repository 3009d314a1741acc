// The checked connection of an ODBC or DB2 wrapper.
#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"

#include "common/DatabaseIo/ODBC/CLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIErrorReporterWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"

namespace {
using Check = CLIErrorReporterWithExceptions;
}

// Gives callers plain return values and exceptions where the wrapper's connection object answers
// result records. In the checked calls the record goes to checkResult before the local out value
// is returned, so a throw hands back no value. The return value of checkResult is dropped, so a
// condition of code 1 passes without an exception and the caller gets whatever the local then
// holds. The environment pointer is used again at destruction, so the environment must outlive
// this object.
CLIConnectionWithExceptions::CLIConnectionWithExceptions(CLIEnvironmentWithExceptions* environment,
                                                         CLIConnectionObject* connection)
    : environment_(environment), connection_(connection) {}

// The connection object goes back through the environment that made it instead of being deleted
// here. A null connection is skipped.
CLIConnectionWithExceptions::~CLIConnectionWithExceptions() {
  if (connection_ != nullptr) environment_->deleteConnection(connection_);
}

void CLIConnectionWithExceptions::allocate() { Check::checkResult(connection_->allocate()); }

void CLIConnectionWithExceptions::connect(const std::string& dataSource, const std::string& user,
                                          const std::string& password) {
  Check::checkResult(connection_->connect(dataSource, user, password));
}

bool CLIConnectionWithExceptions::isDriverVersionSupported() {
  // Starting from false means that a condition of code 1 which leaves the out value alone reads as
  // "not supported".
  bool supported = false;
  Check::checkResult(connection_->isDriverVersionSupported(supported));
  return supported;
}

std::string CLIConnectionWithExceptions::getIdentifierQuote() {
  std::string quote;
  Check::checkResult(connection_->getIdentifierQuote(quote));
  return quote;
}

std::string CLIConnectionWithExceptions::getDbmsProductName() {
  std::string name;
  Check::checkResult(connection_->getDbmsProductName(name));
  return name;
}

bool CLIConnectionWithExceptions::supportsRowStatus() {
  bool supported = false;
  Check::checkResult(connection_->supportsRowStatus(supported));
  return supported;
}

bool CLIConnectionWithExceptions::supportsSchemas() {
  bool supported = false;
  Check::checkResult(connection_->supportsSchemas(supported));
  return supported;
}

bool CLIConnectionWithExceptions::supportsParameterArrays() {
  bool supported = false;
  Check::checkResult(connection_->supportsParameterArrays(supported));
  return supported;
}

// With auto-commit off, ODBC keeps later changes pending until commit() or rollback() ends the
// transaction.
void CLIConnectionWithExceptions::setAutoCommitOff() {
  Check::checkResult(connection_->setAutoCommitOff());
}

void CLIConnectionWithExceptions::setAutoCommitOn() {
  Check::checkResult(connection_->setAutoCommitOn());
}

bool CLIConnectionWithExceptions::getCapabilityFlagA() {
  bool flag = false;
  Check::checkResult(connection_->getCapabilityFlagA(flag));
  return flag;
}

bool CLIConnectionWithExceptions::getCapabilityFlagB() {
  bool flag = false;
  Check::checkResult(connection_->getCapabilityFlagB(flag));
  return flag;
}

bool CLIConnectionWithExceptions::getCapabilityFlagC() {
  bool flag = false;
  Check::checkResult(connection_->getCapabilityFlagC(flag));
  return flag;
}

void CLIConnectionWithExceptions::commit() { Check::checkResult(connection_->commit()); }

void CLIConnectionWithExceptions::rollback() { Check::checkResult(connection_->rollback()); }

// The object answers this value directly, without a result record, so there is nothing to pass to
// checkResult.
bool CLIConnectionWithExceptions::isRestrictedDb2Server() {
  return connection_->isRestrictedDb2Server();
}

std::string CLIConnectionWithExceptions::getFirstVersionText() {
  std::string text;
  Check::checkResult(connection_->getFirstVersionText(text));
  return text;
}

std::string CLIConnectionWithExceptions::getSecondVersionText() {
  std::string text;
  Check::checkResult(connection_->getSecondVersionText(text));
  return text;
}

int32_t CLIConnectionWithExceptions::getCodePage() {
  // Stays -1 when the wrapper sets no code page, which keeps that case apart from a code page
  // numbered 0.
  int32_t codePage = -1;
  Check::checkResult(connection_->getCodePage(codePage));
  return codePage;
}

std::string CLIConnectionWithExceptions::getWrapperDbmsName() {
  std::string name;
  Check::checkResult(connection_->getWrapperDbmsName(name));
  return name;
}

std::string CLIConnectionWithExceptions::getUserName() {
  std::string name;
  Check::checkResult(connection_->getUserName(name));
  return name;
}

std::string CLIConnectionWithExceptions::getCatalogName() {
  std::string name;
  Check::checkResult(connection_->getCatalogName(name));
  return name;
}

CLIStatementWithExceptions* CLIConnectionWithExceptions::createStatement(bool ownsConnection,
                                                                         bool forReading) {
  CLIStatementObject* statement = connection_->createStatementObject();
  // Initialising comes before the optional preparation for reading. Neither call answers a record,
  // so neither can report a failure through checkResult.
  statement->initializeStatement();
  if (forReading) statement->prepareForReading();
  return new CLIStatementWithExceptions(ownsConnection, this, statement);
}

// The counterpart of createStatementObject in createStatement: the object goes back to
// connection_, which made it, and is not deleted here.
void CLIConnectionWithExceptions::releaseStatementObject(CLIStatementObject* statement) {
  connection_->releaseStatementObject(statement);
}
