// Worker activities that report their failures and stop the graph instead of throwing.
#include "common/StageController/HalvornActivity.h"

#include "common/Generic/Serialization/AbortRequestHandler.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {

// Runs an activity's work and passes whatever it throws, as an exception pointer, to a static
// function that reports it and asks for the abort. Being static, that function also serves callers
// that have no activity object.
const char kHalvornActivitySource[] = "HalvornEngine/implementation/Common/HalvornActivity";
constexpr int kMsgInternalError = 1326;  // ASSERT

}  // namespace

void HalvornActivity::run() {
  try {
    execute();
  } catch (...) {
    reportFailure(std::current_exception(), getActivityMessageWriter(), handler_);
  }
}

void HalvornActivity::reportFailure(std::exception_ptr failure, MessageWriterInterface* writer,
                                    AbortRequestHandler* handler) {
  const char* const text = "Unknown exception";
  try {
    // Rethrowing lets the catch clauses sort the failure by type; the pointer must therefore hold
    // an exception.
    std::rethrow_exception(failure);
  } catch (const AbstractExceptionWithStatus& exception) {
    StatusMessage report(kMsgInternalError, text, kHalvornActivitySource, "59", 2);
    // A copy is associated, so the report does not depend on the exception object.
    report.addAssociatedMessage(new StatusMessage(exception.getStatusMessage()));
    if (writer != nullptr) writer->writeMessage(report);
  } catch (...) {
    if (writer != nullptr) {
      writer->writeMessage(StatusMessage(kMsgInternalError, text, kHalvornActivitySource, "67", 2));
    }
  }
  // The abort is requested for both kinds of failure, and also when there is no writer to report
  // to.
  if (handler != nullptr) handler->requestAbort();
}
