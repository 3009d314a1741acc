// The stage base: the outcome of a stage's work as an event to its controller.
#include "common/StageController/Stage.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/StageController.h"

namespace {
// Runs a stage's work and reduces its outcome to one event for the controller. The event is
// finished when execute returns true, and abort when it returns false or throws an exception with
// a status.
const char kSource[] = "StageController/Stage.cpp";
}  // namespace

Stage::Stage(StageController* controller)
    : statistics_(new StageStatistics()), controller_(controller) {
  // The controller is required because run uses it without a further check.
  if (controller == nullptr) reportInternalError(kSource, 14);
}

Stage::~Stage() { delete statistics_; }

void Stage::run() {
  int32_t outcome = StageController::EVENT_STAGE_FINISHED;
  try {
    if (!execute()) outcome = StageController::EVENT_ABORT;
  } catch (const AbstractExceptionWithStatus& exception) {
    controller_->writeMessage(exception.getStatusMessage());
    outcome = StageController::EVENT_ABORT;
  }
  // Posted last, so a failure's message is written before the controller learns of the abort.
  controller_->postEvent(outcome);
}
