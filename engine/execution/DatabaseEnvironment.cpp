// The invocation's database environment; see DatabaseEnvironment.h.
#include "engine/execution/DatabaseEnvironment.h"

#include <memory>

#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/TimeStamp.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/TimeTraceWriterAdapter.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhtrace.h"
#include "engine/execution/RunContext.h"
#include "engine/tasks/vhrundate.h"

namespace {

// Keeps one database environment in the run context and opens connections through it.
// vhdbenvironment_create has to run first, because vhdbenvironment_connect works on the record it
// makes. The adapter and the driver manager are put off until the first connect, so a run without
// database access never builds them. Each connection that succeeds joins the environment's list,
// and vhdbenvironment_destroy takes everything down, users before what they use.
constexpr int32_t kConnectionsCapacity = 4;
constexpr int32_t kConnectionsGrowth = 4;

// The adapters the first connection needs: the environment the database layer reads (its timed
// events, the run's date and time, the Unicode services, the trace) and the driver manager.
void makeAdapters(DatabaseEnvironment* environment) {
  auto* adapter = new HalvornEngineExecutionEnvironmentAdapter();
  auto* reporter = new TimeTraceReporter();
  reporter->setWriter(new TimeTraceWriterAdapter());
  if (vhswitch_timetrace_dbio() != 0) reporter->enable(1);
  adapter->setTimeTraceReporter(reporter);
  const RunDate* date = vh_get_run_date();
  // The month is raised by one for newTimeStamp, so a stored 0 is passed as 1 and a stored 11 as
  // 12.
  std::unique_ptr<TimeStamp> stamp(newTimeStamp(date->year, date->month + 1, date->day,
                                                date->hour, date->minute, date->second));
  adapter->setCurrentDateTime(*stamp);
  adapter->setICUUtility(static_cast<ICUUtility*>(vhctx()->icuUtility));
  adapter->setTraceLogger(vhtrace_get_logger());
  environment->executionAdapter = adapter;
  environment->driverManager = halvornengine_create_driver_manager(adapter);
}

}  // namespace

DatabaseEnvironment* vhdbenvironment_get() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->databaseEnvironment : nullptr;
}

void vhdbenvironment_create() {
  RunContext* run = vhctx()->runContext;
  auto* environment = new DatabaseEnvironment{};
  environment->connections = new PointerArray(kConnectionsCapacity, kConnectionsGrowth);
  run->databaseEnvironment = environment;
}

bool vhdbenvironment_connect(const HalvornEngineDatabaseDriverParams& driverParams,
                             const HalvornEngineDatabaseConnectionParams& connectionParams,
                             HalvornEngineDatabaseConnection** connection,
                             ExceptionNotifier* reporter) {
  *connection = nullptr;
  DatabaseEnvironment* environment = vhdbenvironment_get();
  // A null driver manager marks the first attempt. A connect that fails later leaves the manager
  // in place, so the next call reuses it.
  if (environment->driverManager == nullptr) makeAdapters(environment);
  HalvornEngineDatabaseDriver* found = nullptr;
  if (!environment->driverManager->getDatabaseDriver(&driverParams, &found, &connectionParams,
                                                     reporter) ||
      found == nullptr) {
    return false;
  }
  // The driver serves only to make the connection: it is deleted on every return from here on,
  // while a successful connection lives on.
  std::unique_ptr<HalvornEngineDatabaseDriver> driver(found);
  HalvornEngineDatabaseConnection* madeConnection = nullptr;
  if (!driver->getDatabaseConnection(&madeConnection, reporter)) return false;
  std::unique_ptr<HalvornEngineDatabaseConnection> made(madeConnection);
  // The unique_ptr still owns the connection here, so a failed connect deletes it and the list
  // receives only connected ones.
  if (made == nullptr || !made->connect(&connectionParams, reporter)) return false;
  environment->connections->append(made.get());
  *connection = made.release();
  return true;
}

void vhdbenvironment_destroy() {
  RunContext* run = vhctx()->runContext;
  DatabaseEnvironment* environment = run != nullptr ? run->databaseEnvironment : nullptr;
  if (environment == nullptr) return;
  // Connections are appended only after a driver manager exists, so without one the list is empty.
  // They are deleted before the manager they came through.
  if (environment->driverManager != nullptr) {
    for (int32_t i = environment->connections->count() - 1; i >= 0; --i)
      delete static_cast<HalvornEngineDatabaseConnection*>(environment->connections->at(i));
    environment->connections->clear();
    delete environment->driverManager;
  }
  // The driver manager was created with this adapter, so the adapter has to outlive it.
  delete environment->executionAdapter;
  delete environment->connections;
  delete environment;
  // Once this is null, vhdbenvironment_get answers null and a second destroy returns early.
  run->databaseEnvironment = nullptr;
}
