// Worker activities that report their failures instead of throwing them.
#include "common/StageController/HalvornActivity.h"

#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {

const char kSource[] = "HalvornEngine/implementation/Common/HalvornActivity";
constexpr int kMsgInternalError = 1326;  // ASSERT

}  // namespace

void HalvornActivity::run() {
  try {
    doWork();
  } catch (const AbstractExceptionWithStatus& exception) {
    if (writer_ == nullptr) return;
    StatusMessage report(kMsgInternalError, "Unknown exception", kSource, "59", 2);
    report.addAssociatedMessage(new StatusMessage(exception.getStatusMessage()));
    writer_->writeMessage(report);
  } catch (...) {
    if (writer_ == nullptr) return;
    writer_->writeMessage(StatusMessage(kMsgInternalError, "Unknown exception", kSource, "67", 2));
  }
}
