// The table list statement.
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"

#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Hands the candidate SQL texts to the shared catalogue reader and keeps the names in the
// statement, so a caller executes first and then collects them with getTableNames.
const char kTableListForSchemaAndTableTypeSqlStatementSource[] =
    "HalvornEngine/implementation/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement";
}  // namespace

TableListForSchemaAndTableTypeSqlStatement::TableListForSchemaAndTableTypeSqlStatement(
    DatabaseConnection* connection, const std::string& schemaName, int32_t tableType)
    : m_schemaName(schemaName), m_tableType(tableType) {
  if (connection == nullptr)
    reportInternalError(kTableListForSchemaAndTableTypeSqlStatementSource, 61);
  // SqlStatement is a virtual base, constructed by the most derived class, so the connection is
  // set in this body, where it takes effect whatever subclass is built.
  setConnection(connection, true);
}

void TableListForSchemaAndTableTypeSqlStatement::getTableNames(
    std::vector<std::string>& names) const {
  names.insert(names.end(), m_names.begin(), m_names.end());
}

void TableListForSchemaAndTableTypeSqlStatement::doExecute(MessageWriterInterface& writer) {
  readCatalogueNames(getConnection(), m_candidateSqlTexts, m_names, writer,
                     kTableListForSchemaAndTableTypeSqlStatementSource, 114, 120);
}
