// The per-invocation message formatter: the only place where a chain of numbered messages
// becomes output text.
#pragma once

class GarbageCollectedMemoryAllocator;
struct MessageRecord;

class MessageFormatter {
 public:
  MessageFormatter() = default;
  virtual ~MessageFormatter() = default;
  MessageFormatter(const MessageFormatter&) = delete;
  MessageFormatter& operator=(const MessageFormatter&) = delete;

  // Formats a message chain into *text (NUL-terminated). The text is the caller's; with no
  // allocator it comes from the C heap and is released with free.
  virtual void formatMessage(GarbageCollectedMemoryAllocator* allocator, const MessageRecord* chain,
                             char** text) = 0;

  bool showLocation = true;
  void* conversionEnvironment = nullptr;
  int productKey = 13;
};

// A new formatter for the product: kind 0 text, kind 1 job-log XML.
MessageFormatter* message_formatter_new(int kind, int productKey);

// Sets the location-lines flag (1 on, anything else off); returns the previous setting.
int message_formatter_set_show_location(MessageFormatter* formatter, int value);

// Formats a chain with the invocation's formatter.
void message_formatter_format(MessageFormatter* formatter, GarbageCollectedMemoryAllocator* allocator,
                              const MessageRecord* chain, char** text);

// The prefix printed with the mnemonic and the raw text of the number, then a newline when
// capacity >= length + 3; NUL-terminated. Returns the length written.
int message_formatter_get_message_text(int productKey, const char* prefix, int prefixLength,
                                       int number, char* buffer, int capacity);
