// The schemas of an ODBC data source, listed by the driver (none when it has no schemas).
#pragma once

#include "common/DatabaseIo/ODBC/OdbcSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"

class OdbcSchemaListSqlStatement : public OdbcSqlStatement, public SchemaListSqlStatement {
 public:
  // Owns the connection.
  explicit OdbcSchemaListSqlStatement(DatabaseConnection* connection)
      : SchemaListSqlStatement(connection) {}

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};
