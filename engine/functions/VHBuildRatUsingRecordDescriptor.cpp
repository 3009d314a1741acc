// Record procedures over set-of-values descriptors; see VHBuildRatUsingRecordDescriptor.h.
#include "engine/functions/VHBuildRatUsingRecordDescriptor.h"

#include <cstdio>
#include <memory>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecmsg.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhrfm1in.h"

namespace {

// Cuts an input buffer into records for a sort's address table and builds output records from
// prepared values, both through a record descriptor. The input side walks the buffer with the
// descriptor's iterator, discards short records, cuts long ones, stores the addresses of the rest
// and then settles the counters once after the loop. The output side needs its calls in order:
// outputvalues_new makes the arrays, outputvalues_build refills them for each record, and
// outputvalues_free releases them.
constexpr int kMsgShortRecord = 194;      // SHREC
constexpr int kMsgShortJoinRecord = 1930;  // SHRECJ
constexpr std::uint32_t kDidNotFit = 1;
constexpr std::uint32_t kLimitPassed = 2;

// Both messages carry the record number as text, because it is kept as a double and may exceed a
// 32-bit integer insert; "%.0f" prints it without a fraction. A nonzero join side selects the
// message that also names the side.
void reportShort(const RecordInstance* record, double number, std::int32_t length,
                 std::int32_t minimum) {
  char text[32];
  const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
  if (record->joinSide != 0) {
    const std::int32_t side = record->joinSide;
    vhperr(kMsgShortJoinRecord, 32, nullptr, 5, kInsertText, text, textLength, kInsertText,
           record->sourceName, record->sourceNameLength, kInsertInteger, &side, 4,
           kInsertInteger, &length, 4, kInsertInteger, &minimum, 4);
  } else {
    vhperr(kMsgShortRecord, 32, nullptr, 4, kInsertText, text, textLength, kInsertText,
           record->sourceName, record->sourceNameLength, kInsertInteger, &length, 4,
           kInsertInteger, &minimum, 4);
  }
}

}  // namespace

int VHBuildRatUsingRecordDescriptor(RecordDescriptor* descriptor, std::int32_t prefix,
                                    std::int32_t maximumLength, std::int32_t minimumLength,
                                    InputCounters* statistics, RecordInstance* record,
                                    ValueEvaluationState*, std::int64_t available,
                                    char*** cursor, char** buffer, std::int32_t* count) {
  if (descriptor == nullptr || statistics == nullptr || record == nullptr || cursor == nullptr ||
      buffer == nullptr || count == nullptr) {
    reportInternalError("VHBuildRatUsingRecordDescriptor", 1);
  }
  // On entry *count is the room in the address table; it is overwritten with the number taken only
  // at the end.
  const std::int32_t most = *count;
  std::int32_t seen = 0;
  std::int32_t taken = 0;
  double shortRecords = 0;
  double shortBytes = 0;
  std::int32_t largest = 0;
  const auto control = static_cast<std::int32_t>(descriptor->getControlLength());
  std::unique_ptr<RecordIterator> records(descriptor->newRecordIterator());
  if (records == nullptr) reportInternalError("VHBuildRatUsingRecordDescriptor", 2);
  // A negative byte count must become 0 here: cast directly, -1 would turn into 4294967295 and the
  // iterator would run far past the buffer.
  records->start(reinterpret_cast<const unsigned char*>(*buffer),
                 static_cast<std::uint32_t>(available > 0 ? available : 0));
  // Only taken records use up table entries, so short records do not count towards the limit and
  // the loop may consume more records than *count.
  while (taken < most && records->getCurrentRecord() != nullptr) {
    auto length = static_cast<std::int32_t>(records->getCurrentLength());
    // Numbers count from 1 across buffers and include discarded records: with 100 read before and
    // 4 seen here, this is record 105.
    const double number = record->recordsReadBefore + seen + 1;
    // A record that cannot even hold its control words and prefix is as short as one below the
    // minimum: its data length would be negative.
    if (length < minimumLength || length < control + prefix) {
      if (record->sourceName == nullptr) reportInternalError("VHBuildRatUsingRecordDescriptor", 125);
      reportShort(record, number, length, minimumLength);
      shortRecords += 1;
      // A record shorter than its control words adds 0 rather than a negative amount; with 4
      // control bytes, a 10-byte record adds 6 and a 3-byte one adds 0.
      shortBytes += length > control ? length - control : 0;
    } else {
      if (length > maximumLength) {
        if (record->sourceName == nullptr) {
          reportInternalError("VHBuildRatUsingRecordDescriptor", 172);
        }
        vhIssueRecordTruncationMessage(record->joinSide, record->sourceName,
                                       record->sourceNameLength, maximumLength, number, length);
        // Only this local length is cut. The iterator still steps over the whole record, so the
        // next one is found at its true start.
        length = maximumLength;
      }
      // Measured after the cut: a 120-byte record with maximum 100, control 4 and prefix 2 counts
      // as 94 data bytes.
      const std::int32_t data = length - control - prefix;
      if (data > largest) largest = data;
      **cursor = const_cast<char*>(reinterpret_cast<const char*>(records->getCurrentRecord()));
      ++*cursor;
      ++taken;
    }
    ++seen;
    records->next();
  }
  const double consumed = records->getOffset();
  statistics->recordsRead += seen;
  statistics->recordsDiscarded += shortRecords;
  statistics->bytesDiscarded += shortBytes;
  if (largest > statistics->longestDelivered) statistics->longestDelivered = largest;
  // Control words and prefixes of all records seen, short ones included, are taken off: three
  // 50-byte records with control 4 and prefix 2 give 150 - 12 - 6 = 132.
  statistics->bytesRead += consumed - static_cast<double>(control) * seen -
                           static_cast<double>(prefix) * seen;
  *count = taken;
  *buffer += static_cast<std::int64_t>(consumed);
  return 42;
}

int recorddescriptor_has_iterator(RecordDescriptor* descriptor) {
  if (descriptor == nullptr) return 0;
  std::unique_ptr<RecordIterator> records(descriptor->newRecordIterator());
  return records != nullptr ? 1 : 0;
}

OutputValueArrays* outputvalues_new(const ReformatInputDescriptor* entry) {
  if (entry == nullptr) reportInternalError("VHBuildRatUsingRecordDescriptor", 4);
  auto* arrays = new OutputValueArrays{};
  arrays->count = entry->stepCount > 0 ? entry->stepCount : 0;
  // An entry without steps still gets arrays of one element, while count stays 0.
  const auto n = static_cast<size_t>(arrays->count > 0 ? arrays->count : 1);
  arrays->values = new NewFieldValue[n]();
  arrays->converters = new ValueFormatConverter*[n]();
  arrays->statuses = new std::uint32_t[n]();
  return arrays;
}

int outputvalues_build(const ReformatInputDescriptor* entry, unsigned char* output,
                       std::uint64_t capacity, OutputValueArrays* arrays, std::uint32_t* length,
                       std::int32_t* limit) {
  auto* descriptor = entry != nullptr
                         ? static_cast<SetOfValuesRecordDescriptor*>(entry->targetDescriptor)
                         : nullptr;
  // Arrays made for an entry with fewer steps would be overrun by the loop below.
  if (descriptor == nullptr || arrays == nullptr || arrays->count < entry->stepCount) {
    reportInternalError("VHBuildRatUsingRecordDescriptor", 3);
  }
  for (std::int32_t i = 0; i < entry->stepCount; ++i) {
    const ReformatStep& step = entry->steps[i];
    const bool present = step.active != 0 && step.value != nullptr;
    // A present value of length 0 is an empty value, which differs from an absent one; a negative
    // length also becomes 0.
    arrays->values[i] = NewFieldValue{
        reinterpret_cast<const unsigned char*>(step.value),
        present && step.valueLength > 0 ? static_cast<std::uint32_t>(step.valueLength) : 0,
        present};
    arrays->converters[i] = nullptr;
  }
  RecordOutputArea area{output, capacity, 0};
  // The two flag bits are independent: a result of 3 sets *limit to 1 and still answers 0 for a
  // record that did not fit.
  const std::uint32_t flags =
      descriptor->buildRecord(arrays->values, arrays->converters, arrays->statuses, area);
  *length = static_cast<std::uint32_t>(area.position);
  *limit = (flags & kLimitPassed) != 0 ? 1 : 0;
  return (flags & kDidNotFit) != 0 ? 0 : 1;
}

void outputvalues_free(OutputValueArrays* arrays) {
  if (arrays == nullptr) return;
  delete[] arrays->values;
  // Frees the pointer array alone, not any converter it points to.
  delete[] arrays->converters;
  delete[] arrays->statuses;
  delete arrays;
}
