// The internal record builder of ordinary runs: each record of a batch becomes an internal
// record in the record storage area with one key address entry:
//
//   [2-byte big-endian length, variable internal records only] [key area: key parts, the 2-byte
//   file number, the record prefix] [data] [key fill up to the minimum length] [extra work
//   bytes, the first 0] [alignment pad]
//
// A record's size is worked out before anything is written, so a record that does not fit
// leaves the storage untouched and the batch stops there; the rest is offered again with new
// storage. Counts are kept for the batch and added to the input's counters once per call.
#include <cstdio>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/modules/RecordInstance.h"
#include "engine/sort/vhrecproc.h"
#include "engine/sort/vhrpini.h"

namespace {

// Turns a batch of fixed, stream or variable input records into internal records and fills the key
// address table. For each record, recordOf finds data, length and prefix, the size is compared
// with the free storage, buildKeyParts fills the key area, and the other fields are laid out
// around it. count and room come in as limits and go back as records consumed and records built.
// After the loop the input's counters are updated under a spin lock, and a shared smallest length
// by atomic exchange.
constexpr int kMsgShortKey = 189;

// The data and length of record i of the batch, by the input's organisation; *prefix the
// record's own prefix bytes (or none).
void recordOf(const RecLevelProcInfo* input, char** pointers, const int32_t* lengths, int32_t i,
              const char** data, int32_t* length, const char** prefix, int32_t* prefixLength) {
  *prefix = nullptr;
  *prefixLength = 0;
  switch (input->code) {
    case kLevelInputFixed: {
      const auto* format = static_cast<const FixedInputFormat*>(input->format);
      *prefix = pointers[i];
      *prefixLength = format->prefixLength;
      *data = pointers[i] + format->prefixLength;
      *length = format->recordLength;
      return;
    }
    case kLevelInputStream:
      *data = pointers[i];
      *length = lengths[i];
      return;
    case kLevelInputVariable: {
      const auto* format = static_cast<const VariableInputFormat*>(input->format);
      // In mode 1 the caller supplies data start and length. Otherwise the record starts with a
      // 2-byte big-endian length that counts neither itself nor the prefix, so the bytes 1 and 44
      // mean 300 data bytes.
      if (format->mode == 1) {
        *data = pointers[i];
        *length = lengths[i];
        return;
      }
      const auto* word = reinterpret_cast<const unsigned char*>(pointers[i]);
      *length = (word[0] << 8) | word[1];
      *prefix = pointers[i] + 2;
      *prefixLength = format->prefixLength;
      *data = pointers[i] + 2 + format->prefixLength;
      return;
    }
    default:
      vhinterr("VHBKRFM", 1);
  }
}

// Builds the key parts of one record into its key area; answers false when a part's value is
// shorter than its minimum and may not be.
bool buildKeyParts(const KeyBuildPart* part, const char* data, int32_t length, unsigned char* area,
                   uint8_t fill, const RecordInstance* record, int32_t sourceIndex,
                   double sequence) {
  for (; part != nullptr; part = part->next) {
    unsigned char* out = area + part->keyOffset;
    switch (part->kind) {
      case 0: {
        // For a 10-byte part at offset 5, a 12-byte record has 7 bytes present and 3 are filled. A
        // record that ends before the offset has none present, so the whole part is fill unless
        // the minimum length rejects it.
        int32_t present = length - part->offset;
        if (present < 0) present = 0;
        if (present > part->length) present = part->length;
        if (present < part->minimumLength && part->shortAllowed == 0) return false;
        std::memcpy(out, data + part->offset, static_cast<size_t>(present));
        std::memset(out + present, fill, static_cast<size_t>(part->length - present));
        break;
      }
      case 3: {
        const int32_t number = record != nullptr ? record->fileNumber : 0;
        // The high byte goes first so that a bytewise comparison puts file numbers in numeric
        // order.
        out[0] = static_cast<unsigned char>(number >> 8);
        out[1] = static_cast<unsigned char>(number);
        break;
      }
      case 4:
        std::memcpy(out, &sourceIndex, 4);
        break;
      case 5:
        if (part->integerSequence != 0) {
          const auto value = static_cast<int32_t>(sequence);
          std::memcpy(out, &value, 4);
        } else {
          std::memcpy(out, &sequence, 8);
        }
        break;
      case 6:
        // This kind writes nothing to the key area; it only applies the minimum length test.
        if (length - part->offset < part->minimumLength && part->shortAllowed == 0) return false;
        break;
      case 9:
        break;
      default:
        // Converted, collated and trimmed key parts need the key set-up's part routines.
        vh_raise_not_built();
    }
  }
  return true;
}

}  // namespace

int vhbkrfm(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
            ValueEvaluationState*, char** pointers, int32_t* lengths, RecordPositionEntry*,
            int32_t* sourceIndex, int64_t bytesFree, unsigned char** tableCursor, int32_t* count,
            int32_t* room, char** storageCursor, int32_t*) {
  // Tested before the loop, so a wrong organisation is reported even for an empty batch and
  // recordOf is not reached with one.
  if (input->code != kLevelInputFixed && input->code != kLevelInputStream &&
      input->code != kLevelInputVariable) {
    vhinterr("VHBKRFM", 1);
  }
  auto* descriptor = static_cast<RecordProcessingDescriptor*>(processing->format);
  const KeyInformation* keys = descriptor->keyInfo;
  if (keys != nullptr && (keys->variablePartCount > 0 || keys->fieldCheckCount > 0)) {
    vh_raise_not_built();
  }
  if (descriptor->checkSequence != nullptr) vh_raise_not_built();
  const uint8_t fill = keys != nullptr ? keys->fillByte : 0;
  const int32_t entryOffset = keys != nullptr ? keys->entryOffset : 0;
  const int32_t keyAreaStart = keys != nullptr ? keys->keyAreaStart : 0;
  const int32_t shortestKeyRecord = keys != nullptr ? keys->shortestKeyRecord : 0;
  const auto minimum = static_cast<int32_t>(descriptor->keyLength);
  const int32_t lengthWord = descriptor->variableInternal != 0 ? 2 : 0;
  const int32_t keyArea = descriptor->keyAreaLength;
  const int32_t alignment = descriptor->alignment > 0 ? descriptor->alignment : 1;

  const int32_t offered = *count;
  const int32_t entriesFree = *room;
  char* cursor = *storageCursor;
  int32_t taken = 0;
  int32_t built = 0;
  double bytesBuilt = 0;
  double internalBytes = 0;
  int32_t discarded = 0;
  double bytesDiscarded = 0;
  int32_t longest = 0;
  int32_t smallest = descriptor->smallestRecordLength;

  for (; taken < offered && built < entriesFree; ++taken) {
    // Without a source index every record belongs to source 0. An entry of -1 skips the record,
    // which then counts as consumed but neither as built nor as discarded.
    const int32_t source = sourceIndex != nullptr ? sourceIndex[taken] : 0;
    if (source == -1) continue;
    const char* data = nullptr;
    int32_t length = 0;
    const char* prefix = nullptr;
    int32_t prefixLength = 0;
    recordOf(input, pointers, lengths, taken, &data, &length, &prefix, &prefixLength);
    // A record must be below both limits to be too short here: with a minimum of 20 and a shortest
    // key record of 10, a 15-byte record is padded to 20 and an 8-byte one is discarded.
    bool tooShort = length < minimum && length < shortestKeyRecord;
    const int32_t stored = length < minimum ? minimum : length;
    const int64_t unaligned = static_cast<int64_t>(lengthWord) + keyArea + stored +
                              descriptor->extraWorkLength;
    // A length word of 2, a key area of 10 and 81 stored bytes make 93; alignment 8 rounds this up
    // to 96, and the 3 pad bytes are zeroed below.
    const int64_t size = vh_round_to_alignment(unaligned, alignment);
    // Leaving the loop here skips the increment, so taken does not include this record and the
    // caller sees it as not consumed.
    if (size > bytesFree) break;

    auto* start = reinterpret_cast<unsigned char*>(cursor);
    unsigned char* area = start + lengthWord;
    if (!tooShort && keys != nullptr && keys->sourceParts != nullptr &&
        source < keys->sourceCount) {
      // The count of built records is added, not that of taken ones, so skipped and discarded
      // records leave no gaps within the batch.
      const double sequence = (record != nullptr ? record->recordsReadBefore : 0) + built;
      tooShort = !buildKeyParts(keys->sourceParts[source], data, length, area + keyAreaStart,
                                fill, record, source, sequence);
    }
    // Some key parts may already be written, but the cursor has not moved, so the next record
    // built overwrites them.
    if (tooShort) {
      vhperr(kMsgShortKey, 32, nullptr, 1, kInsertInteger, &length, 4);
      ++discarded;
      bytesDiscarded += length;
      continue;
    }
    if (lengthWord != 0) {
      start[0] = static_cast<unsigned char>(length >> 8);
      start[1] = static_cast<unsigned char>(length);
    }
    unsigned char* after = area + keyArea;
    // The prefix fills the last bytes of the key area: a 5-byte prefix in a place of 8 is followed
    // by 3 zero bytes, and a longer one is cut to the place.
    if (descriptor->prefixSize > 0) {
      unsigned char* place = after - descriptor->prefixSize;
      const int32_t copied = prefixLength < descriptor->prefixSize ? prefixLength : descriptor->prefixSize;
      if (copied > 0) std::memcpy(place, prefix, static_cast<size_t>(copied));
      std::memset(place + copied, 0, static_cast<size_t>(descriptor->prefixSize - copied));
    }
    // The file number lies directly before the prefix place, whose full size is subtracted even
    // when the record brought a shorter prefix or none.
    if (descriptor->trailer != 0) {
      unsigned char* place = after - descriptor->prefixSize - 2;
      const int32_t number = record != nullptr ? record->fileNumber : 0;
      place[0] = static_cast<unsigned char>(number >> 8);
      place[1] = static_cast<unsigned char>(number);
    }
    std::memcpy(after, data, static_cast<size_t>(length));
    if (stored > length) std::memset(after + length, fill, static_cast<size_t>(stored - length));
    unsigned char* work = after + stored;
    if (descriptor->extraWorkLength > 0) {
      std::memset(work, 0, static_cast<size_t>(descriptor->extraWorkLength));
    }
    std::memset(work + descriptor->extraWorkLength, 0, static_cast<size_t>(size - unaligned));

    // The entry points entryOffset bytes into the record, so whoever reads the table must allow
    // for that distance to find the record's start.
    tableCursor[built++] = start + entryOffset;
    cursor += size;
    bytesFree -= size;
    bytesBuilt += length;
    internalBytes += static_cast<double>(size);
    if (length > longest) longest = length;
    if (static_cast<int32_t>(size) < smallest) smallest = static_cast<int32_t>(size);
  }

  auto* counters = static_cast<InputCounters*>(input->counters);
  if (counters != nullptr) {
    // Callers working on the same input spin here. The acquire exchange pairs with the release
    // store below, so the sums are changed by one caller at a time, once per batch and not per
    // record.
    while (__atomic_exchange_n(&counters->lock, 1, __ATOMIC_ACQUIRE) != 0) {
    }
    counters->recordsKept += built;
    counters->bytesKept += bytesBuilt;
    counters->bytesKeptWithOverhead += internalBytes;
    counters->recordsDiscarded += discarded;
    counters->bytesDiscarded += bytesDiscarded;
    if (longest > counters->longestStored) counters->longestStored = longest;
    __atomic_store_n(&counters->lock, 0, __ATOMIC_RELEASE);
  }
  if (smallest < descriptor->smallestRecordLength) descriptor->smallestRecordLength = smallest;
  if (descriptor->smallestLengthCell != nullptr) {
    int32_t seen = __atomic_load_n(descriptor->smallestLengthCell, __ATOMIC_RELAXED);
    // A failed exchange reloads seen, so the loop ends when this value is stored or the cell
    // already holds one as small.
    while (smallest < seen &&
           !__atomic_compare_exchange_n(descriptor->smallestLengthCell, &seen, smallest, false,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
  }
  *count = taken;
  *room = built;
  if (built > 0) *storageCursor = cursor;
  return 42;
}
