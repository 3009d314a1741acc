// Listing the tables of one schema of an ODBC data source.
#include "common/DatabaseIo/ODBC/OdbcTableListForSchemaAndTableTypeSqlStatement.h"

#include "common/DatabaseIo/ODBC/CLIConnectionWithExceptions.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Checks the requested table type on construction and, on each execution, has a fresh statement
// list the matching names of one schema into an emptied list.
const char kOdbcTableListForSchemaAndTableTypeSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcTableListForSchemaAndTableTypeSqlStatement";
}

OdbcTableListForSchemaAndTableTypeSqlStatement::OdbcTableListForSchemaAndTableTypeSqlStatement(
    DatabaseConnection* connection, const std::string& schema, int32_t tableType)
    : TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType) {
  // The type combines 1 for tables and 2 for views, so 0 would ask for neither.
  if (tableType == 0)
    reportInternalError(kOdbcTableListForSchemaAndTableTypeSqlStatementSource, 44);
}

void OdbcTableListForSchemaAndTableTypeSqlStatement::doExecute(MessageWriterInterface& writer) {
  setStatement(createCliStatement());
  // Emptied first so that names from an earlier execution do not remain beside the new ones.
  m_names.clear();
  const std::string schema = m_schemaName;
  getStatement()->listTables(schema, m_tableType, m_names,
                             getOdbcConnection()->getLogon()->supportsSchemas());
}
