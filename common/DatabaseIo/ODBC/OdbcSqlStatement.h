// The common part of every ODBC and DB2 statement: the wrapper statement it currently holds and
// the ways of getting one (on the connection's logon, for reading, or on a logon of its own).
#pragma once

#include "common/DatabaseIo/SqlStatement.h"

class CLIStatementWithExceptions;
class OdbcDatabaseConnection;

class OdbcSqlStatement : public virtual SqlStatement {
 public:
  OdbcSqlStatement() = default;
  // Releases the held wrapper statement.
  ~OdbcSqlStatement() override;

  OdbcDatabaseConnection* getOdbcConnection() const;
  // A statement on the connection's logon, not for reading.
  CLIStatementWithExceptions* createCliStatement();
  // The same, prepared for reading a result.
  CLIStatementWithExceptions* createCliReadingStatement();
  // A statement on a new logon that it owns: destroying it closes the logon.
  CLIStatementWithExceptions* createCliStatementOnOwnLogon();
  // A further connection with a logon of its own, owned by the caller.
  OdbcDatabaseConnection* createFurtherConnection();
  // Installs a statement; the one held before is released.
  void setStatement(CLIStatementWithExceptions* statement);
  CLIStatementWithExceptions* getStatement() const { return statement_; }

 private:
  CLIStatementWithExceptions* statement_ = nullptr;  // owned
};
