// Fixed-length input records. Records follow one another, or fill blocks whose tails too short
// for a record are passed over. Each delivered pointer is the start of the record's slot (its
// prefix, when the format has one); no lengths are written.
#include <cstring>

#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"

namespace {

// With a prefix, the entry is the first six bytes of the slot, copied as they stand; otherwise it
// is worked out from the file position, whose one-based byte becomes a zero-based offset.
inline void fillPosition(RecordPositionEntry* entry, const char* record, int32_t prefixLength,
                         const FilePosition& here) {
  if (prefixLength != 0) {
    std::memcpy(static_cast<void*>(entry), record, 6);
  } else {
    entry->unit = here.unit & 0xffffffffu;
    entry->offset = static_cast<uint16_t>(here.byte - 1);
  }
}

}  // namespace

// On entry *count is the room in the pointer array; on return it is the number delivered, and
// *cursor stands just past the last byte consumed.
int vhbrrff(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count) {
  auto* format = static_cast<FixedInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  FilePosition here = *position;
  if (format->recordsToSkip > 0) {
    // Must come before the locals below are set: the skip gets here and available by address, and
    // cursor and count as well.
    vh_skip_records(vhbrrff, &format->recordsToSkip, nullptr, nullptr, &here, info, record, state,
                    &available, pointers, lengths, positions, cursor, count);
  }
  const int64_t stride =
      vh_round_to_alignment(format->prefixLength + format->recordLength, format->alignment);
  const int32_t room = *count;
  char* next = *cursor;
  int64_t left = available;
  int32_t delivered = 0;

  if (format->unblocked != 0 || format->blockSize <= 0) {
    // Whole records only: with 250 bytes and a stride of 100, two are delivered, the cursor moves
    // 200 and the last 50 bytes stay unconsumed. A zero stride delivers nothing.
    int64_t fit = stride > 0 ? left / stride : 0;
    if (fit > room) fit = room;
    delivered = static_cast<int32_t>(fit);
    for (int32_t i = 0; i < delivered; ++i) pointers[i] = next + i * stride;
    if (positions != nullptr) {
      for (int32_t i = 0; i < delivered; ++i) {
        fillPosition(&positions[i], pointers[i], format->prefixLength, here);
        vh_advance_position(&here, stride);
      }
    }
    next += fit * stride;
  } else {
    const int64_t blockSize = format->blockSize;
    // Offset inside the current block, from one-based 512-byte units: block size 1024, unit 4,
    // byte 101 give (3 % 2) * 512 + 100 = 612.
    int64_t t = static_cast<int64_t>((here.unit - 1) % static_cast<uint64_t>(blockSize / 512)) *
                    512 + here.byte - 1;
    while (delivered < room) {
      // An exact fit still counts: with blocks of 1024 and a stride of 100, a record may start at
      // 924, but at 1000 the last 24 bytes are passed over.
      if (blockSize - stride < t) {
        // The rest of the block cannot hold a record: pass over the block's tail.
        int64_t tail = blockSize - t;
        if (tail > left) tail = left;
        next += tail;
        left -= tail;
        vh_advance_position(&here, tail);
        t = 0;
        continue;
      }
      if (left < stride) break;
      pointers[delivered] = next;
      if (positions != nullptr) {
        fillPosition(&positions[delivered], next, format->prefixLength, here);
      }
      ++delivered;
      next += stride;
      left -= stride;
      vh_advance_position(&here, stride);
      t += stride;
    }
  }

  const int32_t length = format->recordLength - format->lengthAdjustment;
  if (delivered > 0) {
    if (length > counters->longestDelivered) counters->longestDelivered = length;
    if (length > counters->longestRead) counters->longestRead = length;
    counters->recordsRead += delivered;
    // Widened before multiplying, so that the product cannot overflow 32 bits.
    counters->bytesRead += static_cast<double>(length) * delivered;
  }
  *count = delivered;
  *cursor = next;
  return 42;
}
