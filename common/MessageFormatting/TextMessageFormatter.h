// The message formatter of an invocation whose job log is plain text.
#pragma once

#include "common/MessageFormatting/MessageFormatter.h"

class TextMessageFormatter : public MessageFormatter {
 public:
  TextMessageFormatter() = default;
  ~TextMessageFormatter() override = default;

  // One line per record of the chain: issuer " : (" mnemonic ") " and the text with its text and
  // integer inserts filled in; continuation records use the padded prefix.
  void formatMessage(GarbageCollectedMemoryAllocator* allocator, const MessageRecord* chain,
                     char** text) override;
};
