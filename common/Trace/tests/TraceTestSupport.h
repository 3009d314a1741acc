// A notifier that keeps what it is told, and a scratch directory, for the trace tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"

struct NotedMessage {
  int number;
  std::vector<std::string> arguments;
  std::string systemError;
};

class NotingNotifier : public ExceptionNotifier {
 public:
  explicit NotingNotifier(std::vector<NotedMessage>* noted) : noted_(noted) {}
  void notify(BasicExceptionMessage* message) override { notifyException(message, true); }
  void notifyException(BasicExceptionMessage* message, bool) override {
    std::string error;
    message->getSystemErrorText(error);
    noted_->push_back(NotedMessage{message->getMessageNumber(), message->getArguments(), error});
  }

 private:
  std::vector<NotedMessage>* noted_;
};

inline std::vector<int> numbersOf(const std::vector<NotedMessage>& noted) {
  std::vector<int> numbers;
  for (const NotedMessage& m : noted) numbers.push_back(m.number);
  return numbers;
}

// A fresh directory under /tmp, removed with its files at the end.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/tlv_trace_XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchDirectory() { std::system(("rm -rf '" + path + "'").c_str()); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string path;
};

// Clears every variable the trace settings read.
inline void clearTraceEnvironment() {
  for (const char* name : {"TLVTraceDirectory", "TLVTraceConfig", "TLV_TRACE_ALL", "TLV_TRACE_DB",
                           "TLV_TRACE_ENV", "TLV_TRACE_PLANNING", "TLV_TRACE_TIMES"}) {
    unsetenv(name);
  }
}
