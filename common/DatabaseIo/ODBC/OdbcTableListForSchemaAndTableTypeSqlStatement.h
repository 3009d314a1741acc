// The tables (1), views (2) or both (3) of one schema of an ODBC data source, listed by the
// driver.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/ODBC/OdbcSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"

class OdbcTableListForSchemaAndTableTypeSqlStatement
    : public OdbcSqlStatement, public TableListForSchemaAndTableTypeSqlStatement {
 public:
  // Owns the connection; a table type of 0 is an internal error.
  OdbcTableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                 const std::string& schema, int32_t tableType);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};
