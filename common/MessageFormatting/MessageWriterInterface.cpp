/*
 * Buffers status messages as heap copies, so the caller's message may go away before flush replays
 * them; the destructor frees the copies without writing them.
 */
#include "common/MessageFormatting/MessageWriterInterface.h"

#include "common/MessageFormatting/StatusMessage.h"

DelayedMessageWriter::~DelayedMessageWriter() {
  for (StatusMessage* message : kept_) delete message;
}

void DelayedMessageWriter::writeMessage(const StatusMessage& message) {
  kept_.push_back(new StatusMessage(message));
}

void DelayedMessageWriter::flush() {
  for (const StatusMessage* message : kept_) target_->writeMessage(*message);
}
