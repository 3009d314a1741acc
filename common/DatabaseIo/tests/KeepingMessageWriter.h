// A message writer for tests that keeps every message whole (its attached causes with it), from
// any thread.
#pragma once

#include <mutex>
#include <vector>

#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace standin {

class KeepingMessageWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex);
    kept.emplace_back(message);
  }
  std::mutex mutex;
  std::vector<StatusMessage> kept;
};

}  // namespace standin
