// The engine-side description of one database connection, made from a /DBCONNECTION (or
// /SAPCONNECTION) record: what the connection adapter needs to connect (names, user, password
// in scrambled form, authentication) and which DBMS driver to use. setUp connects the first time
// a connection record is used and keeps the outcome in the record, so every database source and
// target naming one connection shares one connection and one failure message.
//
// DBMS kinds of the task language, engine DBMS types and the names messages use:
//   1 "DB2" 0, 2 "ORACLE" 1, 3 "SYBASE" 2, 4 "TERADATA" 4, 5 "ODBC" 3, 6 "SAP" 5.
#pragma once

#include <cstdint>
#include <string>

#include "common/HalvornEngine/HalvornEngineParameters.h"

struct ConnectionSpec;
struct SapConnectionSpec;

// The name messages use for a DBMS kind of the task language; any other kind is an internal
// error.
const char* vhdatabase_dbms_name(int32_t dbmsKind);
// The engine DBMS type of a DBMS kind of the task language; any other kind is an internal error.
int32_t vhdatabase_engine_dbms_type(int32_t dbmsKind);
// The connection record of a /SAPCONNECTION (kind 6, its destination, alias, client and
// logon), made on first use and then shared by every source that names the connection.
ConnectionSpec* vhsapconnection_database_spec(SapConnectionSpec* sap);

class TDatabaseConnectionParams : public HalvornEngineDatabaseDriverParams,
                                  public HalvornEngineDatabaseConnectionParams {
 public:
  TDatabaseConnectionParams() = default;
  ~TDatabaseConnectionParams() override;
  TDatabaseConnectionParams(const TDatabaseConnectionParams&) = delete;
  TDatabaseConnectionParams& operator=(const TDatabaseConnectionParams&) = delete;

  // Copies the record and, when it was never tried, connects through the invocation's database
  // environment; true when the connection is established (now or earlier). A failure is
  // reported once, with message 2114 (2837 for SAP) before the database layer's cause; later
  // calls with the same record answer false silently.
  bool setUp(ConnectionSpec& spec);

  // The alias when there is one, else the data source name.
  std::string getConnectionName() const override;
  std::string getDataSourceName() const override { return dataSource_; }
  std::string getUserName() const override { return userName_; }
  // The password in the engine's scrambled form, never in clear.
  std::string getPassword() const override { return password_; }
  std::string getConnectionText() const override { return sapSystem_; }
  int32_t getAuthenticationKind() const override { return authenticationKind_; }
  int32_t getDbmsType() const override { return dbmsType_; }
  // The task-text positions of the connection statement's items are not kept yet: messages
  // about the connection carry no position of their own.
  ExceptionSubjectId* getDriverSubjectID() const override { return nullptr; }
  ExceptionSubjectId* getSubjectID() const override { return nullptr; }
  ExceptionSubjectId* getUserNameSubjectID() const override { return nullptr; }
  ExceptionSubjectId* getPasswordSubjectID() const override { return nullptr; }
  ExceptionSubjectId* getAuthenticationSubjectID() const override { return nullptr; }

 private:
  int32_t dbmsType_ = 0;           // engine DBMS type
  std::string dataSource_;
  std::string alias_;
  std::string sapSystem_;
  int32_t authenticationKind_ = 0;  // 0 undefined, 1 auto-detect, 2 DBMS, 3 operating system
  std::string userName_;
  std::string password_;           // scrambled
};
