// Oracle CREATE TABLE and the two catalogue listings (the schemas a connection sees, and the
// tables, views or synonyms of one schema). Each runs on a connection of its own that it owns.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/Oracle/Oci8SimpleSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"

class Oci8CreateTableSqlStatement : public Oci8SimpleSqlStatement, public CreateTableSqlStatement {
 public:
  // Owns the connection; a null one is an assertion failure.
  explicit Oci8CreateTableSqlStatement(DatabaseConnection* connection)
      : Oci8SimpleSqlStatement(connection, true) {}

 protected:
  void doExecute(MessageWriterInterface& writer) override {
    Oci8SimpleSqlStatement::doExecute(writer);
  }
};

class Oci8SchemaListSqlStatement : public Oci8SqlStatement, public SchemaListSqlStatement {
 public:
  // "select username from all_users"; owns the connection.
  explicit Oci8SchemaListSqlStatement(DatabaseConnection* connection);
};

class Oci8TableListForSchemaAndTableTypeSqlStatement
    : public Oci8SqlStatement, public TableListForSchemaAndTableTypeSqlStatement {
 public:
  // Table types 1 TABLE, 2 VIEW, 3 SYNONYM; any other is an internal error. Owns the
  // connection. Dropped tables in the recycle bin are never listed.
  Oci8TableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                 const std::string& schema, int32_t tableType);
  // The catalogue text for the schema and the type's text.
  static std::string buildText(const std::string& schema, const char* typeText);
};
