// The message formatter of an invocation whose job log is XML: every message, banner, completion
// status, job-control message and statistics block becomes one self-contained UTF-8 element
// fragment, one tag per line, without declaration or root element.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "common/MessageFormatting/MessageFormatter.h"

class MutexSystemObject;
class ValueFormatConverter;
struct AdditionalMessageProperty;
class XMLWriter;
struct DescriptionLine;

class XMLMessageFormatter : public MessageFormatter {
 public:
  explicit XMLMessageFormatter(int productKey = 13);
  ~XMLMessageFormatter() override;

  void formatMessage(GarbageCollectedMemoryAllocator* allocator, const MessageRecord* chain,
                     char** text) override;
  void formatJobMessage(const ExceptionMessage& message, std::string& text) override;
  void formatStatistics(GarbageCollectedMemoryAllocator* allocator, const StatisticsEntryList* items,
                        const char* separator, int separatorLength,
                        const StatisticsSummary* summary, char** text) override;
  void beginTextEntry(const ExceptionMessage& message, std::string& text) override;
  void endTextEntry(const ExceptionMessage& message, std::string& text) override;

  // The writer of one call, keyed by the object being formatted; output buffers come from the
  // allocator, starting with at least requested bytes.
  XMLWriter* acquireWriter(const void* owner, GarbageCollectedMemoryAllocator* allocator,
                           int requested);
  // Ends the call: the NUL-terminated text, in a buffer of the call's allocator.
  char* releaseWriter(const void* owner);
  // Ends the call, appending the text to the string and releasing the buffer.
  void releaseWriterToString(const void* owner, std::string& text);

  static void writeStartTag(XMLWriter* writer, const char* name);
  static void writeEndTag(XMLWriter* writer, const char* name);
  static void writeTextElement(XMLWriter* writer, const char* name, const char* text, int length);
  static void writeTextElement(XMLWriter* writer, const char* name, const std::string& text);
  static void writeOptionalTextElement(XMLWriter* writer, const char* name, const char* text,
                                       int length);
  static void writeNilElement(XMLWriter* writer, const char* name);
  static void writeRaw(XMLWriter* writer, const char* bytes, int length);
  static void writeRaw(XMLWriter* writer, const char* text);
  static void writeNumberElement(XMLWriter* writer, const char* name, double value);
  static void writeNumberElementIfNotNegative(XMLWriter* writer, const char* name, double value);
  static void writeNumberElementIfPositive(XMLWriter* writer, const char* name, double value);
  void writeDescriptionElement(XMLWriter* writer, const char* name,
                               const DescriptionLine* lines) const;
  // The time stamp of a message as "YYYY-MM-DDTHH:MI:SS"; empty when it cannot be converted.
  // The converter is made from the first time stamp's format and kept.
  std::string formatTimeStamp(const AdditionalMessageProperty* stamp);
  // "PT<h>H<m>M<s>.<hh>S" of clock ticks; milliseconds the same time in milliseconds.
  static std::string formatDuration(int64_t ticks);
  static std::string formatMilliseconds(int64_t ticks);

  int sizeEstimate() const { return sizeEstimate_.load(std::memory_order_relaxed); }
  // The entries of the pool, for checks: all and those free.
  int poolSize() const;
  int freeWriters() const;

 private:
  struct WriterEntry {
    GarbageCollectedMemoryAllocator* allocator;
    XMLWriter* writer;  // owned
    char* buffer;
    int32_t bufferSize;
    int32_t usedLength;
    int32_t largestSize;
  };

  static int outputCallback(void* context, const char* chunk, int length);
  int windowFilled(const char* chunk, int length);
  void entryHeader(XMLWriter* writer, const char* type) const;
  void writeMessageElement(XMLWriter* writer, GarbageCollectedMemoryAllocator* allocator,
                           const MessageRecord* chain);
  void writeBanner(XMLWriter* writer, GarbageCollectedMemoryAllocator* allocator,
                   const MessageRecord* chain);
  void writeCompletionStatus(XMLWriter* writer, const MessageRecord* chain);
  // A TimeStamp element when the record carries a time stamp that converts.
  void writeTimeStamp(XMLWriter* writer, const MessageRecord* record);
  void writeGenericJobMessage(XMLWriter* writer, const ExceptionMessage& message) const;

  MutexSystemObject* poolLock_;  // owned; guards writerPool_ and its entries
  std::multimap<const void*, WriterEntry> writerPool_;  // owner null: a free writer
  MutexSystemObject* estimateLock_;  // owned
  std::atomic<int32_t> sizeEstimate_{3332};
  ValueFormatConverter* timeStampConverter_ = nullptr;  // owned; made on first use
};
