// CREATE TABLE on an ODBC data source: the text the base composes from the column list, run
// once on the statement's own connection.
#pragma once

#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/ODBC/OdbcSqlStatement.h"

class OdbcCreateTableSqlStatement : public OdbcSqlStatement, public CreateTableSqlStatement {
 public:
  // Owns the connection.
  explicit OdbcCreateTableSqlStatement(DatabaseConnection* connection) {
    setConnection(connection, true);
  }

 protected:
  // Prepares and executes the text on a new wrapper statement.
  void doExecute(MessageWriterInterface& writer) override;
};
