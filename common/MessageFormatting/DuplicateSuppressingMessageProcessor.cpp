// Once-per-invocation-family messages.
#include "common/MessageFormatting/DuplicateSuppressingMessageProcessor.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/CountedText.h"

// Stores the insert texts of issued messages by number and compares later messages with them.
// Looking up does not record, so a caller must do both, and repeated recording simply adds another
// equal instance.
void DuplicateSuppressingMessageProcessor::recordMessage(int number, const CountedText* inserts,
                                                         int count) {
  if (inserts == nullptr && count > 0) reportInternalError("DuplicateSuppressingMessageProcessor", 68);
  if (count < 0) reportInternalError("MessageInstanceRegistry", 48);
  std::vector<std::string> instance;
  for (int i = 0; i < count; ++i) {
    int length = inserts[i].length > 0 ? inserts[i].length : 0;
    instance.emplace_back(inserts[i].data != nullptr ? inserts[i].data : "", length);
  }
  registry_[number].push_back(std::move(instance));
}

bool DuplicateSuppressingMessageProcessor::wasIssued(int number, const CountedText* inserts,
                                                     int count) const {
  auto found = registry_.find(number);
  if (found == registry_.end()) return false;
  // A number gets its entry only together with a first instance, so an empty list means a broken
  // registry.
  if (found->second.empty()) reportInternalError("MessageInstanceRegistry", 77);
  if (count < 0) reportInternalError("MessageInstanceRegistry", 95);
  for (const auto& instance : found->second) {
    // All instances of a number must have the same insert count. Recording does not check this; a
    // difference is reported as an internal error at look-up, not treated as a mismatch.
    if (static_cast<int>(instance.size()) != count) reportInternalError("MessageInstanceRegistry", 86);
    bool same = true;
    for (int i = 0; i < count && same; ++i) {
      int length = inserts[i].length > 0 ? inserts[i].length : 0;
      same = static_cast<int>(instance[i].size()) == length &&
             std::strncmp(instance[i].data(), inserts[i].data != nullptr ? inserts[i].data : "",
                          length) == 0;
    }
    if (same) return true;
  }
  return false;
}
