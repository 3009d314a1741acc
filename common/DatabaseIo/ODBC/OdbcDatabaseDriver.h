// The driver of the ODBC and DB2 data sources, one per driver kind: 2 and 3 the maker's driver
// manager with 4- and 8-byte length values ("libodbcVH.so", "libodbcVHL.so"), 4 the system's
// "libodbc.so", 5 the DB2 call-level interface ("libdb2.so"). It owns the call-level environment
// of its wrapper library and, for DB2, the fast-load quota manager that its connections share;
// it lists data sources, makes connections, and answers the driver manager's two questions that
// choose among kinds 2, 3 and 4 for a data source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/ODBC/CLIObjects.h"

class CLIEnvironmentWithExceptions;
class DB2FastLoadQuotaManager;

class OdbcDatabaseDriver : public DatabaseDriver {
 public:
  explicit OdbcDatabaseDriver(int32_t kind) : kind_(kind) {}
  // Deletes the quota manager, then the environment (which hands the wrapper's object back).
  ~OdbcDatabaseDriver() override;

  int32_t getKind() const { return kind_; }
  // Wraps the wrapper's environment object, initialises it, and for kind 5 makes a new quota
  // manager; what was held before is destroyed first.
  void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                         ServiceWrapperDeleteEntryPoint deleteEntry) override;
  // A new, unconnected OdbcDatabaseConnection over the driver's environment.
  DatabaseConnection* createConnection() override;
  // The table of this driver's kind.
  DatabaseDriverInformation* createDatabaseDriverInformation() override;
  // Refills the driver's list with the data sources whose driver description contains the
  // filter ("*" takes all; "SQL Server" also takes "SQL Native Client") and answers it.
  const std::vector<std::string>& getDataSourceNames(const std::string& filter);
  using DatabaseDriver::getDataSourceNames;

  // True when the listed data source's "TLVODBCDRIVERMANAGER" is "NO", "FALSE" or "N" in any
  // case; false for an empty name or an unlisted source. A source without a driver section
  // throws 2939.
  bool requiresSystemDriverManager(const std::string& dataSource);
  // False for an empty name; true for an unlisted source; else true unless the source's
  // "TLVSQLLEN" is 4. A value that is not a decimal 4-8 throws 2938, a source without a driver
  // section 2939.
  bool requiresLongSqlLen(const std::string& dataSource);

  CLIEnvironmentWithExceptions* getEnvironment() const { return environment_; }
  DB2FastLoadQuotaManager* getQuotaManager() const { return quotaManager_; }

 protected:
  // Finds the data source by its exact name in the data-source list: false when it is not
  // listed; else true, with found telling whether its driver section has a non-empty value for
  // the key, and value that value.
  virtual bool findDataSourceKey(const std::string& dataSource, const std::string& key,
                                 bool& found, std::string& value);
  void fillDataSourceNames(std::vector<std::string>& names) override;

 private:
  // The entry of the data source in the environment's list; false when it is not listed.
  bool findDataSource(const std::string& dataSource, CLIDataSourceEntry& entry);

  int32_t kind_;
  std::string filter_ = "*";  // of the list being filled
  CLIEnvironmentWithExceptions* environment_ = nullptr;  // owned
  DB2FastLoadQuotaManager* quotaManager_ = nullptr;      // owned; kind 5 only
};
