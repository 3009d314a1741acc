// Database-layer status messages as engine messages.
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"

#include <stdexcept>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"

namespace {
// Presents a database-layer status message through the engine's message interface. Each object
// keeps its own copy of the status message and wraps the associated messages in the same way, so a
// nested message becomes a tree of engine messages that the top one owns. Reporting a failure
// builds such a message from the exception, adds a subject if it has none, and passes it to the
// notifier.
const char kHalvornEngineStatusMessageSource[] = "HalvornEngine/HalvornEngineStatusMessage.cpp";
}  // namespace

HalvornEngineStatusMessage::HalvornEngineStatusMessage(const StatusMessage& statusMessage)
    : statusMessage_(statusMessage) {
  // A subject of another type is refused here, because getSubjectId would answer null for it and
  // the position would be lost silently.
  const StatusMessageSubjectID* statusMessageSubjectID = statusMessage_.getSubjectId();
  if (statusMessageSubjectID != nullptr &&
      !(dynamic_cast<const HalvornEngineStatusMessageSubjectID*>(statusMessageSubjectID) !=
        nullptr)) {
    throwRuntimeExceptionWithStatus(
        "dynamic_cast<const HalvornEngineStatusMessageSubjectID*>(statusMessageSubjectID)!=NULL",
        kHalvornEngineStatusMessageSource, "HalvornEngineStatusMessage");
  }
  convertAssociatedMessages();
}

HalvornEngineStatusMessage::HalvornEngineStatusMessage(const HalvornEngineStatusMessage& other)
    : Cloneable(other), BasicExceptionMessage(other), statusMessage_(other.statusMessage_) {
  // The chain is rebuilt from the copied status message; copying the pointers would make two
  // destructors delete the same messages.
  convertAssociatedMessages();
}

HalvornEngineStatusMessage::~HalvornEngineStatusMessage() {
  for (BasicExceptionMessage* message : chained_) delete message;
}

void HalvornEngineStatusMessage::convertAssociatedMessages() {
  try {
    for (const StatusMessage* associated : statusMessage_.getAssociatedMessages()) {
      // The constructor called here converts the associated messages of this one in turn, so the
      // recursion ends at messages that have none.
      chained_.push_back(new HalvornEngineStatusMessage(*associated));
    }
  } catch (...) {
    // This runs inside a constructor, and a constructor that throws gets no destructor call, so
    // the messages made so far are deleted here.
    for (BasicExceptionMessage* message : chained_) delete message;
    chained_.clear();
    throw;
  }
}

void HalvornEngineStatusMessage::setSubjectID(ExceptionSubjectId* subject) {
  // The first subject wins: one that came with the status message is not replaced.
  if (statusMessage_.getSubjectId() != nullptr) return;
  statusMessage_.setSubjectId(HalvornEngineStatusMessageSubjectID(subject));
}

ExceptionSubjectId* HalvornEngineStatusMessage::getSubjectId() const {
  const auto* subject =
      dynamic_cast<const HalvornEngineStatusMessageSubjectID*>(statusMessage_.getSubjectId());
  return subject != nullptr ? subject->getExceptionSubjectId() : nullptr;
}

std::string HalvornEngineStatusMessage::getArgument(int index) const {
  const std::vector<std::string>& arguments = statusMessage_.getArguments();
  // With two arguments, indexes 0 and 1 are answered, while -1 and 2 throw.
  if (index < 0 || static_cast<size_t>(index) >= arguments.size()) {
    throw std::out_of_range("vector");
  }
  return arguments[static_cast<size_t>(index)];
}

int HalvornEngineStatusMessage::getSeverity() const {
  const int severity = statusMessage_.getSeverity();
  // Severities 0 and 1 pass unchanged and everything else becomes 2, so both 3 and -1 give 2.
  return severity == 0 || severity == 1 ? severity : 2;
}

RecordInformation* HalvornEngineStatusMessage::getRecordInformation() const {
  RecordInformation* recordInfo = statusMessage_.getRecordInformation();
  if (recordInfo == nullptr) {
    throwRuntimeExceptionWithStatus("recordInfo != NULL", kHalvornEngineStatusMessageSource,
                                    "getRecordInformation::A1");
  }
  return recordInfo;
}

ExceptionMessage* HalvornEngineStatusMessage::getChainedMessage(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= chained_.size()) {
    throw std::out_of_range("vector");
  }
  // Still owned by this message, so the caller must not delete it.
  return chained_[static_cast<size_t>(index)];
}

void HalvornEngineStatusMessage::setSystemErrorCode(int code) {
  // Only the text for the code is kept, not the number.
  statusMessage_.setSystemErrorText(SystemObject::getErrorText(code));
}

void halvornengine_report_failure(const AbstractExceptionWithStatus& exception,
                                  ExceptionSubjectId* subject, ExceptionNotifier* notifier,
                                  bool throughNotifyException) {
  // Lives on the stack, so the notifier can use the pointer only until its call returns.
  HalvornEngineStatusMessage message(exception.getStatusMessage());
  if (subject != nullptr) message.setSubjectID(subject);
  if (throughNotifyException) {
    notifier->notifyException(&message, true);
  } else {
    notifier->notify(&message);
  }
}
