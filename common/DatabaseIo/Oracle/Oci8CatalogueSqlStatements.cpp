// The Oracle catalogue texts.
#include "common/DatabaseIo/Oracle/Oci8CatalogueSqlStatements.h"

#include "common/DatabaseIo/Oracle/OracleTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
const char kSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/Oci8TableListForSchemaAndTableTypeSqlStatement";
}

Oci8SchemaListSqlStatement::Oci8SchemaListSqlStatement(DatabaseConnection* connection)
    : SchemaListSqlStatement(connection) {
  m_candidateSqlTexts.emplace_back("select username from all_users");
}

Oci8TableListForSchemaAndTableTypeSqlStatement::Oci8TableListForSchemaAndTableTypeSqlStatement(
    DatabaseConnection* connection, const std::string& schema, int32_t tableType)
    : TableListForSchemaAndTableTypeSqlStatement(connection, schema, tableType) {
  static const char* const kTypes[] = {"TABLE", "VIEW", "SYNONYM"};
  // Has to come before the array access below: type 1 reads kTypes[0] and type 3 kTypes[2], so 0
  // or 4 would read outside the array.
  if (tableType < 1 || tableType > 3) reportInternalError(kSource, 52);
  m_candidateSqlTexts.push_back(buildText(schema, kTypes[tableType - 1]));
}

// In LIKE each underscore stands for exactly one character, so the pattern covers names of 4 + 22
// + 4 = 30 characters and leaves other names starting with BIN$ in the list. The schema passes
// through literal() as it comes from the caller; typeText goes in as it is and must contain no
// quote.
std::string Oci8TableListForSchemaAndTableTypeSqlStatement::buildText(const std::string& schema,
                                                                      const char* typeText) {
  // 22 underscores: the names dropped tables carry in the recycle bin.
  return "select table_name from all_catalog where table_name not like "
         "'BIN$______________________==$0' AND table_type='" +
         std::string(typeText) + "' AND owner='" + OracleTableOrganization::literal(schema) + "'";
}
