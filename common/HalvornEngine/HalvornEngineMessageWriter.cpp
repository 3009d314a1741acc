// Message writers over the engine's notifiers.
#include "common/HalvornEngine/HalvornEngineMessageWriter.h"

#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"
#include "common/StageController/VerifiedMutexSystemObject.h"

// Turns each status message into an engine message on the stack and passes its address to the
// notifier, so the pointer is valid only during that call; the synchronized writer runs this same
// path under its mutex.
void HalvornEngineMessageWriter::writeMessage(const StatusMessage& statusMessage) {
  HalvornEngineStatusMessage message(statusMessage);
  notifier_->notify(&message);
}

SynchronizedMessageWriter::SynchronizedMessageWriter(ExceptionNotifier* notifier)
    : HalvornEngineMessageWriter(notifier), mutex_(new VerifiedMutexSystemObject()) {}

SynchronizedMessageWriter::~SynchronizedMessageWriter() { delete mutex_; }

void SynchronizedMessageWriter::writeMessage(const StatusMessage& statusMessage) {
  // Held until the function returns, so the conversion is under the mutex too.
  VerifiedMutexHold hold(*mutex_);
  HalvornEngineMessageWriter::writeMessage(statusMessage);
}
