// The internal record builders: each record of a batch becomes an internal record in the record
// storage area with one key address entry. Ordinary runs (vhbkrfm):
//
//   [2-byte big-endian length, variable internal records only] [key area: key parts, the 2-byte
//   file number, the record prefix] [data] [key fill up to the minimum length] [extra work
//   bytes, the first 0] [alignment pad]
//
// The stream inputs of a multi-process run's phase-1 processor (vhbkatst) build the same form
// without record prefix and without a minimum length. An index sort (VHBKTAI) keeps no data:
//
//   [2-byte tag length] [key area: key parts, the record's 2-byte length where the area has
//   room] [6-byte locator] [low byte of the file number, with the trailer] [alignment pad]
//
// An ordinary input whose records are converted field by field (field-conversion mode 1) has
// each record converted first (vhexpodo: records with counted groups expanded to the largest
// counts in a work buffer made once per batch); the record is built from what that gives.
//
// A record's size is worked out before anything is written, so a record that does not fit
// leaves the storage untouched and the batch stops there; the rest is offered again with new
// storage. Counts are kept for the batch and added to the input's counters once per call.
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhexpodo.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

constexpr int kMsgShortKey = 189;
constexpr int32_t kLocatorLength = 6;

// What sets the builders apart.
enum class BuiltForm {
  kOrdinary,  // data copied, prefix kept, padded to the minimum
  kStream,    // data copied, lengths from the length array, no prefix and no minimum
  kTag,       // no data: the record's length and locator stand in for it
};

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
// shorter than its minimum and may not be (with anyLength every part is built, padded).
bool buildKeyParts(const KeyBuildPart* part, const char* data, int32_t length, unsigned char* area,
                   uint8_t fill, const RecordInstance* record, int32_t sourceIndex,
                   double sequence, bool anyLength) {
  for (; part != nullptr; part = part->next) {
    unsigned char* out = area + part->keyOffset;
    switch (part->kind) {
      case 0: {
        int32_t present = length - part->offset;
        if (present < 0) present = 0;
        if (present > part->length) present = part->length;
        if (present < part->minimumLength && part->shortAllowed == 0 && !anyLength) return false;
        std::memcpy(out, data + part->offset, static_cast<size_t>(present));
        std::memset(out + present, fill, static_cast<size_t>(part->length - present));
        break;
      }
      case 3: {
        const int32_t number = record != nullptr ? record->fileNumber : 0;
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
        if (length - part->offset < part->minimumLength && part->shortAllowed == 0 && !anyLength) {
          return false;
        }
        break;
      case 9:
        break;
      default:
        // Converted, collated and trimmed key parts need the key set-up's part routines.
        vh_raise_not_built(
            "not built: converted, collated and trimmed key parts in this record build");
    }
  }
  return true;
}

// The end of the key parts of a source within the key area (0 without parts).
int32_t keyPartsEnd(const KeyBuildPart* part) {
  int32_t end = 0;
  for (; part != nullptr; part = part->next) {
    if (part->keyOffset + part->length > end) end = part->keyOffset + part->length;
  }
  return end;
}

// Builds one batch in the given form; the three level procedures below differ only in it.
int buildBatch(BuiltForm form, const char* module, RecLevelProcInfo* input,
               RecLevelProcInfo* processing, RecordInstance* record,
               ValueEvaluationState* state, char** pointers,
               int32_t* lengths, const RecordPositionEntry* addresses, int32_t* sourceIndex,
               int64_t bytesFree, unsigned char** tableCursor, int32_t* count, int32_t* room,
               char** storageCursor) {
  if (input->code != kLevelInputFixed && input->code != kLevelInputStream &&
      input->code != kLevelInputVariable) {
    vhinterr(module, 1);
  }
  if (form == BuiltForm::kStream && input->code != kLevelInputStream) vhinterr(module, 1);
  if (form == BuiltForm::kTag && addresses == nullptr) vhinterr(module, 2);
  auto* descriptor = static_cast<RecordProcessingDescriptor*>(processing->format);
  const KeyInformation* keys = descriptor->keyInfo;
  if (keys != nullptr && (keys->variablePartCount > 0 || keys->fieldCheckCount > 0)) {
    vh_raise_not_built("not built: variable key parts and field checks in this record build");
  }
  if (descriptor->checkSequence != nullptr)
    vh_raise_not_built("not built: the sequence check in this record build");
  const uint8_t fill = keys != nullptr ? keys->fillByte : 0;
  const int32_t entryOffset = keys != nullptr ? keys->entryOffset : 0;
  const int32_t keyAreaStart = keys != nullptr ? keys->keyAreaStart : 0;
  const bool minimumApplies = form != BuiltForm::kStream;
  const int32_t shortestKeyRecord =
      keys != nullptr && minimumApplies ? keys->shortestKeyRecord : 0;
  const auto minimum = minimumApplies ? static_cast<int32_t>(descriptor->keyLength) : 0;
  const int32_t lengthWord = descriptor->variableInternal != 0 ? 2 : 0;
  const int32_t keyArea = descriptor->keyAreaLength;
  const int32_t alignment = descriptor->alignment > 0 ? descriptor->alignment : 1;
  const int32_t tagLength = kLocatorLength + (descriptor->trailer != 0 ? 1 : 0);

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
  // Inputs converted field by field: one work buffer for the batch.
  const FieldConversion* conversion =
      form == BuiltForm::kOrdinary && input->fieldConversionMode == 1 ? input->fieldConversion
                                                                       : nullptr;
  if (form == BuiltForm::kOrdinary && input->fieldConversionMode == 1 &&
      (conversion == nullptr || record == nullptr)) {
    reportInternalError("modules/vhbkrfm", __LINE__);
  }
  void* work = conversion != nullptr ? vhgtmef(conversion->capacity) : nullptr;

  for (; taken < offered && built < entriesFree; ++taken) {
    const int32_t source = sourceIndex != nullptr ? sourceIndex[taken] : 0;
    if (source == -1) continue;
    const char* data = nullptr;
    int32_t length = 0;
    const char* prefix = nullptr;
    int32_t prefixLength = 0;
    recordOf(input, pointers, lengths, taken, &data, &length, &prefix, &prefixLength);
    if (conversion != nullptr) {
      // The record's number for the conversion's messages: those read before it, and it.
      record->data = data;
      record->length = length;
      record->counters[0] = record->recordsReadBefore;
      record->counters[1] = taken;
      record->counters[2] = 1;
      int32_t converted = 0;
      vhexpodo(conversion->selection, conversion->layouts, conversion->binding, record, state,
               static_cast<char*>(work), conversion->capacity, conversion->lengthLimit,
               &converted);
      data = record->data;
      length = record->length;
    }
    bool tooShort = length < minimum && length < shortestKeyRecord;
    const int32_t stored = length < minimum ? minimum : length;
    const int64_t body = form == BuiltForm::kTag ? tagLength : stored;
    const int64_t extra = form == BuiltForm::kTag ? 0 : descriptor->extraWorkLength;
    const int64_t unaligned = static_cast<int64_t>(lengthWord) + keyArea + body + extra;
    const int64_t size = vh_round_to_alignment(unaligned, alignment);
    if (size > bytesFree) break;

    auto* start = reinterpret_cast<unsigned char*>(cursor);
    unsigned char* area = start + lengthWord;
    const KeyBuildPart* parts = keys != nullptr && keys->sourceParts != nullptr &&
                                        source < keys->sourceCount
                                    ? keys->sourceParts[source]
                                    : nullptr;
    if (!tooShort && parts != nullptr) {
      const double sequence = (record != nullptr ? record->recordsReadBefore : 0) + built;
      tooShort = !buildKeyParts(parts, data, length, area + keyAreaStart, fill, record, source,
                                sequence, !minimumApplies);
    }
    if (tooShort) {
      vhperr(kMsgShortKey, 32, nullptr, 1, kInsertInteger, &length, 4);
      ++discarded;
      bytesDiscarded += length;
      continue;
    }
    unsigned char* after = area + keyArea;
    const int32_t number = record != nullptr ? record->fileNumber : 0;
    if (form == BuiltForm::kTag) {
      start[0] = static_cast<unsigned char>(tagLength >> 8);
      start[1] = static_cast<unsigned char>(tagLength);
      if (keyArea - keyAreaStart - keyPartsEnd(parts) >= 2) {
        after[-2] = static_cast<unsigned char>(length >> 8);
        after[-1] = static_cast<unsigned char>(length);
      }
      // The locator: the first six bytes of the record's position entry as it lies in memory.
      std::memcpy(after, &addresses[taken], kLocatorLength);
      if (descriptor->trailer != 0) after[kLocatorLength] = static_cast<unsigned char>(number);
      std::memset(after + tagLength, 0, static_cast<size_t>(size - unaligned));
    } else {
      if (lengthWord != 0) {
        start[0] = static_cast<unsigned char>(length >> 8);
        start[1] = static_cast<unsigned char>(length);
      }
      if (descriptor->prefixSize > 0) {
        unsigned char* place = after - descriptor->prefixSize;
        const int32_t copied = form == BuiltForm::kOrdinary && prefixLength > 0
                                   ? (prefixLength < descriptor->prefixSize ? prefixLength
                                                                            : descriptor->prefixSize)
                                   : 0;
        if (copied > 0) std::memcpy(place, prefix, static_cast<size_t>(copied));
        std::memset(place + copied, 0, static_cast<size_t>(descriptor->prefixSize - copied));
      }
      if (descriptor->trailer != 0) {
        unsigned char* place = after - descriptor->prefixSize - 2;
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
    }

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
    while (smallest < seen &&
           !__atomic_compare_exchange_n(descriptor->smallestLengthCell, &seen, smallest, false,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
  }
  if (work != nullptr) vhfrmef(&work);
  *count = taken;
  *room = built;
  if (built > 0) *storageCursor = cursor;
  return 42;
}

}  // namespace

int vhbkrfm(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
            ValueEvaluationState* state, char** pointers, int32_t* lengths,
            RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
            unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
            int32_t*) {
  return buildBatch(BuiltForm::kOrdinary, "VHBKRFM", input, processing, record, state, pointers,
                    lengths, addresses, sourceIndex, bytesFree, tableCursor, count, room,
                    storageCursor);
}

int vhbkatst(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
             ValueEvaluationState* state, char** pointers, int32_t* lengths,
             RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
             unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
             int32_t*) {
  return buildBatch(BuiltForm::kStream, "VHBKATST", input, processing, record, state, pointers,
                    lengths, addresses, sourceIndex, bytesFree, tableCursor, count, room,
                    storageCursor);
}

int VHBKTAI(RecLevelProcInfo* input, RecLevelProcInfo* processing, RecordInstance* record,
            ValueEvaluationState* state, char** pointers, int32_t* lengths,
            RecordPositionEntry* addresses, int32_t* sourceIndex, int64_t bytesFree,
            unsigned char** tableCursor, int32_t* count, int32_t* room, char** storageCursor,
            int32_t*) {
  return buildBatch(BuiltForm::kTag, "VHBKTAI", input, processing, record, state, pointers, lengths,
                    addresses, sourceIndex, bytesFree, tableCursor, count, room, storageCursor);
}
