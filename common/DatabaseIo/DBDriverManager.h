// Holds one driver per driver kind, made on first use together with the loading of its
// libraries, and chooses among the three ODBC driver managers by the data source to be used.
//
// Driver kinds: 0 Oracle, 1 Sybase, 2 ODBC through the maker's driver manager with 4-byte
// lengths, 3 the same with 8-byte lengths, 4 ODBC through the system's "libodbc.so", 5 DB2 CLI,
// 6 Teradata, 7 SAP. The manager is used by one thread at a time; it owns its drivers and
// loaders, and what the loaders loaded stays in the process.
#pragma once

#include <cstdint>
#include <string>

#include "common/DatabaseIo/HalvornEngineExecutionEnvironment.h"

class DatabaseDriver;
class DBLibraryLoader;

class DBDriverManager {
 public:
  static constexpr int32_t kDriverKinds = 8;

  DBDriverManager();
  DBDriverManager(const DBDriverManager&) = delete;
  DBDriverManager& operator=(const DBDriverManager&) = delete;
  // Deletes the drivers from kind 7 down to 0, then the loaders.
  virtual ~DBDriverManager();

  // The driver of the kind (kind 2 re-chosen by the data source), made and loaded on first use;
  // the manager keeps it. Throws ExceptionWithStatus when the libraries cannot be loaded; the
  // kind then stays without a driver and a later call tries again. A kind outside 0-7 stops
  // with an internal error.
  DatabaseDriver* getDriver(int32_t kind, HalvornEngineExecutionEnvironment* environment,
                            const std::string& dataSource);
  // Kind 2 becomes 4 when the data source refuses the maker's driver manager, 3 when it uses
  // 8-byte lengths, else stays 2 (also when the kind-3 probe cannot be loaded or the data
  // source's settings are invalid). Other kinds are answered unchanged.
  int32_t chooseOdbcDriverKind(int32_t kind, const std::string& dataSource);
  // Loads the driver's libraries and hands it the wrapper's entry points; the caller owns the
  // loader. On an exception nothing is kept.
  DBLibraryLoader* loadDriverLibraries(DatabaseDriver* driver);

 protected:
  // A new driver of the kind, not loaded: the DBMS layers' driver classes (an ODBC kind's is an
  // OdbcDatabaseDriver of that kind).
  virtual DatabaseDriver* createDriver(int32_t kind, HalvornEngineExecutionEnvironment* environment);

 private:
  DBLibraryLoader* loaders_[kDriverKinds];  // owned
  DatabaseDriver* drivers_[kDriverKinds];   // owned
};
