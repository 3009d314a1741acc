// Block procedures: whole input buffers cut straight into key address entries, without a
// record procedure and a level procedure in between. Fixed records stay where they lie in the
// buffer; variable records too, unless they are shorter than the key, when they are copied,
// padded, into the short-record area.
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhrecmsg.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Cuts up to room fixed records (blocks as vhbrrff) into the table; answers the entries made and
// moves the cursor past what was consumed.
int32_t cutFixed(const FixedInputFormat* format, FilePosition here, int64_t available,
                 unsigned char** table, char** cursor, int32_t room, int32_t entryOffset) {
  // Distance from one record's start to the next. Prefix and data are rounded as one length, so
  // alignment bytes lie behind the data and not between prefix and data.
  const int64_t stride =
      vh_round_to_alignment(format->prefixLength + format->recordLength, format->alignment);
  char* next = *cursor;
  int32_t made = 0;
  if (format->unblocked != 0 || format->blockSize <= 0) {
    // Only whole records are taken, and a partial one at the end stays unconsumed. With 1050
    // bytes, a stride of 100 and room for 8, fit is 10, then 8, and the cursor moves 800 bytes. No
    // room or a zero stride gives 0 and avoids dividing by zero.
    int64_t fit = room <= 0 || stride <= 0 ? 0 : available / stride;
    if (fit > room) fit = room;
    for (int64_t i = 0; i < fit; ++i) {
      table[i] = reinterpret_cast<unsigned char*>(next + i * stride + entryOffset);
    }
    made = static_cast<int32_t>(fit);
    next += fit * stride;
  } else {
    const int64_t blockSize = format->blockSize;
    // Offset inside the current block, from the 1-based unit and byte of the position, a unit
    // being 512 bytes. With blocks of 1024 bytes, unit 4 and byte 101 give (3 % 2) * 512 + 100 =
    // 612. It is worked out afresh on each call, so the position must belong to the byte under the
    // cursor.
    int64_t t = static_cast<int64_t>((here.unit - 1) % static_cast<uint64_t>(blockSize / 512)) *
                    512 + here.byte - 1;
    int64_t left = available;
    while (made < room) {
      // Records do not cross a block end, so a rest smaller than a stride is passed over. With
      // 1024-byte blocks and a stride of 100, a record may start at offset 924 at the latest; at
      // offset 1012 the last 12 bytes are skipped. When the buffer ends first, only the bytes left
      // are taken.
      if (blockSize - stride < t) {
        const int64_t tail = blockSize - t < left ? blockSize - t : left;
        next += tail;
        left -= tail;
        t = 0;
        continue;
      }
      if (left < stride) break;
      table[made++] = reinterpret_cast<unsigned char*>(next + entryOffset);
      next += stride;
      left -= stride;
      t += stride;
    }
  }
  *cursor = next;
  return made;
}

// 1 when a key field of the record has a zero null-indicator byte.
bool nullKeyIn(const unsigned char* record, const KeyDescList* keys) {
  for (int32_t i = 0; i < keys->partCount; ++i) {
    const KeyPart& part = keys->parts[i];
    // The offset counts from the start of the record, so a caller must first take the entry offset
    // off a table entry.
    if (part.nullIndicatorKind != 0 && record[part.nullIndicatorOffset] == 0) return true;
  }
  return false;
}

}  // namespace

// Works in rounds no larger than the table: with 250 records to skip and room for 100, they take
// 100, 100 and 50. What is still to be skipped lives in the format, so a buffer that runs out
// leaves the rest to the next call. Position, available bytes and cursor move together, because
// cutFixed derives the block offset from the position.
void vh_skip_block_records(FilePosition* position, FixedInputFormat* format, int64_t* available,
                           unsigned char** table, char** cursor, int32_t room,
                           int32_t entryOffset) {
  while (format->recordsToSkip > 0 && *available > 0) {
    // Skipped records are cut into the table, to be overwritten; they count nowhere.
    char* before = *cursor;
    const int32_t skipped =
        cutFixed(format, *position, *available, table, cursor,
                 format->recordsToSkip < room ? format->recordsToSkip : room, entryOffset);
    format->recordsToSkip -= skipped;
    *available -= *cursor - before;
    vh_advance_position(position, *cursor - before);
    // Less than one record is left, so another round would get no further. The test follows the
    // updates because the tail of a block may have been passed even though no record was cut.
    if (skipped == 0) break;
  }
}

// The count brings in the room of the table and takes out the entries made. The position is
// followed in a local copy, so the caller's own stays where it was. The null-key flag is set to 1
// but not cleared here.
int vh_cut_fixed_block(FilePosition* position, RecLevelProcInfo* info, RecordSetInfo* set,
                       RecordInstance*, ValueEvaluationState*, int64_t available,
                       unsigned char** table, char** cursor, int32_t* count, int32_t* nullKey) {
  auto* format = static_cast<FixedInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  FilePosition here = *position;
  const int64_t stride =
      vh_round_to_alignment(format->prefixLength + format->recordLength, format->alignment);
  // Skipping lowers the available bytes and moves the local position, but the cut after it still
  // gets the full room, since entries of skipped records may be overwritten.
  vh_skip_block_records(&here, format, &available, table, cursor, *count, set->entryOffset);
  const int32_t made = cutFixed(format, here, available, table, cursor, *count, set->entryOffset);
  const int32_t length = format->recordLength - format->lengthAdjustment;
  counters->recordsRead += made;
  counters->recordsKept += made;
  counters->bytesRead += static_cast<double>(made) * length;
  counters->bytesKept += static_cast<double>(made) * length;
  // Overhead is the whole stride, with prefix and alignment bytes; the plain byte totals use the
  // record length less its adjustment.
  counters->bytesKeptWithOverhead += static_cast<double>(made) * static_cast<double>(stride);
  if (made > 0) {
    if (set->shortestRecord != nullptr && format->recordLength < *set->shortestRecord) {
      *set->shortestRecord = format->recordLength;
    }
    if (set->globalShortest != nullptr && format->recordLength < *set->globalShortest) {
      *set->globalShortest = format->recordLength;
    }
  }
  if (set->postProcess != 0 && made > 0)
    vh_raise_not_built("not built: post-processing of cut records");
  if (nullKey != nullptr && set->keys != nullptr && set->keys->partCount > 0 &&
      set->nullChecking != 0) {
    for (int32_t i = 0; i < made; ++i) {
      if (nullKeyIn(table[i] - set->entryOffset, set->keys)) {
        *nullKey = 1;
        break;
      }
    }
  }
  *count = made;
  return 42;
}

// The processing descriptor alone steers this cut: position, counters and null-key flag stay
// untouched here.
int vh_block_proc_fixed_wrapper(FilePosition*, RecLevelProcInfo*, RecordSetInfo* set,
                                RecordInstance*, ValueEvaluationState*, int64_t available,
                                unsigned char** table, char** cursor, int32_t* count, int32_t*) {
  return vh_move_fixed_block(set->processing, available, table,
                             reinterpret_cast<unsigned char**>(cursor), count);
}

int vh_block_proc_variable_wrapper(FilePosition*, RecLevelProcInfo*, RecordSetInfo* set,
                                   RecordInstance*, ValueEvaluationState*, int64_t available,
                                   unsigned char** table, char** cursor, int32_t* count,
                                   int32_t*) {
  return vh_move_variable_block(set->processing, available, table,
                                reinterpret_cast<unsigned char**>(cursor), count);
}

// Gives the variable move the same parameters as vhbk1vb. No short records are made, and the
// consumed length is set to 0, not measured. The answer is 1 when no entry was made, otherwise 0;
// the move's own result is dropped.
int vh_block_proc_sorter_wrapper(FilePosition*, RecLevelProcInfo*, RecordSetInfo* set,
                                 RecordInstance*, ValueEvaluationState*, int64_t available,
                                 int64_t, unsigned char** table, char** cursor, char**,
                                 int32_t* count, unsigned char**, int32_t* shortCount,
                                 int64_t* consumed) {
  vh_move_variable_block(set->processing, available, table,
                         reinterpret_cast<unsigned char**>(cursor), count);
  *shortCount = 0;
  *consumed = 0;
  return *count == 0 ? 1 : 0;
}

// Answers 1 when the table is full, 2 when the short-record table or area is full, and 0 when the
// input ends the loop. With 1 or 2 the record at hand stays under the cursor, its header
// unchanged, so a later call can cut it. Both counts bring in room and take out entries.
int vhbk1vb(FilePosition* position, RecLevelProcInfo* info, RecordSetInfo* set,
            RecordInstance* record, ValueEvaluationState*, int64_t available, int64_t shortFree,
            unsigned char** table, char** cursor, char** shortCursor, int32_t* count,
            unsigned char** shortTable, int32_t* shortCount, int64_t* consumed) {
  auto* format = static_cast<VariableInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  if (record == nullptr || record->sourceName == nullptr) reportInternalError("modules/vhbk1vb", 563);
  const RecordProcessingDescriptor* processing = set->processing;
  const auto keyLength = static_cast<int32_t>(processing->keyLength);
  FilePosition here = *position;
  auto* next = reinterpret_cast<uint8_t*>(*cursor);
  int64_t left = available;
  const uint8_t* begin = next;
  // The rest of an over-long record cut by an earlier call comes first and is passed over. If 5000
  // bytes are carried and the buffer has 4096, 904 remain for the next call. These bytes count as
  // consumed.
  if (format->carriedBytes > 0) {
    const int64_t pass = format->carriedBytes < left ? format->carriedBytes : left;
    next += pass;
    left -= pass;
    format->carriedBytes -= static_cast<int32_t>(pass);
    vh_advance_position(&here, pass);
  }
  const int32_t header = format->headerSize;
  const int32_t prefix = format->prefixLength;
  const int32_t counted = format->countedHeaderBytes;
  // With a native length word, as many bytes as the header has follow the record too; they are
  // added after the rounding.
  const int32_t trailer = format->nativeLengthWord != 0 ? header : 0;
  const bool blocked = format->unblocked == 0 && format->blockSize > 0;
  const int32_t room = *count;
  const int32_t shortRoom = *shortCount;
  int32_t made = 0;
  int32_t shortMade = 0;
  int32_t discarded = 0;
  int32_t read = 0;
  double bytesRead = 0;
  double bytesDiscarded = 0;
  double bytesKept = 0;
  double bytesKeptWithOverhead = 0;
  int32_t longest = counters->longestDelivered;
  int32_t smallest = set->shortestRecord != nullptr ? *set->shortestRecord : 2147483647;
  char* shortAt = *shortCursor;
  int result = 0;

  while (left >= prefix + header) {
    const double number = vh_record_number(record, read);
    int32_t padding = 0;
    const int32_t value = vh_variable_header_value(format, next, &padding);
    if (value < 0) {
      // A value of -1 ends a block and is valid in blocked input alone; other negative values
      // raise the message.
      if (value != -1 || !blocked) {
        char text[32];
        const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
        vhperr_raise(25, 1024, 2, kInsertInteger, &value, 4, kInsertText, text, textLength);
      }
      const int64_t t =
          static_cast<int64_t>((here.unit - 1) % static_cast<uint64_t>(format->blockSize / 512)) *
              512 + here.byte - 1;
      const int64_t rest = format->blockSize - t % format->blockSize;
      // The marker is left in place until the buffer reaches the end of the block, so the next
      // call meets it again. At offset 612 of a 1024-byte block, 412 bytes must be there.
      if (rest > left) break;
      next += rest;
      left -= rest;
      vh_advance_position(&here, rest);
      continue;
    }
    int32_t length = value - counted;
    int64_t size = vh_round_to_alignment(static_cast<int64_t>(prefix) + header + length + padding,
                                         format->alignment) + trailer;
    int64_t carry = 0;
    if (size > left) {
      // An incomplete record can be cut now if all the data to be kept is present. With a maximum
      // of 100, a 4-byte header, no prefix, padding, trailer or alignment, and length 300, size is
      // 304; 150 bytes left are enough, and 154 are carried. Otherwise the record waits for the
      // next buffer.
      if (length >= format->maxLength && left >= prefix + header + format->maxLength) {
        carry = size - left;
      } else {
        break;
      }
    }
    // The truncation and minimum messages give the data length, as vhbrrfv's do.
    if (length > format->maxLength) {
      vhIssueRecordTruncationMessage(0, record->sourceName, record->sourceNameLength,
                                     format->maxLength, number, length);
    }
    const int32_t kept = length > format->maxLength ? format->maxLength : length;
    const bool isShort = kept < keyLength;
    // The minimum is tested on the truncated length. A discarded record takes no table room but is
    // still counted as read and stepped over.
    if (kept < format->minLength) {
      char text[32];
      const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
      const int32_t minimum = format->minLength;
      vhperr(194, 32, nullptr, 4, kInsertText, text, textLength, kInsertText, record->sourceName,
             record->sourceNameLength, kInsertInteger, &kept, 4, kInsertInteger, &minimum, 4);
      ++discarded;
      bytesDiscarded += kept;
    } else if (kept < set->numericKeyMinimum) {
      vhperr(189, 32, nullptr, 1, kInsertInteger, &kept, 4);
      ++discarded;
      bytesDiscarded += kept;
    } else {
      // Room is tested before the header is overwritten and before the record is counted, so a
      // record that finds no room can be read again.
      if (isShort ? shortMade >= shortRoom : made >= room) {
        result = isShort ? 2 : 1;
        break;
      }
      const int64_t copySize = static_cast<int64_t>(2) + counted + keyLength;
      if (isShort && copySize > shortFree) {
        result = 2;
        break;
      }
      // The last two header bytes become the big-endian length of the kept data, which the entry
      // then relies on: 300 is stored as 1 and 44. The original length is gone after this.
      uint8_t* word = next + header - 2;
      if (header == 4 && format->nativeLengthWord == 0) {
        next[0] = 0;
        next[1] = 0;
      }
      word[0] = static_cast<uint8_t>(kept >> 8);
      word[1] = static_cast<uint8_t>(kept);
      int64_t stored = 0;
      if (isShort) {
        std::memcpy(shortAt, word, static_cast<size_t>(2 + prefix + kept));
        // Padding fills the copy up to the key length, so a key compare does not run into the next
        // copy. With no prefix or counted bytes, a key length of 10 and 6 bytes kept, 8 bytes are
        // copied and 4 padded.
        std::memset(shortAt + 2 + prefix + kept, set->padByte,
                    static_cast<size_t>(copySize - 2 - prefix - kept));
        shortTable[shortMade++] = reinterpret_cast<unsigned char*>(shortAt) + set->entryOffset;
        shortAt += copySize;
        shortFree -= copySize;
        stored = copySize;
      } else {
        table[made++] = word + set->entryOffset;
        // The shortest-record value uses the stored size, so a short record enters with its padded
        // length.
        stored = counted + 2 + kept;
      }
      bytesKept += kept;
      bytesKeptWithOverhead += kept + 2 + counted;
      if (kept > longest) longest = kept;
      if (stored < smallest) smallest = static_cast<int32_t>(stored);
    }
    ++read;
    bytesRead += length;
    if (carry > 0) {
      // Set only once the record is really consumed. The step shrinks to the bytes left, which
      // empties the buffer and ends the loop.
      format->carriedBytes = static_cast<int32_t>(carry);
      size -= carry;
    }
    next += size;
    left -= size;
    vh_advance_position(&here, size);
    if (carry > 0) break;
  }

  if (set->postProcess != 0 && made + shortMade > 0)
    vh_raise_not_built("not built: post-processing of cut records");
  counters->recordsRead += read;
  counters->recordsDiscarded += discarded;
  counters->recordsKept += made + shortMade;
  counters->longestDelivered = longest;
  counters->bytesRead += bytesRead;
  counters->bytesDiscarded += bytesDiscarded;
  counters->bytesKept += bytesKept;
  counters->bytesKeptWithOverhead += bytesKeptWithOverhead;
  if (set->shortestRecord != nullptr && smallest < *set->shortestRecord) {
    *set->shortestRecord = smallest;
  }
  if (set->globalShortest != nullptr && smallest < *set->globalShortest) {
    *set->globalShortest = smallest;
  }
  *count = made;
  *shortCount = shortMade;
  *shortCursor = shortAt;
  *consumed = next - begin;
  *cursor = reinterpret_cast<char*>(next);
  return result;
}

int vh_level_proc_mpp_write_a(RecLevelProcInfo*, RecLevelProcInfo*, RecordInstance*,
                              ValueEvaluationState*, char**, int32_t*, RecordPositionEntry*,
                              int32_t*, int64_t, unsigned char**, int32_t*, int32_t*, char**,
                              int32_t*) {
  vh_raise_not_built("not built: multi-process phase-1 output");
}

int vh_level_proc_mpp_write_b(RecLevelProcInfo*, RecLevelProcInfo*, RecordInstance*,
                              ValueEvaluationState*, char**, int32_t*, RecordPositionEntry*,
                              int32_t*, int64_t, unsigned char**, int32_t*, int32_t*, char**,
                              int32_t*) {
  vh_raise_not_built("not built: multi-process phase-1 output");
}
