// The run environment, the message serialiser and the controller factory of the stage graph.
#include "common/HalvornEngine/HalvornEngineInterfaces.h"

#include <atomic>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/ValueHandling/TimeStamp.h"

namespace {
std::atomic<HalvornEngineControllerFactory> g_controllerFactory{nullptr};
std::atomic<HalvornEngineDriverManagerFactory> g_driverManagerFactory{nullptr};
}  // namespace

HalvornEngineExecutionEnvironmentAdapter::~HalvornEngineExecutionEnvironmentAdapter() {
  delete dateTime_;
  delete scheduler_;
  delete timeTraceReporter_;
}

void HalvornEngineExecutionEnvironmentAdapter::setTimeTraceReporter(TimeTraceReporter* reporter) {
  if (timeTraceReporter_ != reporter) delete timeTraceReporter_;
  timeTraceReporter_ = reporter;
}

void HalvornEngineExecutionEnvironmentAdapter::setCurrentDateTime(const TimeStamp& stamp) {
  delete dateTime_;
  dateTime_ = static_cast<TimeStamp*>(stamp.clone());
}

void HalvornEngineExecutionEnvironmentAdapter::setIntegratedActivityScheduler(
    IntegratedActivityScheduler* scheduler) {
  if (scheduler_ != scheduler) delete scheduler_;
  scheduler_ = scheduler;
}

HalvornEngineExecutionController* halvornengine_create_execution_controller(
    HalvornEngineExecutionEnvironmentAdapter* environment, MessageWriterInterface* writer) {
  HalvornEngineControllerFactory factory = g_controllerFactory.load();
  return factory != nullptr ? factory(environment, writer) : nullptr;
}

void halvornengine_set_controller_factory(HalvornEngineControllerFactory factory) {
  g_controllerFactory.store(factory);
}

void SynchronizedMessageWriter::writeMessage(const StatusMessage& message) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (target_ != nullptr) target_->writeMessage(message);
}

HalvornEngineDatabaseDriverManagerAdapter* halvornengine_create_driver_manager(
    HalvornEngineExecutionEnvironmentAdapter* environment) {
  HalvornEngineDriverManagerFactory factory = g_driverManagerFactory.load();
  return factory != nullptr ? factory(environment)
                            : new HalvornEngineDatabaseDriverManagerAdapter(environment);
}

void halvornengine_set_driver_manager_factory(HalvornEngineDriverManagerFactory factory) {
  g_driverManagerFactory.store(factory);
}

bool HalvornEngineDatabaseDriverManagerAdapter::getDriver(int32_t, HalvornEngineDatabaseDriver**,
                                                          ExceptionNotifier*) {
  notbuilt_stop("not built: the database drivers");
}
