// Job-log XML formatter; see XMLMessageFormatter.h.
#include "common/MessageFormatting/XMLMessageFormatter.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ExceptionMessage.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageFormatterHelper.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/StatisticsSummary.h"
#include "common/MessageFormatting/TextMessageFormattingFunction.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/MessageFormatting/Vhomadjb.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/XML/XMLWriter.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

// Starting sizes only: windowFilled doubles a buffer that fills up.
constexpr int kMessageSize = 5120;
constexpr int kStatisticsSize = 10240;
constexpr int kMsgStatusCode = 2946;  // STATCODE
constexpr int kMsgVersion = 1963;     // STATVERSION

// Null, missing data and a length of zero or less all become an empty text with length 0, so
// callers can append or write the result without checks of their own. The length bounds the bytes;
// callers must not count on a NUL.
const char* textOf(const CountedText* text, int* length) {
  if (text == nullptr || text->data == nullptr || text->length <= 0) {
    *length = 0;
    return "";
  }
  *length = text->length;
  return text->data;
}

// An argument the message does not carry reads as an empty text, so elements built from it come
// out empty or, where optional, are left out.
std::string argument(const ExceptionMessage& message, int index) {
  return index < message.getArgumentCount() ? message.getArgument(index) : std::string();
}

// Holds the lock for one scope and gives it back on every way out, early returns included. It
// can't be copied, because a copy would unlock a second time.
class PoolGuard {
 public:
  explicit PoolGuard(MutexSystemObject* lock) : lock_(lock) { lock_->lock(); }
  ~PoolGuard() { lock_->unlock(); }
  PoolGuard(const PoolGuard&) = delete;
  PoolGuard& operator=(const PoolGuard&) = delete;

 private:
  MutexSystemObject* lock_;
};

}  // namespace

XMLMessageFormatter::XMLMessageFormatter(int productKey)
    : MessageFormatter(productKey),
      poolLock_(MutexSystemObject::create(true)),
      estimateLock_(MutexSystemObject::create(true)) {}

// Deletes the pooled writers but no buffers: a buffer leaves the pool with releaseWriter and
// belongs to the caller from then on. No writer may be in use any more when this runs.
XMLMessageFormatter::~XMLMessageFormatter() {
  for (auto& [owner, entry] : writerPool_) delete entry.writer;
  writerPool_.clear();
  delete poolLock_;
  delete estimateLock_;
  delete timeStampConverter_;
}

// Gives an empty string when the stamp is incomplete or can't be converted. writeTimeStamp passes
// that on to writeOptionalTextElement, so the TimeStamp element is then simply missing.
std::string XMLMessageFormatter::formatTimeStamp(const AdditionalMessageProperty* stamp) {
  if (stamp == nullptr || stamp->propertyFormat == nullptr || stamp->propertyData == nullptr) return {};
  // Held until the function returns, so it covers both the one-time creation of the shared
  // converter and each use of it.
  PoolGuard guard(estimateLock_);
  // The converter is built from the format of the first stamp that gets here and kept until the
  // destructor. Later stamps are converted with that same source format.
  if (timeStampConverter_ == nullptr) {
    if (conversionEnvironment == nullptr) reportInternalError("XMLMessageFormatter", 1150);
    // The pattern gives texts like 2001-02-03T04:05:06: fourteen digits and five separators, which
    // make the 19 characters designated below.
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addLiteral("-");
    pattern.addMonth(false, false);
    pattern.addLiteral("-");
    pattern.addDay(false, false);
    pattern.addLiteral("T");
    pattern.addHour(false, false);
    pattern.addLiteral(":");
    pattern.addMinute(false);
    pattern.addLiteral(":");
    pattern.addSecond(false, 0);
    ValueFormatCreatorImp creator;
    creator.designateCharDate(pattern, 19, nullptr, nullptr, kEncodingLocal);
    std::unique_ptr<ValueFormat> text(creator.getValueFormat());
    timeStampConverter_ =
        createValueFormatConverter(conversionEnvironment, *stamp->propertyFormat, *text);
    // Nothing is kept after a failed creation, so the next stamp tries again.
    if (timeStampConverter_ == nullptr) return {};
  }
  char buffer[100];
  uint32_t sourceLength = static_cast<uint32_t>(stamp->length > 0 ? stamp->length : 0);
  // Goes in as the room in buffer and is used afterwards as the length of the converted text.
  uint32_t targetLength = sizeof buffer;
  if (timeStampConverter_->convert(stamp->propertyData, sourceLength, buffer, targetLength) != 0)
    return {};
  return std::string(buffer, targetLength);
}

void XMLMessageFormatter::writeTimeStamp(XMLWriter* writer, const MessageRecord* record) {
  if (record->additionalProperty == nullptr) return;
  const std::string stamp =
      formatTimeStamp(static_cast<const AdditionalMessageProperty*>(record->additionalProperty));
  writeOptionalTextElement(writer, "TimeStamp", stamp.data(), static_cast<int>(stamp.size()));
}

// Counts writers in use and free ones alike.
int XMLMessageFormatter::poolSize() const {
  PoolGuard guard(poolLock_);
  return static_cast<int>(writerPool_.size());
}

// A null key marks an entry whose writer is free.
int XMLMessageFormatter::freeWriters() const {
  PoolGuard guard(poolLock_);
  return static_cast<int>(writerPool_.count(nullptr));
}

// Takes a free writer from the pool or makes a new one, gives it a fresh buffer from the caller's
// allocator and files it under owner. The owner is an address that identifies the caller's work
// until releaseWriter; it must not be null, since a null key means free.
XMLWriter* XMLMessageFormatter::acquireWriter(const void* owner,
                                              GarbageCollectedMemoryAllocator* allocator,
                                              int requested) {
  WriterEntry entry{};
  bool found = false;
  {
    PoolGuard guard(poolLock_);
    auto free = writerPool_.find(nullptr);
    if (free != writerPool_.end()) {
      entry = free->second;
      // The entry is removed in the same locked step that finds it, so two threads can't pick the
      // same writer. Allocation and set-up then run without the lock.
      writerPool_.erase(free);
      found = true;
    }
  }
  if (!found) {
    entry.writer = new XMLWriter(outputCallback, this);
    entry.writer->open(0, nullptr, nullptr, 7);
    entry.largestSize = requested;
  }
  // A reused writer starts with the largest size it has reached: if an earlier message grew its
  // buffer to 20480, a request for 5120 gets 20480 and avoids the same doublings again.
  const int size = entry.largestSize > requested ? entry.largestSize : requested;
  entry.allocator = allocator;
  // A reused entry still carries the pointer of its previous buffer, which was handed out on
  // release, so a new one is needed each time.
  entry.buffer = vhomadjb_allocate(allocator, size);
  entry.bufferSize = size;
  entry.usedLength = 0;
  entry.largestSize = size;
  entry.writer->setBuffer(entry.buffer, size);
  PoolGuard guard(poolLock_);
  writerPool_.emplace(owner, entry);
  return entry.writer;
}

// The context is the formatter that acquireWriter passed when it created the writer, which leads
// from the plain function back to the object.
int XMLMessageFormatter::outputCallback(void* context, const char* chunk, int length) {
  return static_cast<XMLMessageFormatter*>(context)->windowFilled(chunk, length);
}

// Called by a writer when it hands over what it has put into its window, the free part of the
// buffer. It books those bytes, enlarges the buffer if the window was full, and sets the next
// window behind them.
int XMLMessageFormatter::windowFilled(const char* chunk, int length) {
  const void* owner = nullptr;
  WriterEntry entry{};
  {
    PoolGuard guard(poolLock_);
    for (auto& [key, candidate] : writerPool_) {
      // The callback is not told which writer is calling, so the entry is found by address: the
      // chunk starts where that entry's window starts. Free entries are skipped because their old
      // pointers are stale and could match a block that has since been reused.
      if (key != nullptr && candidate.buffer + candidate.usedLength == chunk) {
        owner = key;
        entry = candidate;
        break;
      }
    }
  }
  if (owner == nullptr) reportInternalError("XMLMessageFormatter", 298);
  // With size 5120 and nothing used, a chunk of 5120 doubles the buffer to 10240 and leaves a
  // window of 5120. A shorter chunk, say 100 bytes at the flush, only moves the window. Either way
  // at least one byte stays free, which releaseWriter needs for its NUL.
  if (length == entry.bufferSize - entry.usedLength) {
    // The window is full: the buffer doubles and the writer goes on behind what it holds.
    const int size = entry.bufferSize * 2;
    char* grown = vhomadjb_allocate(entry.allocator, size);
    std::memcpy(grown, entry.buffer, static_cast<size_t>(entry.usedLength));
    // The chunk lies inside the old buffer, so it has to be copied before that buffer is released.
    std::memcpy(grown + entry.usedLength, chunk, static_cast<size_t>(length));
    entry.usedLength += length;
    vhomadjb_release(entry.allocator, entry.buffer);
    entry.buffer = grown;
    entry.bufferSize = size;
    entry.largestSize = size;
    entry.writer->setBuffer(grown + entry.usedLength, size - entry.usedLength);
  } else {
    entry.usedLength += length;
    entry.writer->setBuffer(entry.buffer + entry.usedLength, entry.bufferSize - entry.usedLength);
  }
  PoolGuard guard(poolLock_);
  // entry is a copy, so the changes must be stored back. The key alone is not enough, as one owner
  // may have several entries; the writer pointer picks the right one.
  for (auto found = writerPool_.find(owner); found != writerPool_.end() && found->first == owner;
       ++found) {
    if (found->second.writer == entry.writer) {
      found->second = entry;
      break;
    }
  }
  return length;
}

// Ends the work of an owner: the writer returns to the pool and the caller receives the
// NUL-terminated buffer, which it must release through the same allocator it gave to
// acquireWriter.
char* XMLMessageFormatter::releaseWriter(const void* owner) {
  XMLWriter* writer = nullptr;
  {
    PoolGuard guard(poolLock_);
    auto found = writerPool_.find(owner);
    if (found == writerPool_.end()) reportInternalError("XMLMessageFormatter", 331);
    writer = found->second.writer;
  }
  // The flush must come while the entry is still filed under owner, because windowFilled looks it
  // up there. It runs outside the guard, since windowFilled takes the lock itself.
  writer->flush();
  WriterEntry entry{};
  {
    PoolGuard guard(poolLock_);
    // Looked up again because the flush can have moved the buffer and changed usedLength.
    auto found = writerPool_.find(owner);
    entry = found->second;
    writerPool_.erase(found);
    // Filed as free with its largestSize, which the next acquireWriter starts from. From here on
    // only the local copy is used, as another thread may already have taken the writer.
    writerPool_.emplace(nullptr, entry);
  }
  entry.buffer[entry.usedLength] = '\0';
  return entry.buffer;
}

// Appends to text rather than replacing it, so several fragments can be collected in one string;
// formatJobMessage depends on this for message 2908.
void XMLMessageFormatter::releaseWriterToString(const void* owner, std::string& text) {
  GarbageCollectedMemoryAllocator* allocator = nullptr;
  {
    PoolGuard guard(poolLock_);
    auto found = writerPool_.find(owner);
    if (found == writerPool_.end()) reportInternalError("XMLMessageFormatter", 352);
    // Read before the release, because afterwards the entry is no longer filed under this owner.
    allocator = found->second.allocator;
  }
  char* buffer = releaseWriter(owner);
  text += buffer;
  vhomadjb_release(allocator, buffer);
}

// The name is written without escaping, so it must already be a valid XML name. The line break
// after the tag suits elements that hold other elements; writeTextElement leaves it out before its
// text.
void XMLMessageFormatter::writeStartTag(XMLWriter* writer, const char* name) {
  writer->write("<", 1);
  writer->write(name);
  writer->write(">\n", 2);
}

void XMLMessageFormatter::writeEndTag(XMLWriter* writer, const char* name) {
  writer->write("</", 2);
  writer->write(name);
  writer->write(">\n", 2);
}

// No line break is put between the tags and the text, since it would become part of the content.
// The text is escaped, the name is not.
void XMLMessageFormatter::writeTextElement(XMLWriter* writer, const char* name, const char* text,
                                           int length) {
  writer->write("<", 1);
  writer->write(name);
  writer->write(">", 1);
  writer->writeEscaped(text, length);
  writer->write("</", 2);
  writer->write(name);
  writer->write(">\n", 2);
}

void XMLMessageFormatter::writeTextElement(XMLWriter* writer, const char* name,
                                           const std::string& text) {
  writeTextElement(writer, name, text.data(), static_cast<int>(text.size()));
}

// A length of zero or less writes no element at all, whereas writeTextElement would write an empty
// one.
void XMLMessageFormatter::writeOptionalTextElement(XMLWriter* writer, const char* name,
                                                   const char* text, int length) {
  if (length > 0) writeTextElement(writer, name, text, length);
}

// Marks a value as absent, which differs from an empty element. The xsi prefix has to be bound by
// an enclosing element.
void XMLMessageFormatter::writeNilElement(XMLWriter* writer, const char* name) {
  writer->write("<", 1);
  writer->write(name);
  writer->write(" xsi:nil=\"");
  writer->writeEscaped("true", 4);
  writer->write("\"/>\n");
}

// Bypasses escaping, for bytes that are markup themselves, such as the CDATA brackets.
void XMLMessageFormatter::writeRaw(XMLWriter* writer, const char* bytes, int length) {
  writer->write(bytes, length);
}

void XMLMessageFormatter::writeRaw(XMLWriter* writer, const char* text) { writer->write(text); }

void XMLMessageFormatter::writeNumberElement(XMLWriter* writer, const char* name, double value) {
  // The largest finite double has 309 digits before the point, so 320 leaves room for them and a
  // sign.
  char digits[320];
  // The comparison turns a negative zero into a plain 0, so no sign can show up in front of it.
  const int count = formatDoubleIntegerDigits(digits, sizeof digits, value == 0 ? 0 : value);
  writeTextElement(writer, name, digits, count);
}

// A negative figure means there is nothing to report; zero is still written. A NaN fails the
// comparison and is left out as well.
void XMLMessageFormatter::writeNumberElementIfNotNegative(XMLWriter* writer, const char* name,
                                                          double value) {
  if (value >= 0) writeNumberElement(writer, name, value);
}

// Stricter than the previous method: zero is left out too.
void XMLMessageFormatter::writeNumberElementIfPositive(XMLWriter* writer, const char* name,
                                                       double value) {
  if (value > 0) writeNumberElement(writer, name, value);
}

// Joins the lines with line breaks into one element. A line whose text pointer is null is skipped
// without a break, while a present but empty text still takes up a line. If nothing remains, no
// element is written.
void XMLMessageFormatter::writeDescriptionElement(XMLWriter* writer, const char* name,
                                                  const DescriptionLine* lines) const {
  if (lines == nullptr) reportInternalError("XMLMessageFormatter", 1698);
  std::string text;
  bool first = true;
  for (const DescriptionLine* line = lines; line != nullptr; line = line->next) {
    int length = 0;
    const char* bytes = textOf(line->text, &length);
    if (line->text == nullptr) continue;
    if (!first) text += '\n';
    first = false;
    text.append(bytes, static_cast<size_t>(length));
    if (line->modification != nullptr) {
      char version[kMessageTextCapacity];
      // Passed in as the capacity of version and used afterwards as the length of the expanded
      // text.
      int versionLength = kMessageTextCapacity;
      char mnemonic[kMessageTextCapacity];
      int mnemonicLength = 0;
      message_text_expand(productKey, kMsgVersion, version, &versionLength, mnemonic,
                          &mnemonicLength);
      // The version text follows the line's text directly, then come a space and the modification,
      // so any gap before the version word has to be part of the catalogue text.
      text.append(version, static_cast<size_t>(versionLength));
      text += ' ';
      const char* modification = textOf(line->modification, &length);
      text.append(modification, static_cast<size_t>(length));
    }
  }
  writeOptionalTextElement(writer, name, text.data(), static_cast<int>(text.size()));
}

// Writes an ISO 8601 duration. At 100 ticks per second, 366105 ticks are 3661 seconds and 5
// hundredths: 1 hour, 61 - 60 = 1 minute and 1 second, giving "PT1H1M1.05S". Negative ticks count
// as 0.
std::string XMLMessageFormatter::formatDuration(int64_t ticks) {
  const int64_t perSecond = sysconf(_SC_CLK_TCK);
  if (ticks < 0) ticks = 0;
  // Cut off, not rounded, so the fraction stays below 100 and can't carry into the seconds.
  const int64_t hundredths = (ticks % perSecond) * 100 / perSecond;
  int64_t seconds = ticks / perSecond;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 - hours * 60;
  seconds %= 60;
  std::string text = "PT" + std::to_string(hours) + "H" + std::to_string(minutes) + "M" +
                     std::to_string(seconds) + ".";
  // Without the padding, 5 hundredths would read as ".5", that is as 50.
  if (hundredths < 10) text += '0';
  text += std::to_string(hundredths) + "S";
  return text;
}

// Whole seconds and the remaining ticks are converted apart, so the tick count itself is not
// multiplied by 1000. At 100 ticks per second, 12345 ticks give 123000 + 450 = 123450.
std::string XMLMessageFormatter::formatMilliseconds(int64_t ticks) {
  const int64_t perSecond = sysconf(_SC_CLK_TCK);
  if (ticks < 0) ticks = 0;
  const uint64_t milliseconds = static_cast<uint64_t>(ticks / perSecond) * 1000 +
                                static_cast<uint64_t>((ticks % perSecond) * 1000 / perSecond);
  return std::to_string(milliseconds);
}

// Lets a helper format the whole chain and then writes its pieces as child elements. Issuer,
// Mnemonic and TimeStamp are left out when empty, while Text is written even if it is.
void XMLMessageFormatter::writeMessageElement(XMLWriter* writer,
                                              GarbageCollectedMemoryAllocator* allocator,
                                              const MessageRecord* chain) {
  // The estimate is the largest output capacity seen so far, so that a typical message needs
  // little or no growth.
  MessageFormatterHelper helper(allocator, showLocation, chain, sizeEstimate(), productKey);
  helper.format();
  writeStartTag(writer, "Message");
  int length = 0;
  const char* issuer = helper.issuer(&length);
  writeOptionalTextElement(writer, "Issuer", issuer, length);
  const char* mnemonic = helper.mnemonic(&length);
  writeOptionalTextElement(writer, "Mnemonic", mnemonic, length);
  writeTimeStamp(writer, chain);
  const char* text = helper.text(&length);
  writeTextElement(writer, "Text", text, length);
  const char* location = nullptr;
  const char* following = nullptr;
  int locationLength = 0;
  int followingLength = 0;
  helper.locationAndFollowing(&location, &locationLength, &following, &followingLength);
  if (locationLength > 0 || followingLength > 0) {
    // The start tag is written by hand because writeStartTag would add a line break, which would
    // end up in front of the location text.
    writer->write("<AssociatedMessages>");
    writer->writeEscaped(location, locationLength);
    writer->writeEscaped(following, followingLength);
    writeEndTag(writer, "AssociatedMessages");
  }
  const char* record = helper.recordBytes(&length);
  if (record != nullptr) {
    writeStartTag(writer, "Record");
    writeTextElement(writer, "Content", record, length);
    writeEndTag(writer, "Record");
  }
  writeEndTag(writer, "Message");
  int capacity = 0;
  // The output block passes to this method here and is released only now, after the last piece
  // obtained from the helper has been written.
  char* output = helper.output(&capacity);
  vhomadjb_release(allocator, output);
  // A quick look without the lock spares the usual case. The test is repeated under the lock, so
  // that if two threads bring 8000 and 6000, the smaller one can't overwrite the larger.
  if (sizeEstimate() < capacity) {
    estimateLock_->lock();
    if (sizeEstimate_.load(std::memory_order_relaxed) < capacity) {
      sizeEstimate_.store(capacity, std::memory_order_relaxed);
    }
    estimateLock_->unlock();
  }
}

void XMLMessageFormatter::writeBanner(XMLWriter* writer, GarbageCollectedMemoryAllocator* allocator,
                                      const MessageRecord* chain) {
  writeStartTag(writer, "Banner");
  MessageFormatterHelper helper(allocator, showLocation, chain, sizeEstimate(), productKey);
  helper.format();
  int length = 0;
  const char* text = helper.text(&length);
  writeTextElement(writer, "Copyright", text, length);
  // The first insert becomes Release and the second Distribution. A missing insert, or one that is
  // not a text, still gives an empty element, so both are present in every banner.
  for (int i = 0; i < 2; ++i) {
    const char* name = i == 0 ? "Release" : "Distribution";
    if (i < chain->insertCount && chain->inserts[i].type == kInsertText) {
      writeTextElement(writer, name, static_cast<const char*>(chain->inserts[i].pointer),
                       chain->inserts[i].length);
    } else {
      writeTextElement(writer, name, "", 0);
    }
  }
  writeEndTag(writer, "Banner");
  int capacity = 0;
  vhomadjb_release(allocator, helper.output(&capacity));
}

// Needs a chain of at least two records: the first supplies time stamp and text, the second must
// be the status code message with exactly one integer insert. Anything else is an internal error.
void XMLMessageFormatter::writeCompletionStatus(XMLWriter* writer,
                                                const MessageRecord* chain) {
  writeStartTag(writer, "CompletionStatus");
  writeTimeStamp(writer, chain);
  char text[kMessageTextCapacity];
  int textLength = kMessageTextCapacity;
  char mnemonic[kMessageTextCapacity];
  int mnemonicLength = 0;
  message_text_expand(productKey, chain->number, text, &textLength, mnemonic, &mnemonicLength);
  writeTextElement(writer, "Text", text, textLength);
  const MessageRecord* status = chain->next;
  if (status == nullptr) reportInternalError("XMLMessageFormatter", 1853);
  if (status->number != kMsgStatusCode) reportInternalError("XMLMessageFormatter", 1854);
  if (status->insertCount != 1) reportInternalError("XMLMessageFormatter", 1855);
  if (status->inserts[0].type != kInsertInteger) reportInternalError("XMLMessageFormatter", 1857);
  writeTextElement(writer, "StatusCode", std::to_string(status->inserts[0].value));
  writeEndTag(writer, "CompletionStatus");
}

// The record chain's address serves as the pool key for the duration of the call. The caller owns
// *text and must release it through the allocator it passed.
void XMLMessageFormatter::formatMessage(GarbageCollectedMemoryAllocator* allocator,
                                        const MessageRecord* chain, char** text) {
  XMLWriter* writer = acquireWriter(chain, allocator, kMessageSize);
  switch (chain->number) {
    case 0:
    case 59:
    case 380:
      writeCompletionStatus(writer, chain);
      break;
    case 1502:
      writeBanner(writer, allocator, chain);
      break;
    default:
      writeMessageElement(writer, allocator, chain);
  }
  *text = releaseWriter(chain);
}

// Opens a JobLogEntry and leaves it open; the caller, or a later message, has to write the end
// tag. A job name element is left out when its environment variable is unset or empty.
void XMLMessageFormatter::entryHeader(XMLWriter* writer, const char* type) const {
  writeStartTag(writer, "JobLogEntry");
  for (const auto& [variable, element] : {std::pair<const char*, const char*>{"TLVParentJob", "ParentJobName"},
                                          {"TLVCurrentJob", "JobName"}}) {
    const char* value = std::getenv(variable);
    if (value != nullptr) {
      writeOptionalTextElement(writer, element, value, static_cast<int>(std::strlen(value)));
    }
  }
  writeTextElement(writer, "Type", type, static_cast<int>(std::strlen(type)));
}

// Handles the messages that formatJobMessage has no case for. It adds to a writer that the caller
// has acquired and will release.
void XMLMessageFormatter::writeGenericJobMessage(XMLWriter* writer,
                                                 const ExceptionMessage& message) const {
  // Only for these two product keys does the message get a JobLogEntry of its own; for the others
  // the bare Message element is written. The same flag decides on the end tag below.
  const bool entry = productKey == 15 || productKey == 16;
  if (entry) entryHeader(writer, "2");
  writeStartTag(writer, "Message");
  if (message.getUserFlag()) {
    char issuer[128];
    int issuerLength = sizeof issuer;
    product_issuer_get(productKey, issuer, &issuerLength);
    writeOptionalTextElement(writer, "Issuer", issuer, issuerLength);
  }
  const char* mnemonic = message_mnemonic_get(message.getMessageNumber());
  writeTextElement(writer, "Mnemonic", mnemonic != nullptr ? mnemonic : "",
                   mnemonic != nullptr ? static_cast<int>(std::strlen(mnemonic)) : 0);
  char prefix[128];
  int prefixLength = sizeof prefix;
  int issuerLength = 0;
  vhmsgpre(productKey, prefix, &prefixLength, &issuerLength);
  std::string text;
  int textOffset = 0;
  int textLength = 0;
  int followingOffset = 0;
  int followingLength = 0;
  // The message text and the texts of its chained messages come back in a single string, and the
  // offset and length pairs mark the two parts. Either element is left out when its part is empty.
  formatExceptionMessageChain(productKey, CountedText{prefixLength, prefix}, message, text,
                              &textOffset, &textLength, &followingOffset, &followingLength);
  writeOptionalTextElement(writer, "Text", text.data() + textOffset, textLength);
  writeOptionalTextElement(writer, "AssociatedMessages", text.data() + followingOffset,
                           followingLength);
  writeEndTag(writer, "Message");
  if (entry) writeEndTag(writer, "JobLogEntry");
}

// Turns one job message into a piece of the job log. A piece need not be balanced: 2875 opens
// elements that 2882 closes in a later call, so the pieces only form valid XML when they are put
// together in message order.
void XMLMessageFormatter::formatJobMessage(const ExceptionMessage& message, std::string& text) {
  const int number = message.getMessageNumber();
  text.clear();
  if (number == 487) {  // ASCII: the argument is the text
    text = argument(message, 0);
    return;
  }
  // Lives only for this call, which is enough because releaseWriterToString copies the result into
  // text and releases the buffer before the return.
  DefaultGarbageCollectedMemoryAllocator allocator;
  XMLWriter* writer = acquireWriter(&message, &allocator, kMessageSize);
  const auto write = [&](const char* name, const std::string& value) {
    writeTextElement(writer, name, value);
  };
  // Leaves both JobLogEntry and TalvaneTask open for one of the task end messages. An empty type
  // or server leaves out its element.
  const auto taskBegin = [&](const char* type, const std::string& server) {
    entryHeader(writer, "3");
    writeStartTag(writer, "TalvaneTask");
    write("Name", argument(message, 0));
    writeOptionalTextElement(writer, "GridDistributionType", type,
                             static_cast<int>(std::strlen(type)));
    writeOptionalTextElement(writer, "GridServer", server.data(), static_cast<int>(server.size()));
  };
  switch (number) {
    case 2187:
      entryHeader(writer, "1");
      writeEndTag(writer, "JobLogEntry");
      break;
    case 2875:
      taskBegin("", "");
      break;
    case 2507:
      taskBegin("1", "");
      break;
    case 2509:
      taskBegin("2", "");
      break;
    case 2525:
      taskBegin("3", argument(message, 1));
      break;
    // Closes what taskBegin opened in an earlier call, innermost element first.
    case 2882:
    case 2508:
    case 2510:
    case 2524:
      writeEndTag(writer, "TalvaneTask");
      writeEndTag(writer, "JobLogEntry");
      break;
    case 2027:
    case 2032:
    case 2189: {
      entryHeader(writer, "4");
      writeStartTag(writer, "Trailer");
      writeStartTag(writer, "CompletionStatus");
      char raw[kMessageTextCapacity];
      int rawLength = 0;
      message_text_get(number, raw, &rawLength);
      writeTextElement(writer, "Text", raw, rawLength);
      // The first chained message must be the status code; the loop below therefore starts at
      // index 1.
      if (message.getChainedMessageCount() < 1) reportInternalError("XMLMessageFormatter", 1523);
      const ExceptionMessage* status = message.getChainedMessage(0);
      if (status->getMessageNumber() != kMsgStatusCode) {
        reportInternalError("XMLMessageFormatter", 1525);
      }
      write("StatusCode", argument(*status, 0));
      writeEndTag(writer, "CompletionStatus");
      for (int i = 1; i < message.getChainedMessageCount(); ++i) {
        const ExceptionMessage* further = message.getChainedMessage(i);
        switch (further->getMessageNumber()) {
          // Example: "1:02:03.45" has its colons at 1 and 4 and its dot at 7. The three parts
          // become 1, 2 and 3, as strtol drops the leading zeros, and the fraction is taken over
          // as text: "PT1H2M3.45S". Without a dot the seconds run to the end and no fraction is
          // added.
          case 2024: {  // JOBTIME: hours:minutes:seconds.fraction
            const std::string time = argument(*further, 0);
            const size_t first = time.find(':');
            const size_t second = time.find(':', first == std::string::npos ? 0 : first + 1);
            const size_t dot = time.find('.', second == std::string::npos ? 0 : second + 1);
            const auto number = [&](size_t from, size_t to) {
              return std::to_string(std::strtol(time.substr(from, to - from).c_str(), nullptr, 10));
            };
            std::string value = "PT" + number(0, first) + "H" + number(first + 1, second) + "M" +
                                number(second + 1, dot) +
                                (dot == std::string::npos ? std::string() : time.substr(dot)) +
                                "S";
            write("ElapsedTime", value);
            break;
          }
          // Accepted in the chain but not written, whereas any number not listed here is an
          // internal error.
          case 2186:
            break;
          case 2947:
            write("ElapsedTimeInMilliseconds", argument(*further, 0));
            break;
          default:
            reportInternalError("XMLMessageFormatter", 1601);
        }
      }
      writeEndTag(writer, "Trailer");
      writeEndTag(writer, "JobLogEntry");
      break;
    }
    // Leaves CustomTask, Log and a CDATA section open until one of the four messages of the next
    // case. What is logged in between is taken as plain characters and needs no escaping, but the
    // first "]]>" in it ends the section.
    case 2881:
      entryHeader(writer, "5");
      writeStartTag(writer, "CustomTask");
      write("Name", argument(message, 0));
      writeRaw(writer, "<Log>");
      writeRaw(writer, "<![CDATA[");
      break;
    case 2878:
    case 3078:
    case 3079:
    case 3081:
      writeRaw(writer, "]]>");
      writeEndTag(writer, "Log");
      // 2878 closes the elements without a status. The other three need two chained messages in
      // fixed order: 3080 with the time stamp, then 2879 with text and status code.
      if (number != 2878) {
        writeStartTag(writer, "CompletionStatus");
        if (message.getChainedMessageCount() < 2) reportInternalError("XMLMessageFormatter", 1903);
        const ExceptionMessage* stamp = message.getChainedMessage(0);
        if (stamp->getMessageNumber() != 3080) reportInternalError("XMLMessageFormatter", 1907);
        write("TimeStamp", argument(*stamp, 0));
        const ExceptionMessage* status = message.getChainedMessage(1);
        if (status->getMessageNumber() != 2879) reportInternalError("XMLMessageFormatter", 1913);
        write("Text", argument(*status, 0));
        write("StatusCode", argument(*status, 1));
        // 3078 has no return code and writes a nil element; 3079 takes it from argument 1 and 3081
        // from argument 0.
        if (number == 3078) {
          writeNilElement(writer, "ReturnCode");
        } else {
          write("ReturnCode", argument(message, number == 3079 ? 1 : 0));
        }
        writeEndTag(writer, "CompletionStatus");
      }
      writeEndTag(writer, "CustomTask");
      writeEndTag(writer, "JobLogEntry");
      break;
    case 2908:  // an already formatted fragment as a message entry
      entryHeader(writer, "2");
      // The fragment is XML already and must not be escaped again, so it is added to the string
      // directly. For that the header has to be moved into text first; a second writer then
      // supplies the end tag, which the release at the end appends behind the fragment.
      releaseWriterToString(&message, text);
      if (message.getArgumentCount() != 1) reportInternalError("XMLMessageFormatter", 482);
      text += argument(message, 0);
      text += '\n';
      writer = acquireWriter(&message, &allocator, kMessageSize);
      writeEndTag(writer, "JobLogEntry");
      break;
    // From here to 3054 a message gives a single element without a JobLogEntry around it, even
    // when its argument is empty.
    case 2025:
      write("JobName", argument(message, 0));
      break;
    case 2026:
      write("UserName", argument(message, 0));
      break;
    case 2401:
      write("DataDirectory", argument(message, 0));
      break;
    case 2876:
      write("StartTime", argument(message, 0));
      break;
    case 2874:
      write("EndTime", argument(message, 0));
      break;
    case 3053:
      write("OriginalStartTime", argument(message, 0));
      break;
    case 3054:
      write("RestartOf", argument(message, 0));
      break;
    case 2880: {
      const std::string server = argument(message, 0);
      writeOptionalTextElement(writer, "Server", server.data(), static_cast<int>(server.size()));
      break;
    }
    case 2879:
      writeStartTag(writer, "CompletionStatus");
      write("Status", argument(message, 0));
      // Without a chained message StatusCode is still written, but empty.
      write("StatusCode", message.getChainedMessageCount() > 0
                              ? argument(*message.getChainedMessage(0), 0)
                              : std::string());
      writeEndTag(writer, "CompletionStatus");
      break;
    // These two are meant to come chained to a trailer message, where the loop above handles them,
    // and not on their own.
    case 2024:
    case 2186:
      reportInternalError("XMLMessageFormatter", 467);
    default:
      writeGenericJobMessage(writer, message);
  }
  releaseWriterToString(&message, text);
}

// Starts an entry whose text follows outside this method. JobLogEntry, Message, Text and the CDATA
// section stay open until endTextEntry, so the two calls must come in pairs.
void XMLMessageFormatter::beginTextEntry(const ExceptionMessage& message, std::string& text) {
  text.clear();
  DefaultGarbageCollectedMemoryAllocator allocator;
  XMLWriter* writer = acquireWriter(&message, &allocator, kMessageSize);
  writeStartTag(writer, "JobLogEntry");
  writeTextElement(writer, "Type", "2", 1);
  writeStartTag(writer, "Message");
  // Only messages without the user flag are accepted, and they must have a mnemonic;
  // writeGenericJobMessage is more lenient on both points.
  if (message.getUserFlag()) reportInternalError("XMLMessageFormatter", 1765);
  const char* mnemonic = message_mnemonic_get(message.getMessageNumber());
  if (mnemonic == nullptr) reportInternalError("XMLMessageFormatter", 1768);
  writeTextElement(writer, "Mnemonic", mnemonic, static_cast<int>(std::strlen(mnemonic)));
  writeRaw(writer, "<Text>");
  writeRaw(writer, "<![CDATA[");
  releaseWriterToString(&message, text);
}

// Closes the four levels that beginTextEntry opened, in reverse order. The message serves only as
// the pool key here, so its content has no effect.
void XMLMessageFormatter::endTextEntry(const ExceptionMessage& message, std::string& text) {
  text.clear();
  DefaultGarbageCollectedMemoryAllocator allocator;
  XMLWriter* writer = acquireWriter(&message, &allocator, kMessageSize);
  writeRaw(writer, "]]>");
  writeEndTag(writer, "Text");
  writeEndTag(writer, "Message");
  writeEndTag(writer, "JobLogEntry");
  releaseWriterToString(&message, text);
}

// Works from the summary alone, whose address is also the pool key; the entry list and the two
// parameters after it are ignored. The caller owns *text, as with formatMessage.
void XMLMessageFormatter::formatStatistics(GarbageCollectedMemoryAllocator* allocator,
                                           const StatisticsEntryList*, const char*, int,
                                           const StatisticsSummary* summary, char** text) {
  XMLWriter* writer = acquireWriter(summary, allocator, kStatisticsSize);
  writeStartTag(writer, "Statistics");
  writeTextElement(writer, "Type", std::to_string(summary->kind));
  for (const StatisticsLayoutNode* source =
           summary->sources != nullptr ? summary->sources->first : nullptr;
       source != nullptr; source = source->next) {
    writeStartTag(writer, "Source");
    // Name and version are wrapped as a one-line description, so writeDescriptionElement can join
    // them in its usual form.
    DescriptionLine line{source->name, source->version, nullptr};
    writeDescriptionElement(writer, "Description", &line);
    int length = 0;
    const char* label = textOf(source->label, &length);
    writeOptionalTextElement(writer, "Number", label, length);
    // A number of 0 means no side and writes no element.
    if (source->number != 0) writeTextElement(writer, "Side", std::to_string(source->number));
    writeEndTag(writer, "Source");
  }
  // The meaning of a figure depends on its position and on the kind: kind 1 reads f[0] to f[6],
  // kind 2 reads f[0] to f[17]. Whoever fills the summary must keep to the same order.
  const double* f = summary->figures;
  if (summary->kind == 1) {
    writeStartTag(writer, "Task");
    writeNumberElement(writer, "RecordsRead", f[0]);
    writeNumberElement(writer, "DataRead", f[1]);
    writeNumberElement(writer, "RecordsProcessed", f[2]);
    writeNumberElement(writer, "DataProcessed", f[3]);
    writeNumberElementIfPositive(writer, "RecordsDeleted", f[4]);
    writeNumberElementIfPositive(writer, "DataDeleted", f[5]);
    writeNumberElement(writer, "RecordLength", f[6]);
    writeEndTag(writer, "Task");
  } else if (summary->kind == 2) {
    static const char* const kPaired[] = {"RecordsPairedLeft",    "DataPairedLeft",
                                          "RecordsPairedRight",   "DataPairedRight",
                                          "RecordsUnpairedLeft",  "DataUnpairedLeft",
                                          "RecordsUnpairedRight", "DataUnpairedRight"};
    static const char* const kDeleted[] = {"RecordsDeletedLeft", "DataDeletedLeft",
                                           "RecordsDeletedRight", "DataDeletedRight"};
    writeStartTag(writer, "JoinTask");
    writeNumberElement(writer, "RecordsReadLeft", f[0]);
    writeNumberElement(writer, "DataReadLeft", f[1]);
    writeNumberElement(writer, "RecordsReadRight", f[2]);
    writeNumberElement(writer, "DataReadRight", f[3]);
    // The name tables run parallel to the figures: i = 3 pairs "DataPairedRight" with f[7]. The
    // eight names cover f[4] to f[11] and the four deletion names f[12] to f[15], so a new name
    // shifts everything behind it.
    for (int i = 0; i < 8; ++i) writeNumberElementIfNotNegative(writer, kPaired[i], f[4 + i]);
    for (int i = 0; i < 4; ++i) writeNumberElementIfPositive(writer, kDeleted[i], f[12 + i]);
    writeNumberElement(writer, "RecordLengthLeft", f[16]);
    writeNumberElement(writer, "RecordLengthRight", f[17]);
    writeEndTag(writer, "JoinTask");
  } else {
    reportInternalError("XMLMessageFormatter", 645);
  }
  for (const StatisticsLayoutNode* target =
           summary->targets != nullptr ? summary->targets->first : nullptr;
       target != nullptr; target = target->next) {
    writeStartTag(writer, "Target");
    DescriptionLine line{target->name, target->version, nullptr};
    writeDescriptionElement(writer, "Description", &line);
    int length = 0;
    const char* label = textOf(target->label, &length);
    writeOptionalTextElement(writer, "Number", label, length);
    // A target without layouts gets no Layout element; writeDescriptionElement would treat a null
    // list as an internal error.
    if (target->layouts != nullptr) {
      writeStartTag(writer, "Layout");
      writeDescriptionElement(writer, "Description", target->layouts);
      writeEndTag(writer, "Layout");
    }
    writeNumberElement(writer, "RecordsOutput", target->recordsWritten);
    writeNumberElement(writer, "DataOutput", target->bytesWritten);
    writeNumberElementIfPositive(writer, "RecordsDeleted", target->recordsDeleted);
    writeNumberElementIfPositive(writer, "DataDeleted", target->bytesDeleted);
    writeNumberElement(writer, "RecordLength", target->longestRecord);
    writeEndTag(writer, "Target");
  }
  // The task's guideline takes precedence over the job's, and zero means not set. Origin tells
  // which one applied, 1 for the task and 2 for the job; with neither, the whole element is left
  // out.
  int origin = 0;
  double guideline = 0;
  if (summary->taskMemoryGuideline != 0) {
    origin = 1;
    guideline = summary->taskMemoryGuideline;
  } else if (summary->jobMemoryGuideline != 0) {
    origin = 2;
    guideline = summary->jobMemoryGuideline;
  }
  if (origin != 0) {
    writeStartTag(writer, "MemoryGuideline");
    writeNumberElement(writer, "Origin", origin);
    writeNumberElement(writer, "SizeInMegaBytes", guideline);
    writeEndTag(writer, "MemoryGuideline");
  }
  writeStartTag(writer, "VirtualMemoryAllocated");
  writeNumberElement(writer, "SizeInMegaBytes", summary->virtualMemory);
  writeEndTag(writer, "VirtualMemoryAllocated");
  writeStartTag(writer, "PhysicalMemoryUsed");
  writeNumberElement(writer, "SizeInMegaBytes", summary->physicalMemory);
  writeEndTag(writer, "PhysicalMemoryUsed");
  writeNumberElement(writer, "Workspace", summary->workspace);

  // Both times are written twice from the same ticks, once as a duration cut to hundredths and
  // once in milliseconds, so the second form can be the finer one.
  writeTextElement(writer, "ElapsedTime", formatDuration(summary->elapsedTicks));
  writeTextElement(writer, "ElapsedTimeInMilliseconds", formatMilliseconds(summary->elapsedTicks));
  writeTextElement(writer, "CPUTime", formatDuration(summary->cpuTicks));
  writeTextElement(writer, "CPUTimeInMilliseconds", formatMilliseconds(summary->cpuTicks));
  writeEndTag(writer, "Statistics");
  *text = releaseWriter(summary);
}
