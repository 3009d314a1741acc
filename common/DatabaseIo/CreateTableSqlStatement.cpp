// The CREATE TABLE text.
#include "common/DatabaseIo/CreateTableSqlStatement.h"

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/Generic/Utilities/InternalError.h"

// Composes a CREATE TABLE text in one pass over the column list and stores it as the statement's
// SQL text; building is a separate const step, so the text can also be had without changing the
// statement.
void CreateTableSqlStatement::setTableAndColumns(const std::string& tableName,
                                                 const ColumnList& columns) {
  setSqlText(buildCreateTableText(tableName, columns));
}

std::string CreateTableSqlStatement::buildCreateTableText(const std::string& tableName,
                                                          const ColumnList& columns) const {
  std::string text = "CREATE TABLE " + quoteQualifiedName(tableName) + " (";
  for (int32_t n = 1; n <= columns.getColumnCount(); ++n) {
    if (n > 1) text += ", ";
    const ColumnInformation& column = columns.getColumnInformation(n);
    // The type comes from the column's format; every column the caller builds has one.
    if (column.getColumnFormat() == nullptr) {
      reportInternalError("HalvornEngine/implementation/DatabaseIo/CreateTableSqlStatement", 60);
    }
    text += quoteIdentifier(column.getName()) + " ";
    text += column.getColumnFormat()->getColumnTypeText() + " ";
    // Each piece ends in a blank: nullable A and non-null B, both INTEGER, in table T give,
    // quoting aside, CREATE TABLE T (A INTEGER , B INTEGER NOT NULL ).
    if (!column.isNullable()) text += "NOT NULL ";
  }
  text += ")";
  return text;
}
