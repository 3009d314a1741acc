// Lists the tables of one schema that have one table type (1 tables, 2 views; a DBMS may take
// more). A DBMS subclass puts its candidate SQL texts into the list in its constructor; execute
// runs them as the schema list does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/SqlStatement.h"

class TableListForSchemaAndTableTypeSqlStatement : public virtual SqlStatement {
 public:
  // The statement runs on the connection (a null one is an internal error).
  TableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                             const std::string& schemaName, int32_t tableType);
  ~TableListForSchemaAndTableTypeSqlStatement() override = default;
  // Appends the names found after what names holds.
  void getTableNames(std::vector<std::string>& names) const;

 protected:
  void doExecute(MessageWriterInterface& writer) override;

  std::vector<std::string> m_names;
  std::string m_schemaName;
  int32_t m_tableType;
  std::vector<std::string> m_candidateSqlTexts;
};
