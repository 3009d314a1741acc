// A driver of one database kind: it receives the wrapper library's entry points once the
// libraries are loaded, makes connections and lists the data sources the DBMS knows. One exists
// per driver kind (DBDriverManager); the DBMS layers derive their drivers from it.
#pragma once

#include <string>
#include <vector>

class DatabaseConnection;
class DatabaseDriverInformation;

// The wrapper's factory entry point (answers the wrapper object) and its release entry point.
using ServiceWrapperGetEntryPoint = void* (*)();
using ServiceWrapperDeleteEntryPoint = void (*)(void*);

class DatabaseDriver {
 public:
  DatabaseDriver() { dataSourceNames_.reserve(20); }
  DatabaseDriver(const DatabaseDriver&) = delete;
  DatabaseDriver& operator=(const DatabaseDriver&) = delete;
  // The DBMS drivers release their wrapper object first (through the release entry point when
  // the table names one, else by deleting it).
  virtual ~DatabaseDriver() = default;

  // Calls the factory without arguments and keeps the wrapper object with the release entry
  // point (null when the wrapper has none).
  virtual void setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                 ServiceWrapperDeleteEntryPoint deleteEntry) = 0;
  // A new connection, not yet connected, owned by the caller.
  virtual DatabaseConnection* createConnection() = 0;
  // Empties the driver's list, fills it with the data-source names of the DBMS and answers it;
  // the driver keeps the list.
  virtual const std::vector<std::string>& getDataSourceNames() {
    dataSourceNames_.clear();
    fillDataSourceNames(dataSourceNames_);
    return dataSourceNames_;
  }
  // A new table of the driver's libraries, owned by the caller.
  virtual DatabaseDriverInformation* createDatabaseDriverInformation() = 0;

 protected:
  // Appends the names the DBMS knows (TNS aliases, ODBC data sources, ...).
  virtual void fillDataSourceNames(std::vector<std::string>& names) = 0;

 private:
  std::vector<std::string> dataSourceNames_;
};
