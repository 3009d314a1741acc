// The per-invocation message formatter: the only place where numbered messages, job-control
// messages and the end-of-run statistics become output text, as plain text lines or as job-log
// XML. The engine reaches it through the plain entry functions below.
#pragma once

#include <string>

class ExceptionMessage;
class GarbageCollectedMemoryAllocator;
class ValueFormatConversionEnvironment;
struct CountedText;
struct MessageRecord;
struct StatisticsEntryList;
struct StatisticsSummary;

class MessageFormatter {
 public:
  explicit MessageFormatter(int productKey) : productKey(productKey) {}
  virtual ~MessageFormatter() = default;
  MessageFormatter(const MessageFormatter&) = delete;
  MessageFormatter& operator=(const MessageFormatter&) = delete;

  // Formats a message chain into *text (NUL-terminated), allocated from the allocator and then
  // the caller's; with a null allocator the text comes from the C heap (release with free).
  virtual void formatMessage(GarbageCollectedMemoryAllocator* allocator, const MessageRecord* chain,
                             char** text) = 0;
  // Formats a job-control message and its chained messages into text.
  virtual void formatJobMessage(const ExceptionMessage& message, std::string& text) = 0;
  // Formats the end-of-run statistics block into *text, allocated as formatMessage's.
  virtual void formatStatistics(GarbageCollectedMemoryAllocator* allocator,
                                const StatisticsEntryList* items, const char* separator,
                                int separatorLength, const StatisticsSummary* summary,
                                char** text) = 0;
  // Opening and closing of a free-text job-log entry.
  virtual void beginTextEntry(const ExceptionMessage& message, std::string& text) = 0;
  virtual void endTextEntry(const ExceptionMessage& message, std::string& text) = 0;

  bool showLocation = true;  // follow a message by the location lines of its task-text place
  ValueFormatConversionEnvironment* conversionEnvironment = nullptr;  // not owned
  int productKey;            // issuer and title of every line (13 in the engine)
};

// A new formatter for the product: kind 0 text, kind 1 job-log XML; another kind is a broken
// invariant.
MessageFormatter* message_formatter_new(int kind, int productKey);

// Stores the run's conversion environment; a null environment is a broken invariant.
void message_formatter_set_conversion_environment(MessageFormatter* formatter,
                                                  ValueFormatConversionEnvironment* environment);

// Sets the location-lines flag (1 on, anything else off); returns the previous setting.
int message_formatter_set_show_location(MessageFormatter* formatter, int value);

// Formats a chain with the invocation's formatter.
void message_formatter_format(MessageFormatter* formatter, GarbageCollectedMemoryAllocator* allocator,
                              const MessageRecord* chain, char** text);

// Formats the statistics block with the invocation's formatter.
void message_formatter_write_statistics(MessageFormatter* formatter,
                                        GarbageCollectedMemoryAllocator* allocator,
                                        const char* separator, int separatorLength,
                                        const StatisticsEntryList* items,
                                        const StatisticsSummary* summary, char** text);

// The prefix (a vhmsgpre format, or empty) printed with the mnemonic and the raw text of the
// number, then a newline when capacity >= length + 3; NUL-terminated. Returns the length.
int message_formatter_get_message_text(int productKey, const char* prefix, int prefixLength,
                                       int number, char* buffer, int capacity);
