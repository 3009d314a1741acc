// Listing the schemas of an ODBC data source.
#include "common/DatabaseIo/ODBC/OdbcSchemaListSqlStatement.h"

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"

// Installs a fresh statement, which releases the former one, and empties the names before the
// driver lists them, so a repeated execution starts from nothing.
void OdbcSchemaListSqlStatement::doExecute(MessageWriterInterface& writer) {
  setStatement(createCliStatement());
  m_names.clear();
  getStatement()->listSchemas(m_names, getOdbcConnection()->getLogon()->supportsSchemas());
}
