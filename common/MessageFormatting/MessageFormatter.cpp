// Formatter factory and entry functions; see MessageFormatter.h.
#include "common/MessageFormatting/MessageFormatter.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "common/MessageFormatting/XMLMessageFormatter.h"

// Creates a text or XML formatter and lets callers work it through plain functions. These check
// the formatter pointer and then set a field or pass the call to the formatter's own method, so
// the kind matters only at creation. The message text function at the end needs no formatter at
// all.
MessageFormatter* message_formatter_new(int kind, int productKey) {
  if (kind != 0 && kind != 1) reportInternalError("MessageFormatter", 176);
  if (kind == 1) return new XMLMessageFormatter(productKey);
  return new TextMessageFormatter(productKey);
}

void message_formatter_set_conversion_environment(MessageFormatter* formatter,
                                                  ValueFormatConversionEnvironment* environment) {
  if (formatter == nullptr || environment == nullptr) reportInternalError("MessageFormatter", 80);
  // Only the pointer is handed on, with no copy made here.
  formatter->conversionEnvironment = environment;
}

int message_formatter_set_show_location(MessageFormatter* formatter, int value) {
  if (formatter == nullptr) reportInternalError("MessageFormatter", 96);
  int previous = formatter->showLocation ? 1 : 0;
  // Only 1 switches the location on; 2 or -1 switches it off. The returned former setting can be
  // passed back in to restore it.
  formatter->showLocation = (value == 1);
  return previous;
}

void message_formatter_format(MessageFormatter* formatter, GarbageCollectedMemoryAllocator* allocator,
                              const MessageRecord* chain, char** text) {
  if (formatter == nullptr) reportInternalError("MessageFormatter", 115);
  formatter->formatMessage(allocator, chain, text);
}

void message_formatter_write_statistics(MessageFormatter* formatter,
                                        GarbageCollectedMemoryAllocator* allocator,
                                        const char* separator, int separatorLength,
                                        const StatisticsEntryList* items,
                                        const StatisticsSummary* summary, char** text) {
  if (formatter == nullptr) reportInternalError("MessageFormatter", 151);
  formatter->formatStatistics(allocator, items, separator, separatorLength, summary, text);
}

int message_formatter_get_message_text(int productKey, const char* prefix, int prefixLength,
                                       int number, char* buffer, int capacity) {
  int defined = 0;
  int length = vhrtnmsg(productKey, number, prefix, prefixLength, buffer, capacity, &defined);
  // The line end is added only when there is room: a length of 10 needs a capacity of at least 13,
  // and then 11 is returned, counting the newline but not the NUL. With 12 the text stays without
  // a newline and 10 is returned.
  if (capacity >= length + 3) {
    buffer[length++] = '\n';
    buffer[length] = '\0';
  }
  return length;
}
