// Text message formatter; see TextMessageFormatter.h.
#include "common/MessageFormatting/TextMessageFormatter.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageFormatterHelper.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/TextMessageFormattingFunction.h"
#include "engine/api/CountedText.h"

TextMessageFormatter::TextMessageFormatter(int productKey)
    : MessageFormatter(productKey), estimateLock_(MutexSystemObject::create(true)) {}

TextMessageFormatter::~TextMessageFormatter() { delete estimateLock_; }

void TextMessageFormatter::formatMessage(GarbageCollectedMemoryAllocator* allocator,
                                         const MessageRecord* chain, char** text) {
  MessageFormatterHelper helper(allocator, showLocation, chain, sizeEstimate(), productKey);
  helper.format();
  int capacity = 0;
  *text = helper.output(&capacity);
  if (sizeEstimate() < capacity) {
    estimateLock_->lock();
    if (sizeEstimate_.load(std::memory_order_relaxed) < capacity) {
      sizeEstimate_.store(capacity, std::memory_order_relaxed);
    }
    estimateLock_->unlock();
  }
}

void TextMessageFormatter::formatJobMessage(const ExceptionMessage& message, std::string& text) {
  char prefix[128];
  int prefixLength = sizeof(prefix);
  int issuerLength = 0;
  vhmsgpre(productKey, prefix, &prefixLength, &issuerLength);
  int textOffset = 0;
  int textLength = 0;
  int followingOffset = 0;
  int followingLength = 0;
  formatExceptionMessageChain(productKey, CountedText{prefixLength, prefix}, message, text,
                              &textOffset, &textLength, &followingOffset, &followingLength);
}

void TextMessageFormatter::formatStatistics(GarbageCollectedMemoryAllocator*,
                                            const StatisticItemList*, const char*, int,
                                            const StatisticsSummary*, char**) {
  // The statistics block is laid out by the statistics module, which is not built yet.
  reportInternalError("TextMessageFormatter", 300);
}

void TextMessageFormatter::beginTextEntry(const ExceptionMessage&, std::string&) {
  reportInternalError("TextMessageFormatter", 527);
}

void TextMessageFormatter::endTextEntry(const ExceptionMessage&, std::string&) {
  reportInternalError("TextMessageFormatter", 542);
}
