// The wrapper statements of ODBC and DB2 statements.
#include "common/DatabaseIo/ODBC/OdbcSqlStatement.h"

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Keeps one owned wrapper statement for the derived statements and creates new ones on the shared
// logon or on a separate one.
const char kOdbcSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcSqlStatement";
}

OdbcSqlStatement::~OdbcSqlStatement() { delete statement_; }

OdbcDatabaseConnection* OdbcSqlStatement::getOdbcConnection() const {
  // A missing connection or one of another kind ends here, so callers use the result without a
  // null check.
  auto* connection = dynamic_cast<OdbcDatabaseConnection*>(getConnection());
  if (connection == nullptr) reportInternalError(kOdbcSqlStatementSource, 40);
  return connection;
}

CLIStatementWithExceptions* OdbcSqlStatement::createCliStatement() {
  return getOdbcConnection()->getLogon()->createStatement(false, false);
}

CLIStatementWithExceptions* OdbcSqlStatement::createCliReadingStatement() {
  return getOdbcConnection()->getLogon()->createStatement(false, true);
}

CLIStatementWithExceptions* OdbcSqlStatement::createCliStatementOnOwnLogon() {
  CLIConnectionWithExceptions* logon = getOdbcConnection()->openCliConnection();
  // The first argument hands the new logon to the statement, so the caller has only the statement
  // to delete.
  return logon->createStatement(true, false);
}

OdbcDatabaseConnection* OdbcSqlStatement::createFurtherConnection() {
  return static_cast<OdbcDatabaseConnection*>(getOdbcConnection()->createConnection());
}

void OdbcSqlStatement::setStatement(CLIStatementWithExceptions* statement) {
  // Without this test, installing the held statement again would delete it and keep its dead
  // address.
  if (statement == statement_) return;
  delete statement_;
  statement_ = statement;
}
