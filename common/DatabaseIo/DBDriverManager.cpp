// The driver table of the database layer and the choice of the ODBC driver manager.
#include "common/DatabaseIo/DBDriverManager.h"

#include <memory>

#include "common/DatabaseIo/DBLibraryLoader.h"
#include "common/DatabaseIo/DatabaseDriver.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseDriver.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseDriver.h"
#include "common/DatabaseIo/SAP/SapSystemDriver.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseDriver.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Creates database drivers on demand and keeps them in a table indexed by driver kind, with a
// parallel table for the loaders of their libraries. A request first settles the ODBC kind, then
// looks in the table, and only then creates a driver, loads its libraries and gives it the
// wrapper's entry points. Both table slots are filled after loading has succeeded, so a failure
// leaves no half-made entry.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/DBDriverManager";
}

DBDriverManager::DBDriverManager() {
  for (int32_t kind = 0; kind < kDriverKinds; ++kind) {
    loaders_[kind] = nullptr;
    drivers_[kind] = nullptr;
  }
}

DBDriverManager::~DBDriverManager() {
  // Drivers go before the loaders that supplied their entry points.
  for (int32_t kind = kDriverKinds - 1; kind >= 0; --kind) delete drivers_[kind];
  for (int32_t kind = kDriverKinds - 1; kind >= 0; --kind) delete loaders_[kind];
}

DatabaseDriver* DBDriverManager::createDriver(int32_t kind,
                                              HalvornEngineExecutionEnvironment* environment) {
  if (kind == 0) return new Oci8DatabaseDriver();
  if (kind == 1) return new SybaseDatabaseDriver();
  if (kind >= 2 && kind <= 5) return new OdbcDatabaseDriver(kind);
  if (kind == 6) return new TeradataDatabaseDriver();
  // Only kind 7 uses the environment, which is why the ODBC probe can pass null.
  if (kind == 7) return new SapSystemDriver(environment);
  reportInternalError(kSource, 40);
}

DatabaseDriver* DBDriverManager::getDriver(int32_t kind,
                                           HalvornEngineExecutionEnvironment* environment,
                                           const std::string& dataSource) {
  if (kind < 0 || kind >= kDriverKinds) reportInternalError(kSource, 139);
  // This runs before the table lookup, so kind 2 is probed on every call and two data sources may
  // lead to different drivers.
  kind = chooseOdbcDriverKind(kind, dataSource);
  if (drivers_[kind] != nullptr) return drivers_[kind];
  std::unique_ptr<DatabaseDriver> driver(createDriver(kind, environment));
  DBLibraryLoader* loader = loadDriverLibraries(driver.get());
  delete loaders_[kind];
  loaders_[kind] = loader;
  // Ownership moves to the table only here; if loading throws, the unique_ptr frees the driver.
  drivers_[kind] = driver.release();
  return drivers_[kind];
}

int32_t DBDriverManager::chooseOdbcDriverKind(int32_t kind, const std::string& dataSource) {
  if (kind != 2) return kind;
  try {
    std::unique_ptr<DatabaseDriver> driver(createDriver(3, nullptr));
    auto* probe = dynamic_cast<OdbcDatabaseDriver*>(driver.get());
    if (probe == nullptr) reportInternalError(kSource, 180);
    std::unique_ptr<DBLibraryLoader> loader(loadDriverLibraries(probe));
    // The system driver manager is tested first and wins: a data source that needs both it and
    // 8-byte lengths gives 4, not 3.
    if (probe->requiresSystemDriverManager(dataSource)) return 4;
    return probe->requiresLongSqlLen(dataSource) ? 3 : 2;
  } catch (const AbstractExceptionWithStatus&) {
    return 2;
  }
}

DBLibraryLoader* DBDriverManager::loadDriverLibraries(DatabaseDriver* driver) {
  std::unique_ptr<DBLibraryLoader> loader(
      new DBLibraryLoader(driver->createDatabaseDriverInformation()));
  // Loading must come first, because the entry points are looked up in the wrapper library it
  // loads.
  loader->load();
  ServiceWrapperDeleteEntryPoint deleteEntry = nullptr;
  ServiceWrapperGetEntryPoint getEntry = loader->getEntryPoints(deleteEntry);
  driver->setServiceWrapper(getEntry, deleteEntry);
  return loader.release();
}
