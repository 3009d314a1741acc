// Receivers of the database side's status messages.
#pragma once

#include <vector>

class StatusMessage;

class MessageWriterInterface {
 public:
  virtual ~MessageWriterInterface() = default;
  virtual void writeMessage(const StatusMessage& message) = 0;
};

// Keeps copies of the messages written until flush passes them to the target; a writer
// destroyed without flush drops them.
class DelayedMessageWriter : public MessageWriterInterface {
 public:
  explicit DelayedMessageWriter(MessageWriterInterface* target) : target_(target) {}
  DelayedMessageWriter(const DelayedMessageWriter&) = delete;
  DelayedMessageWriter& operator=(const DelayedMessageWriter&) = delete;
  ~DelayedMessageWriter() override;

  void writeMessage(const StatusMessage& message) override;
  // Writes every kept message to the target in the order written; they stay kept.
  void flush();

 private:
  std::vector<StatusMessage*> kept_;  // owned
  MessageWriterInterface* target_;   // not owned
};

// Drops every message.
class SilentMessageWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage&) override {}
};
