// Variable-length input records with a header in front of each record: plain 2- or 4-byte
// big-endian record headers, Micro Focus headers and native length words.
//
// Each delivered record is rewritten in place into the engine's internal variable form: a
// 2-byte big-endian data length directly in front of the record (its prefix, then its data), and
// the delivered pointer points at that length word. A record longer than the maximum is cut to
// it (message 39); when its tail lies beyond the buffer, the tail is passed over at the start of
// the next call.
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhrecmsg.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHBuildRatUsingRecordDescriptor.h"
#include "engine/records/vhrecproc.h"

namespace {

constexpr int kMsgInvalidLength = 25;
constexpr int kMsgMicroFocusHeader = 566;

inline int32_t bigEndian16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

void reportShortRecord(const RecordInstance* record, double number, int32_t length,
                       int32_t minimum) {
  char text[32];
  const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
  if (record->joinSide != 0) {
    const int32_t side = record->joinSide;
    vhperr(1930, 32, nullptr, 5, kInsertText, text, textLength, kInsertText, record->sourceName,
           record->sourceNameLength, kInsertInteger, &side, 4, kInsertInteger, &length, 4,
           kInsertInteger, &minimum, 4);
  } else {
    vhperr(194, 32, nullptr, 4, kInsertText, text, textLength, kInsertText, record->sourceName,
           record->sourceNameLength, kInsertInteger, &length, 4, kInsertInteger, &minimum, 4);
  }
}

[[noreturn]] void raiseInvalidLength(int32_t value, double number) {
  char text[32];
  const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
  vhperr_raise(kMsgInvalidLength, 1024, 2, kInsertInteger, &value, 4, kInsertText, text,
               textLength);
}

}  // namespace

int32_t vh_variable_header_value(const VariableInputFormat* format, const uint8_t* p,
                                 int32_t* padding) {
  int32_t value = 0;
  *padding = 0;
  if (format->microFocus != 0) {
    if ((p[0] & 0x40) == 0) vhperr_raise(kMsgMicroFocusHeader, 1024, 0);
    value = format->headerSize == 4 ? bigEndian16(p + 2) : (bigEndian16(p) & ~0x4000);
    if (value < 4) *padding = 4 - value;
  } else if (format->nativeLengthWord != 0) {
    std::memcpy(&value, p, 4);
  } else {
    value = static_cast<int16_t>(static_cast<uint16_t>(bigEndian16(p)));
  }
  if (format->lengthCountsTwo != 0) value -= 2;
  return value;
}

int vhbrrfv(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count) {
  auto* format = static_cast<VariableInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  if (record == nullptr || record->sourceName == nullptr) reportInternalError("modules/vhbrrfv", 485);
  FilePosition here = *position;
  if (format->recordsToSkip > 0) {
    vh_skip_records(vhbrrfv, &format->recordsToSkip, &format->maxLength, &format->minLength,
                    &here, info, record, state, &available, pointers, lengths, positions, cursor,
                    count);
  }
  // A buffer-interface object that cuts records of its own is not built.
  if (format->bufferApiIo != nullptr)
    vh_raise_not_built("not built: buffer interfaces that cut their own records");
  if (format->recordDescriptor != nullptr) {
    // Records that carry their own value table are cut by their descriptor. Its lengths are
    // whole records, the length word included; the format's count the bytes after the word.
    char** table = pointers;
    const int status = VHBuildRatUsingRecordDescriptor(
        static_cast<RecordDescriptor*>(format->recordDescriptor), format->prefixLength,
        format->maxLength + 2, format->minLength + 2, counters, record, state, available, &table,
        cursor, count);
    if (positions != nullptr) {
      std::memset(static_cast<void*>(positions), 0,
                  sizeof(RecordPositionEntry) * static_cast<size_t>(*count));
    }
    return status;
  }

  auto* next = reinterpret_cast<uint8_t*>(*cursor);
  int64_t left = available;
  if (format->carriedBytes > 0) {
    const int64_t pass = format->carriedBytes < left ? format->carriedBytes : left;
    next += pass;
    left -= pass;
    format->carriedBytes -= static_cast<int32_t>(pass);
    vh_advance_position(&here, pass);
  }

  const int32_t header = format->headerSize;
  const int32_t prefix = format->prefixLength;
  const int32_t trailer = format->nativeLengthWord != 0 ? header : 0;
  const bool blocked = format->unblocked == 0 && format->blockSize > 0;
  const int32_t room = *count;
  int32_t delivered = 0;
  int32_t discarded = 0;
  double bytesRead = 0;
  double bytesDiscarded = 0;
  int32_t longestDelivered = counters->longestDelivered;
  int32_t longestRead = counters->longestRead;
  int64_t pullBack = 0;

  while (delivered < room && left >= prefix + header) {
    const double number = vh_record_number(record, delivered + discarded);
    int32_t padding = 0;
    const int32_t value = vh_variable_header_value(format, next, &padding);
    if (value < 0) {
      if (value != -1 || !blocked) raiseInvalidLength(value, number);
      // The rest of the block is unused.
      const int64_t t =
          static_cast<int64_t>((here.unit - 1) % static_cast<uint64_t>(format->blockSize / 512)) *
              512 + here.byte - 1;
      const int64_t rest = format->blockSize - t % format->blockSize;
      if (rest > left) break;
      next += rest;
      left -= rest;
      vh_advance_position(&here, rest);
      continue;
    }
    int32_t length = value - format->countedHeaderBytes;
    if (length < 0) raiseInvalidLength(value, number);
    int64_t size =
        vh_round_to_alignment(static_cast<int64_t>(prefix) + header + length + padding,
                              format->alignment) +
        trailer;
    if (size > left) {
      const int64_t needed = static_cast<int64_t>(prefix) + header + format->maxLength;
      if (length >= format->maxLength && left >= needed) {
        // Over-long and its tail is beyond the buffer: cut it now, pass over the tail later.
        format->carriedBytes = static_cast<int32_t>(size - left);
        pullBack = size - left;
      } else {
        break;
      }
    }
    bytesRead += length;
    if (length > longestRead) longestRead = length;
    if (length > format->maxLength) {
      vhIssueRecordTruncationMessage(record->joinSide, record->sourceName,
                                     record->sourceNameLength, format->maxLength, number, length);
      length = format->maxLength;
    }
    if (length < format->minLength) {
      ++discarded;
      bytesDiscarded += length;
      reportShortRecord(record, number, length, format->minLength);
    } else {
      uint8_t* word = next + header - 2;
      if (header == 4 && format->nativeLengthWord == 0) {
        next[0] = 0;
        next[1] = 0;
      }
      word[0] = static_cast<uint8_t>(length >> 8);
      word[1] = static_cast<uint8_t>(length);
      pointers[delivered] = reinterpret_cast<char*>(word);
      if (positions != nullptr) {
        if (prefix != 0) {
          std::memcpy(static_cast<void*>(&positions[delivered]), next + 2, 6);
        } else {
          positions[delivered].unit = here.unit & 0xffffffffu;
          positions[delivered].offset = static_cast<uint16_t>(here.byte - 1);
        }
      }
      if (length > longestDelivered) longestDelivered = length;
      ++delivered;
    }
    if (pullBack > 0) size -= pullBack;
    next += size;
    left -= size;
    vh_advance_position(&here, size);
    if (pullBack > 0 || left < header) break;
  }

  counters->recordsRead += delivered + discarded;
  counters->recordsDiscarded += discarded;
  counters->bytesRead += bytesRead;
  counters->bytesDiscarded += bytesDiscarded;
  counters->longestDelivered = longestDelivered;
  counters->longestRead = longestRead;
  *count = delivered;
  *cursor = reinterpret_cast<char*>(next);
  return 42;
}

int vhbrtodo(FilePosition*, RecLevelProcInfo* info, RecordInstance*, ValueEvaluationState*,
             int64_t, char**, int32_t*, RecordPositionEntry*, char**, int32_t*) {
  const auto* format = static_cast<const VariableInputFormat*>(info->format);
  if (format->delimited != nullptr && format->delimited->noTerminatorsInFields != 0) {
    reportInternalError("modules/vhbrtodo", 192);
  }
  // Records measured by their layout need the layout length routine, which is not built.
  vh_raise_not_built("not built: records measured by their layout");
}
