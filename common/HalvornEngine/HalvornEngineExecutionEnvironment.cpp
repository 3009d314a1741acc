// The run environment the engine hands the database layer.
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/TimeTraceReporter.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/TimeStamp.h"

namespace {
// Keeps the objects one run shares and checks them when they are asked for. The constructor makes
// the time-trace reporter, while the date and time and the scheduler stay null until their setters
// run. The three getters here throw on a null pointer instead of returning it, so a caller that
// can do without a date or scheduler asks the matching has method first. What the getters return
// stays owned by the environment and is valid until it is replaced or the environment is
// destroyed.
const char kHalvornEngineExecutionEnvironmentSource[] =
    "HalvornEngine/HalvornEngineExecutionEnvironment.cpp";
}  // namespace

HalvornEngineExecutionEnvironmentAdapter::HalvornEngineExecutionEnvironmentAdapter()
    : m_timeTraceReporterPtr(new TimeTraceReporter()) {}

HalvornEngineExecutionEnvironmentAdapter::~HalvornEngineExecutionEnvironmentAdapter() {
  // The scheduler goes first, while the reporter and the time stamp still exist; deleting a
  // pointer that was never set does nothing.
  delete m_integratedActivitySchedulerPtr;
  delete m_timeTraceReporterPtr;
  delete m_timeStampPtr;
}

void HalvornEngineExecutionEnvironmentAdapter::setCurrentDateTime(const TimeStamp& timeStamp) {
  // The clone is made before the old stamp is deleted, so passing the stamp that
  // getCurrentDateTime returned works.
  Cloneable* clone = timeStamp.clone();
  auto* stamp = dynamic_cast<TimeStamp*>(clone);
  if (clone != nullptr && stamp == nullptr) {
    // A clone of another type has no owner yet, so it is deleted before the throw; the stamp kept
    // so far stays in place.
    delete clone;
    throwRuntimeExceptionWithStatus(
        "dynamic_cast<TimeStamp*>(clone) != NULL", kHalvornEngineExecutionEnvironmentSource,
        "\"HalvornEngineExecutionEnvironmentAdapter::setCurrentDateTime::1\"");
  }
  delete m_timeStampPtr;
  m_timeStampPtr = stamp;
}

const TimeStamp* HalvornEngineExecutionEnvironmentAdapter::getCurrentDateTime() const {
  if (m_timeStampPtr == nullptr) {
    throwRuntimeExceptionWithStatus(
        "m_timeStampPtr.get()!=NULL", kHalvornEngineExecutionEnvironmentSource,
        "\"HalvornEngineExecutionEnvironmentAdapter::getCurrentDateTime::1\"");
  }
  return m_timeStampPtr;
}

void HalvornEngineExecutionEnvironmentAdapter::setTimeTraceReporter(TimeTraceReporter* reporter) {
  // Without the comparison, setting the same reporter again would leave the member pointing at a
  // deleted object.
  if (reporter != m_timeTraceReporterPtr) delete m_timeTraceReporterPtr;
  m_timeTraceReporterPtr = reporter;
}

TimeTraceReporter* HalvornEngineExecutionEnvironmentAdapter::getTimeTraceReporter() const {
  // The constructor makes a reporter, so this is reached only after setTimeTraceReporter was given
  // null.
  if (m_timeTraceReporterPtr == nullptr) {
    throwRuntimeExceptionWithStatus(
        "m_timeTraceReporterPtr.get()!=NULL", kHalvornEngineExecutionEnvironmentSource,
        "\"HalvornEngineExecutionEnvironmentAdapter::getTimeTraceReporter::1\"");
  }
  return m_timeTraceReporterPtr;
}

IntegratedActivityScheduler* HalvornEngineExecutionEnvironmentAdapter::
    getIntegratedActivityScheduler() const {
  if (m_integratedActivitySchedulerPtr == nullptr) {
    throwRuntimeExceptionWithStatus(
        "m_integratedActivitySchedulerPtr!=NULL", kHalvornEngineExecutionEnvironmentSource,
        "\"HalvornEngineExecutionEnvironmentAdapter::getIntegratedActivityScheduler::1\"");
  }
  return m_integratedActivitySchedulerPtr;
}
