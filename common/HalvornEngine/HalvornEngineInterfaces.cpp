// The factories of the database layer's controller and driver manager.
#include "common/HalvornEngine/HalvornEngineInterfaces.h"

#include <atomic>

#include "common/StageController/HalvornEngineStageController.h"

namespace {
// Holds the process-wide choice of who makes the controller and the driver manager: each create
// function calls the factory registered in its slot, or builds the layer's own class when the slot
// is null. Registering affects later creations only; objects already made stay as they are.
std::atomic<HalvornEngineControllerFactory> g_controllerFactory{nullptr};
std::atomic<HalvornEngineDriverManagerFactory> g_driverManagerFactory{nullptr};
}  // namespace

HalvornEngineExecutionController* halvornengine_create_execution_controller(
    HalvornEngineExecutionEnvironment* environment, MessageWriterInterface* writer) {
  // Loaded once into a local, so the null test and the call see the same pointer even if another
  // thread registers a factory in between.
  HalvornEngineControllerFactory factory = g_controllerFactory.load();
  if (factory != nullptr) return factory(environment, writer);
  return new HalvornEngineStageController(environment, writer);
}

void halvornengine_set_controller_factory(HalvornEngineControllerFactory factory) {
  g_controllerFactory.store(factory);
}

HalvornEngineDatabaseDriverManager* halvornengine_create_driver_manager(
    HalvornEngineExecutionEnvironment* environment) {
  HalvornEngineDriverManagerFactory factory = g_driverManagerFactory.load();
  if (factory != nullptr) return factory(environment);
  return new HalvornEngineDatabaseDriverManagerAdapter(environment);
}

void halvornengine_set_driver_manager_factory(HalvornEngineDriverManagerFactory factory) {
  g_driverManagerFactory.store(factory);
}
