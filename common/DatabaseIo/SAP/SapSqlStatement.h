// The bases of the SAP statements: SapSqlStatement ties a statement to the SAP connection it
// owns and keeps its function object; SapIOSqlStatement makes the SAP bind field information
// and bind buffers. A SAP system has no schemas or tables to list: the two catalogue-list
// statements exist for the family's sake and their construction is an internal error.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/SchemaListSqlStatement.h"
#include "common/DatabaseIo/TableListForSchemaAndTableTypeSqlStatement.h"

class SapCLIStatementWithExceptions;
class SapSystemConnection;

class SapSqlStatement : public virtual SqlStatement {
 public:
  // Owns the connection (a null one is an internal error).
  explicit SapSqlStatement(DatabaseConnection* connection);
  // Deletes the function object; the base then deletes the connection (which logs off).
  ~SapSqlStatement() override;
  SapSystemConnection* getSapConnection() const;
  SapCLIStatementWithExceptions* getFunctionObject() const { return functionObject_; }

 protected:
  // Takes the function object.
  void setFunctionObject(SapCLIStatementWithExceptions* functionObject) {
    functionObject_ = functionObject;
  }

 private:
  SapCLIStatementWithExceptions* functionObject_ = nullptr;  // owned
};

class SapSchemaListSqlStatement : public virtual SapSqlStatement,
                                  public virtual SchemaListSqlStatement {
 public:
  // An internal error once the bases are made.
  explicit SapSchemaListSqlStatement(DatabaseConnection* connection);
};

class SapTableListForSchemaAndTableTypeSqlStatement
    : public virtual SapSqlStatement, public virtual TableListForSchemaAndTableTypeSqlStatement {
 public:
  // An internal error once the bases are made.
  SapTableListForSchemaAndTableTypeSqlStatement(DatabaseConnection* connection,
                                                const std::string& schema, int32_t tableType);
};

class SapIOSqlStatement : public virtual SapSqlStatement, public virtual IOSqlStatement {
 public:
  explicit SapIOSqlStatement(DatabaseConnection* connection)
      : SqlStatement(), SapSqlStatement(connection) {}
  BindFieldInformation* newBindFieldInformation() override;
  bool isBindingPending() override { return false; }
  void closeHandle() override {}
  // A SapBindBuffer allocated for the connection, the bind fields and the rows per buffer.
  BindBuffer* newBindBuffer() override;
};
