// Messages as tests read them back: the number of each message line of a message log, and the
// number of a raised (severity 1024) message caught by an error frame.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

// The number of a message line of a log, read from its mnemonic; false for any other line.
inline bool messageNumberOfLine(const std::string& line, int* number) {
  const auto open = line.find(" : (");
  if (open == std::string::npos) return false;
  const auto close = line.find(')', open);
  const std::string mnemonic = line.substr(open + 4, close - open - 4);
  *number = message_number_by_mnemonic(mnemonic.data(), static_cast<int>(mnemonic.size()));
  return true;
}

// The message numbers of a log file, in order (none when there is no such file).
inline std::vector<int> messageNumbersInLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<int> numbers;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    if (messageNumberOfLine(line, &number)) numbers.push_back(number);
  }
  return numbers;
}

// Runs body; when it raises, answers the raised message's number (the message is dropped),
// else 0.
inline int raisedMessageNumber(const std::function<void()>& body) {
  ErrorFrame frame{};
  int raised = 0;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, body,
      [&] {
        MessageRecord* pending = vhmsg_first_pending();
        raised = pending != nullptr ? pending->number : -1;
        vhmsg_discard_pending();
      });
  return raised;
}
