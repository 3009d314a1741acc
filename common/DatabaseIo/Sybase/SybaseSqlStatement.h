// The Sybase branch of the statement classes: SybaseSqlStatement (the client command handle and
// the wrapper object of the connection), SybaseSimpleSqlStatement (one SQL text that returns no
// rows: "use", "commit transaction", "set chained ..."), the schema and table lists, and the
// create-table statement.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/SimpleSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"

class SybaseDatabaseConnection;
class SybaseServiceWrapper;

class SybaseSqlStatement : public virtual SqlStatement {
 public:
  SybaseSqlStatement() = default;
  // Drops the command when one is held and the statement was executed.
  ~SybaseSqlStatement() override;

  SybaseDatabaseConnection* getSybaseConnection() const;
  SybaseServiceWrapper* getServiceWrapper() const;
  // Diagnostics over the statement's connection.
  SybaseDiagnostics makeDiagnostics() const;
  void* getCommand() const { return m_command; }

 protected:
  // Sets the connection (a null one is an internal error) and keeps its wrapper.
  void attach(DatabaseConnection* connection, bool owns);
  // Drops the held command, if any.
  void releaseCommand();

  void* m_command = nullptr;                  // the client's
  SybaseServiceWrapper* m_wrapper = nullptr;  // the connection's
};

class SybaseSimpleSqlStatement : public virtual SybaseSqlStatement,
                                 public virtual SimpleSqlStatement {
 public:
  SybaseSimpleSqlStatement(DatabaseConnection* connection, bool ownsConnection);

 protected:
  SybaseSimpleSqlStatement() = default;
  // Sends the text as a language command; a failed command throws 2163 with the server's
  // message, a text that returns rows throws 2163 naming it.
  void doExecute(MessageWriterInterface& writer) override;
};

class SybaseCreateTableSqlStatement : public SybaseSimpleSqlStatement,
                                      public CreateTableSqlStatement {
 public:
  // Owns the connection.
  explicit SybaseCreateTableSqlStatement(DatabaseConnection* connection);

 protected:
  void doExecute(MessageWriterInterface& writer) override {
    SybaseSimpleSqlStatement::doExecute(writer);
  }
};

class SybaseSchemaListSqlStatement : public SybaseSqlStatement, public SchemaListSqlStatement {
 public:
  // Owns the connection; IQ lists sysuserlist's users, ASE the users of sysusers.
  explicit SybaseSchemaListSqlStatement(DatabaseConnection* connection);

 protected:
  void doExecute(MessageWriterInterface& writer) override;
};

class SybaseTableListForSchemaAndTableTypeSqlStatement
    : public SybaseSqlStatement,
      public TableListForSchemaAndTableTypeSqlStatement {
 public:
  // Owns the connection; table type 1 tables, 2 views, 3 nothing; others are internal errors.
  SybaseTableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                   const std::string& schema, int32_t tableType);
  // The query of the schema and type.
  static std::string buildQuery(const std::string& schema, int32_t tableType);

 protected:
  void doExecute(MessageWriterInterface& writer) override;

 private:
  std::string query_;
};
