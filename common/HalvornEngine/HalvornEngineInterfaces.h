// The database layer as the engine sees it: the engine-facing controller of a stage graph, the
// process and buffer interfaces the engine's in-process invocation implements, the driver
// manager, drivers and connections, the database inputs and outputs, the parameter interfaces
// the engine's task objects implement, the description adapters, the run's environment, the
// message writers and status messages; and the two factories through which the engine makes
// the layer's controller and driver manager.
#pragma once

#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDriverAdapters.h"
#include "common/HalvornEngine/HalvornEngineDatabaseIOAdapters.h"
#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"
#include "common/HalvornEngine/HalvornEngineMessageWriter.h"
#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "common/HalvornEngine/HalvornEngineProcess.h"
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"

class MessageWriterInterface;

// A new HalvornEngineStageController (owned by the caller) of one planned run over its
// environment and message writer, neither owned.
HalvornEngineExecutionController* halvornengine_create_execution_controller(
    HalvornEngineExecutionEnvironment* environment, MessageWriterInterface* writer);
// A new HalvornEngineDatabaseDriverManagerAdapter (owned by the caller) over the environment.
HalvornEngineDatabaseDriverManager* halvornengine_create_driver_manager(
    HalvornEngineExecutionEnvironment* environment);

// Stand-ins of the engine's tests: a registered factory is used in place of the layer's own
// (null restores it).
using HalvornEngineControllerFactory = HalvornEngineExecutionController* (*)(
    HalvornEngineExecutionEnvironment* environment, MessageWriterInterface* writer);
void halvornengine_set_controller_factory(HalvornEngineControllerFactory factory);
using HalvornEngineDriverManagerFactory =
    HalvornEngineDatabaseDriverManager* (*)(HalvornEngineExecutionEnvironment* environment);
void halvornengine_set_driver_manager_factory(HalvornEngineDriverManagerFactory factory);
