// The error message the compressed input and output streams share; see CompressionIOStreamHelper.h.
#include "common/Generic/Utilities/CompressionIOStreamHelper.h"

#include "common/Generic/Utilities/BasicExceptionMessage.h"

namespace {
// Builds at most one message of its own from the failure details and links it with the inner one,
// so that the caller gets back a single chain, or null when neither side has anything to report.
constexpr int kHelperTerminating = 3;
}  // namespace

BasicExceptionMessage* compressedStreamMessage(bool hasOwn, int32_t number,
                                               const std::string& name, int32_t operation,
                                               int32_t code, BasicExceptionMessage* inner) {
  BasicExceptionMessage* own = nullptr;
  if (hasOwn) {
    // Operation 0 drops the code; otherwise the message takes its texts in the order code,
    // operation, name.
    own = operation == 0 ? BasicExceptionMessage::create(number, name, kHelperTerminating)
                         : BasicExceptionMessage::create(number, std::to_string(code),
                                                         std::to_string(operation), name,
                                                         kHelperTerminating);
  }
  if (inner != nullptr && own != nullptr) {
    // The comparison is strict, so on equal severity the inner message leads and own is chained to
    // it.
    if (own->getSeverity() > inner->getSeverity()) {
      own->addChainedMessage(inner);
      return own;
    }
    inner->addChainedMessage(own);
    return inner;
  }
  return own != nullptr ? own : inner;
}
