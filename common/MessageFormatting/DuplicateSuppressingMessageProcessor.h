// Once-per-invocation-family messages: remembers each issued (number, insert texts) tuple, so
// the once-only issue routine issues a message with the same texts only once. Texts compare
// exactly. Nested invocations share their creator's processor.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CountedText;

class DuplicateSuppressingMessageProcessor {
 public:
  DuplicateSuppressingMessageProcessor() = default;
  DuplicateSuppressingMessageProcessor(const DuplicateSuppressingMessageProcessor&) = delete;
  DuplicateSuppressingMessageProcessor& operator=(const DuplicateSuppressingMessageProcessor&) =
      delete;

  // Keeps private copies of the count insert texts under the number.
  void recordMessage(int number, const CountedText* inserts, int count);
  // True when the same texts were recorded under the number.
  bool wasIssued(int number, const CountedText* inserts, int count) const;

 private:
  std::map<int, std::vector<std::vector<std::string>>> registry_;  // number -> instances
};
