// The message formatter of an invocation whose job log is plain text (the default).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/MessageFormatting/MessageFormatter.h"

class MutexSystemObject;
struct StatisticsEntry;

class TextMessageFormatter : public MessageFormatter {
 public:
  explicit TextMessageFormatter(int productKey = 13);
  ~TextMessageFormatter() override;

  // One line per record of the chain through a MessageFormatterHelper; later helpers start with
  // the largest buffer any earlier one needed.
  void formatMessage(GarbageCollectedMemoryAllocator* allocator, const MessageRecord* chain,
                     char** text) override;
  // Appends the message's lines and those of its chained messages to text.
  void formatJobMessage(const ExceptionMessage& message, std::string& text) override;
  // The statistics block of the text job log.
  void formatStatistics(GarbageCollectedMemoryAllocator* allocator, const StatisticsEntryList* items,
                        const char* separator, int separatorLength,
                        const StatisticsSummary* summary, char** text) override;
  // Free-text entries exist only in the XML job log: both are broken invariants here.
  void beginTextEntry(const ExceptionMessage& message, std::string& text) override;
  void endTextEntry(const ExceptionMessage& message, std::string& text) override;

  // One cell of the block: label, gap, value; width 0 gives one blank before the value.
  void formatStatisticCell(int width, const StatisticsEntry& item, std::string& cell,
                           int* cellWidth) const;

  // The initial output capacity of the next MessageFormatterHelper.
  int sizeEstimate() const { return sizeEstimate_.load(std::memory_order_relaxed); }

 private:
  // The statistics call in progress.
  GarbageCollectedMemoryAllocator* statisticsAllocator_ = nullptr;
  const char* separator_ = nullptr;
  int32_t separatorLength_ = 0;

  MutexSystemObject* estimateLock_;         // owned; guards raising sizeEstimate_
  std::atomic<int32_t> sizeEstimate_{3332};  // never decreases
};
