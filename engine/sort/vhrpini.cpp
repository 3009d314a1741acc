// The record-processing control: its accessors, the length rules the set-up applies, the record
// movers that copy internal records into output buffers and the move-block procedures that take
// records already in internal form.
#include "engine/sort/vhrpini.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/KeyInformation.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhrecproc.h"

namespace {

// Gives access to the invocation's record-processing control and moves internal records between
// pointer lists and contiguous buffers. The two movers copy records from a pointer list into an
// output buffer and may split the last one, reporting where to continue. The two block procedures
// copy nothing: they walk records already lying in a buffer and fill in pointers to them. All four
// step by an aligned record size and take a record pointer to lie entryOffset bytes past the
// record's start.
int32_t entryOffsetOf(const RecordProcessingDescriptor* descriptor) {
  return descriptor->keyInfo != nullptr ? descriptor->keyInfo->entryOffset : 0;
}

// An alignment of zero or less counts as 1, which keeps the division in the variable mover away
// from zero.
int32_t alignmentOf(const RecordProcessingDescriptor* descriptor) {
  return descriptor->alignment > 0 ? descriptor->alignment : 1;
}

// Copies a record of the given size into the output buffer, partly when it does not fit.
// Answers false when the buffer is full (continuation and bytes still to copy are set).
bool copyRecord(const unsigned char* start, int64_t size, int64_t* bytesLeft,
                unsigned char** cursor, unsigned char** continuation, int64_t* stillToCopy) {
  if (size <= *bytesLeft) {
    std::memcpy(*cursor, start, static_cast<size_t>(size));
    *cursor += size;
    *bytesLeft -= size;
    return true;
  }
  // The buffer is filled to its last byte and the rest is left to the caller. With 100 bytes left
  // and a record of 120, 100 are copied, continuation points at byte 100 of the record and
  // stillToCopy is 20.
  const int64_t part = *bytesLeft;
  std::memcpy(*cursor, start, static_cast<size_t>(part));
  *cursor += part;
  *bytesLeft = 0;
  *continuation = const_cast<unsigned char*>(start) + part;
  *stillToCopy = size - part;
  return false;
}

// The first record has no predecessor, and without a key comparison context nothing counts as a
// duplicate.
bool duplicateOfPrevious(const unsigned char* record, const unsigned char* previous) {
  const KeyCompareContext* keys = vhctx()->keyCompareContext;
  return previous != nullptr && keys != nullptr &&
         vh_compare_records_by_keys(record, previous, keys) == 0;
}

}  // namespace

void vhrpini(TaskDefinition*, int32_t*) { vh_raise_not_built(); }

RecordProcessingControl* vhrpini_get_control() { return vhctx()->recordProcessing; }

RecordProcessingSettings* vhrpini_get_settings() {
  RecordProcessingControl* control = vhrpini_get_control();
  return control != nullptr ? control->settings : nullptr;
}

MemoryReservation* vhrpini_get_memory() {
  RecordProcessingControl* control = vhrpini_get_control();
  return control != nullptr ? control->reservation : nullptr;
}

// Needs an existing control, as the marker accessor below does; neither tests for null.
uint32_t vhrpini_any_input_limits() { return vhrpini_get_control()->anyInputLimits; }

uint32_t vhrpini_outputs_marker() { return vhrpini_get_control()->outputsMarker; }

// The size comes from the reservation and not from the caller, so the buffer must hold
// summaryBufferBytes bytes.
void vhrpini_set_summary_buffer(void* buffer) {
  MemoryReservation* reservation = vhrpini_get_memory();
  reservation->summaryBuffer = buffer;
  reservation->summaryBufferSize = reservation->summaryBufferBytes;
}

// Takes keyAreaLength bytes at *cursor for the sequence check and moves the cursor past them.
// Without a sequence check the cursor stays where it is.
void vhrpini_place_sequence_cursor(unsigned char** cursor) {
  RecordProcessingControl* control = vhrpini_get_control();
  auto* descriptor = static_cast<RecordProcessingDescriptor*>(control->processingInfo->format);
  if (descriptor->checkSequence == nullptr) return;
  descriptor->checkSequence->cursor = *cursor;
  *cursor += control->settings->keyAreaLength;
}

// Each test can only rule the tag sort out; 1 is the answer when none does. The multi-process test
// comes first, so it can answer 0 without a control.
int vhoktag(TaskDefinition*) {
  if (vh_get_mpp_type() != 0) return 0;
  RecordProcessingControl* control = vhrpini_get_control();
  if (control == nullptr) vh_raise_not_built();
  if (control->anyInputLimits != 0 ||
      (control->inputLevelInfo != nullptr && control->inputLevelInfo[0] != nullptr)) {
    return 0;
  }
  const auto* descriptor =
      static_cast<const RecordProcessingDescriptor*>(control->processingInfo->format);
  if (descriptor->checkSequence != nullptr || descriptor->extraWorkLength != 0) return 0;
  // The extension tests look at the first input alone, so there must be at least one input. A code
  // other than these three is an internal error.
  const RecLevelProcInfo* first = control->inputs[0];
  switch (first->code) {
    case kLevelInputFixed:
      if (static_cast<const FixedInputFormat*>(first->format)->indexedExtension != nullptr) return 0;
      break;
    case kLevelInputStream:
      if (static_cast<const StreamInputFormat*>(first->format)->delimited != nullptr) return 0;
      break;
    case kLevelInputVariable:
      if (static_cast<const VariableInputFormat*>(first->format)->relativeExtension != nullptr) {
        return 0;
      }
      break;
    default:
      vhinterr("VHOKTAG", 1);
  }
  // Unlike the tests above, this one covers all inputs: one variable input with a prefix is enough
  // to refuse.
  for (int32_t i = control->inputCount - 1; i >= 0; --i) {
    const RecLevelProcInfo* input = control->inputs[i];
    if (input->code != kLevelInputVariable) continue;
    if (static_cast<const VariableInputFormat*>(input->format)->prefixLength != 0) return 0;
  }
  return 1;
}

// Adds to the shortest length a share of the difference that flattens out towards 983, so one very
// long maximum does not inflate the result. For 100 and 1083 the difference is 983, the share 983
// * 983 / 1966 = 491.5, cut to 491, and the answer 591.
int32_t vhrpini_blend(int32_t shortest, int32_t longest) {
  if (shortest == longest) return longest;
  const auto difference = static_cast<float>(longest - shortest);
  const auto blended =
      shortest + static_cast<int32_t>(difference * 983.0f / (difference + 983.0f));
  return blended < 1 ? 1 : blended;
}

// Room for two records, plus the slots unless only phase three runs. For a sort length of 200 that
// is 400 bytes, or 400 + 6 * 200 = 1600 with the default slots.
int64_t vhrpini_summary_buffer_bytes(int32_t sortLength, int32_t phaseThreeOnly) {
  int64_t bytes = 2LL * sortLength;
  if (phaseThreeOnly != 0) return bytes;
  long slots = 6;
  if (const char* text = std::getenv("VARNHOLT_SUM_BUFFER_SLOTS")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Text that is empty, has trailing characters or overflows keeps the default of 6; a number
    // below 1 becomes 1. The empty case needs its own test because strtol then also stops at the
    // terminator.
    if (*text != '\0' && *end == '\0' && errno == 0) slots = value < 1 ? 1 : value;
  }
  return bytes + slots * static_cast<int64_t>(sortLength);
}

// On return *count is the number of records taken from the list, dropped duplicates included, not
// the number written.
int vh_move_fixed_records(RecordProcessingDescriptor* context, unsigned char** records,
                          int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                          unsigned char** continuation, int64_t* stillToCopy,
                          int32_t dropDuplicates) {
  const int32_t offset = entryOffsetOf(context);
  const int64_t size = vh_round_to_alignment(
      static_cast<int64_t>(context->workLength) + context->keyAreaLength + context->extraWorkLength,
      alignmentOf(context));
  int32_t consumed = 0;
  const unsigned char* previous = nullptr;
  *continuation = nullptr;
  *stillToCopy = 0;
  for (; consumed < *count; ++consumed) {
    const unsigned char* record = records[consumed];
    if (dropDuplicates != 0 && duplicateOfPrevious(record, previous)) continue;
    // Remembers the source pointer of the last kept record. It starts as null in each call, so
    // duplicates are found only within one call.
    previous = record;
    if (!copyRecord(record - offset, size, &bytesLeft, cursor, continuation, stillToCopy)) {
      // A split record counts as taken, so the caller must copy the remaining bytes from
      // continuation before it passes further records. This holds even with no byte left, when the
      // whole record is the remainder.
      ++consumed;
      break;
    }
  }
  *count = consumed;
  return 42;
}

int vh_move_variable_records(RecordProcessingDescriptor* context, unsigned char** records,
                             int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                             unsigned char** continuation, int64_t* stillToCopy,
                             int32_t dropDuplicates) {
  if (context->keyInfo != nullptr && context->keyInfo->variablePartCount > 0) vh_raise_not_built();
  const int32_t offset = entryOffsetOf(context);
  const int32_t alignment = alignmentOf(context);
  int32_t consumed = 0;
  const unsigned char* previous = nullptr;
  *continuation = nullptr;
  *stillToCopy = 0;
  for (; consumed < *count; ++consumed) {
    const unsigned char* record = records[consumed];
    if (dropDuplicates != 0 && duplicateOfPrevious(record, previous)) continue;
    previous = record;
    const unsigned char* start = record - offset;
    int64_t length = (start[0] << 8) | start[1];
    // A record shorter than the keys still occupies the full key length.
    if (length < static_cast<int64_t>(context->keyLength)) length = context->keyLength;
    // Rounds the parts plus the two length bytes up to the alignment. With a key area of 10, a
    // length of 21, no extra work length and alignment 8: (31 + 1 + 8) / 8 = 5, so 40 bytes.
    const int64_t size =
        alignment * ((context->extraWorkLength + context->keyAreaLength + length + 1 + alignment) /
                     alignment);
    if (!copyRecord(start, size, &bytesLeft, cursor, continuation, stillToCopy)) {
      ++consumed;
      break;
    }
  }
  *count = consumed;
  return 42;
}

int vh_move_fixed_block(RecordProcessingDescriptor* descriptor, int64_t available,
                        unsigned char** pointers, unsigned char** cursor, int32_t* count) {
  const int64_t stride = vh_round_to_alignment(static_cast<int64_t>(descriptor->keyAreaLength) +
                                                   descriptor->workLength +
                                                   descriptor->extraWorkLength,
                                               alignmentOf(descriptor));
  const int32_t offset = entryOffsetOf(descriptor);
  // Whole records only; the test for a zero stride protects the division. With 1000 bytes
  // available, a stride of 48 and a count of 50, 20 pointers are made and the cursor moves 960
  // bytes.
  int64_t fit = *count <= 0 || stride <= 0 ? 0 : available / stride;
  if (fit > *count) fit = *count;
  for (int64_t i = 0; i < fit; ++i) pointers[i] = *cursor + i * stride + offset;
  *cursor += fit * stride;
  *count = static_cast<int32_t>(fit);
  return 42;
}

int vh_move_variable_block(RecordProcessingDescriptor* descriptor, int64_t available,
                           unsigned char** pointers, unsigned char** cursor, int32_t* count) {
  if (descriptor->keyInfo != nullptr && descriptor->keyInfo->variablePartCount > 0) {
    vh_raise_not_built();
  }
  const int32_t offset = entryOffsetOf(descriptor);
  const int32_t alignment = alignmentOf(descriptor);
  const int32_t room = *count;
  int32_t made = 0;
  unsigned char* at = *cursor;
  // Two bytes must be there before the length can be read.
  while (made < room && available >= 2) {
    int64_t length = (at[0] << 8) | at[1];
    if (length < static_cast<int64_t>(descriptor->keyLength)) length = descriptor->keyLength;
    const int64_t size = vh_round_to_alignment(
        length + descriptor->keyAreaLength + 2 + descriptor->extraWorkLength, alignment);
    // A record that does not fit whole is not split: the cursor stays at its start and it is not
    // counted.
    if (size > available) break;
    pointers[made++] = at + offset;
    at += size;
    available -= size;
  }
  *cursor = at;
  *count = made;
  return 42;
}
