// The invocation's database environment: the database layer's driver manager and the
// connections made through it, kept until the invocation ends.
#pragma once

#include <cstdint>

#include "engine/execution/PointerArray.h"

class ExceptionNotifier;
class HalvornEngineDatabaseConnection;
class HalvornEngineDatabaseConnectionParams;
class HalvornEngineDatabaseDriverManager;
class HalvornEngineDatabaseDriverParams;
class HalvornEngineExecutionEnvironmentAdapter;

struct DatabaseEnvironment {
  HalvornEngineDatabaseDriverManager* driverManager;  // none until the first connection
  PointerArray* connections;                                 // owned connections, in order made
  HalvornEngineExecutionEnvironmentAdapter* executionAdapter;  // none until the first connection
};

// Makes the empty environment of the current invocation.
void vhdbenvironment_create();
// Connects to a database of the driver parameters' DBMS with the connection parameters; true
// when the connection was made, connected and kept (it stays the environment's). On false the
// failure went to the reporter and *connection is null. The first connection makes the driver
// manager and its environment.
bool vhdbenvironment_connect(const HalvornEngineDatabaseDriverParams& driverParams,
                             const HalvornEngineDatabaseConnectionParams& connectionParams,
                             HalvornEngineDatabaseConnection** connection,
                             ExceptionNotifier* reporter);
// Deletes the connections, last first, the driver manager, its environment and the record.
void vhdbenvironment_destroy();
// The current invocation's environment, or none.
DatabaseEnvironment* vhdbenvironment_get();
