// The database layer's message writers in front of an engine notifier: each status message is
// wrapped in a HalvornEngineStatusMessage and notified. SynchronizedMessageWriter does the same
// under a mutex, one message at a time, for a writer shared by the stage threads of a graph.
#pragma once

#include "common/MessageFormatting/MessageWriterInterface.h"

class ExceptionNotifier;
class VerifiedMutexSystemObject;

class HalvornEngineMessageWriter : public MessageWriterInterface {
 public:
  // The notifier is not owned.
  explicit HalvornEngineMessageWriter(ExceptionNotifier* notifier) : notifier_(notifier) {}
  ~HalvornEngineMessageWriter() override = default;
  HalvornEngineMessageWriter(const HalvornEngineMessageWriter&) = delete;
  HalvornEngineMessageWriter& operator=(const HalvornEngineMessageWriter&) = delete;

  // Notifies the converted message; what the notifier throws passes on.
  void writeMessage(const StatusMessage& statusMessage) override;

 private:
  ExceptionNotifier* notifier_;
};

class SynchronizedMessageWriter : public HalvornEngineMessageWriter {
 public:
  explicit SynchronizedMessageWriter(ExceptionNotifier* notifier);
  ~SynchronizedMessageWriter() override;

  // The base's write under the mutex; the mutex is given back also when the notifier throws.
  void writeMessage(const StatusMessage& statusMessage) override;

 private:
  VerifiedMutexSystemObject* mutex_;  // owned
};
