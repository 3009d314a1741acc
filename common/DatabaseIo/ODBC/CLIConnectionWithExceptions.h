// One connection object of an ODBC or DB2 wrapper with its operations checked: each forwards to
// the object, passes the result record to CLIErrorReporterWithExceptions::checkResult (a
// failure throws) and answers the out value. Destroying it gives the connection object back to
// the environment, which it refers to without owning.
#pragma once

#include <string>

#include "common/DatabaseIo/ODBC/CLIObjects.h"

class CLIEnvironmentWithExceptions;
class CLIStatementWithExceptions;

class CLIConnectionWithExceptions {
 public:
  CLIConnectionWithExceptions(CLIEnvironmentWithExceptions* environment,
                              CLIConnectionObject* connection);
  CLIConnectionWithExceptions(const CLIConnectionWithExceptions&) = delete;
  CLIConnectionWithExceptions& operator=(const CLIConnectionWithExceptions&) = delete;
  ~CLIConnectionWithExceptions();

  void allocate();
  void connect(const std::string& dataSource, const std::string& user,
               const std::string& password);
  bool isDriverVersionSupported();
  std::string getIdentifierQuote();
  std::string getDbmsProductName();
  bool supportsRowStatus();
  bool supportsSchemas();
  bool supportsParameterArrays();
  void setAutoCommitOff();
  void setAutoCommitOn();
  bool getCapabilityFlagA();
  bool getCapabilityFlagB();
  bool getCapabilityFlagC();
  void commit();
  void rollback();
  bool isRestrictedDb2Server();
  std::string getFirstVersionText();
  std::string getSecondVersionText();
  // The DBMS code page; -1 when the DBMS names none.
  int32_t getCodePage();
  std::string getWrapperDbmsName();
  std::string getUserName();
  std::string getCatalogName();
  // A new statement over a new statement object: initialised, and prepared for reading when
  // forReading; with ownsConnection the statement deletes this connection with itself.
  CLIStatementWithExceptions* createStatement(bool ownsConnection, bool forReading);
  void releaseStatementObject(CLIStatementObject* statement);

 private:
  CLIEnvironmentWithExceptions* environment_;  // not owned
  CLIConnectionObject* connection_;            // owned; given back through the environment
};
