// Merging of neighbouring value records; see VHIntFieldInfoHelper.h.
#include "engine/functions/VHIntFieldInfoHelper.h"

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/conversions/ValueToVHInternalFieldConverter.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/fields/vhrvecfl.h"

namespace {

// Decides whether two value records can be replaced by one that covers both, and reads the place
// and lengths of a single record. Merging takes one of two ways: two code-base values are handed
// to the input's record descriptor, while two delimited or enclosed pieces are checked for
// adjacency and described anew from the start of one and the end of the other. The input records
// are read and not changed. Slots mean different things for different kinds, so a record's kind is
// checked before its slots are read. A null result means the steps stay separate, whereas a state
// that must not occur is reported as an internal error.
constexpr int kValueTypeBit = 4;

// Two pieces in a row: the first ends just before the second starts, and neither starts or
// ends inside its own bounds.
bool adjacentPieces(const ProcessingDescriptor* a, const ProcessingDescriptor* b) {
  const std::int32_t aLast = a->slot[kEditSlotEndField].word;
  const std::int32_t bFirst = b->slot[kEditSlotStartField].word;
  const std::int32_t bLast = b->slot[kEditSlotEndField].word;
  // Fields 2 to 4 followed by 5 to 7 pass, since 4 is 5 - 1. A negative end is refused, as it
  // cannot be compared with a start.
  if (aLast < 0 || bLast < 0 || aLast != bFirst - 1) return false;
  for (const ProcessingDescriptor* p : {a, b}) {
    // The signs differ on purpose: a whole start has an offset of zero or less, but a whole end
    // has a negative one, so an end offset of 0 already refuses the merge.
    if (p->slot[kEditSlotStartOffset].word > 0 || p->slot[kEditSlotStartNoBlank].word != 0 ||
        p->slot[kEditSlotEndOffset].word >= 0) {
      return false;
    }
  }
  return true;
}

const ValueDescriptor* valueOf(const ProcessingDescriptor* record) {
  return static_cast<const ValueDescriptor*>(record->slot[kCodeValueSlotValue].pointer);
}

}  // namespace

ProcessingDescriptor* vhintfieldinfo_merge(ProcessingDescriptor* first,
                                           ProcessingDescriptor* second,
                                           std::int32_t firstOption, std::int32_t secondOption,
                                           std::int32_t mergeFlag,
                                           const IntFieldMergeContext* context) {
  if (first == nullptr || second == nullptr || context == nullptr) {
    reportInternalError("VHIntFieldInfoHelper", 1);
  }
  // Without a descriptor two code-base values fall through to the kind test below and give null.
  if (context->descriptor != nullptr && first->kind == kDescCodeBaseValue &&
      second->kind == kDescCodeBaseValue) {
    // Here a merge flag of 0 gets past the control word, while for pieces further down a flag of 0
    // refuses the merge.
    if (mergeFlag != 0 && context->mergingAllowed == 0) return nullptr;
    // Only the value 1 is passed on as true; another non-zero flag still has to pass the test
    // above but arrives as false.
    const bool flag = mergeFlag == 1;
    ValueDescriptor* spanning = context->descriptor->createSpanningValue(
        valueOf(first), valueOf(second), firstOption, secondOption, &flag);
    if (spanning == nullptr) return nullptr;
    return ValueToVHInternalFieldConverter(spanning).createInternalField();
  }
  if (first->kind != second->kind) return nullptr;
  // Two plain fields are an error, but a plain field next to another kind has already been
  // answered with null.
  if (first->kind == kDescRecordField) reportInternalError("VHIntFieldInfoHelper", 2);
  if (first->kind != kDescDelimited && first->kind != kDescEnclosed) return nullptr;
  if (mergeFlag == 0 || firstOption != 0 || secondOption != 0 || context->mergingAllowed == 0) {
    return nullptr;
  }
  if (!adjacentPieces(first, second)) return nullptr;
  if (first->kind == kDescEnclosed && vh_input_enclosing_defined() == 0) {
    reportInternalError("VHIntFieldInfoHelper", 3);
  }
  const auto word = [](const ProcessingDescriptor* piece, int slot) {
    return static_cast<std::int32_t>(piece->slot[slot].word);
  };
  // The start triple comes from the first piece and the end triple from the second, so fields 2 to
  // 4 and 5 to 7 become 2 to 7.
  const std::int32_t position[6] = {
      word(first, kEditSlotStartField),   word(first, kEditSlotStartOffset),
      word(first, kEditSlotStartNoBlank), word(second, kEditSlotEndField),
      word(second, kEditSlotEndOffset),   word(second, kEditSlotEndNoBlank),
  };
  // Character data of no format and no null indication; the kind follows the enclosing
  // characters of the input.
  return vh_new_edit_descriptor(position, context->contextWord, 0, nullptr, 0);
}

bool vhintfieldinfo_has_own_extent(const ProcessingDescriptor* record) {
  if (record == nullptr || record->kind != kDescCodeBaseValue) return true;
  std::uint32_t byteOffset = 0;
  std::int32_t bitOffset = 0;
  const ValueDescriptor* value = valueOf(record);
  // A code-base record without a value answers false; the position itself is thrown away.
  return value != nullptr && value->getFixedPosition(byteOffset, bitOffset);
}

void vhintfieldinfo_get_lengths(const ProcessingDescriptor* record, std::int32_t* answered,
                                std::int32_t* first, std::int32_t* count, std::int32_t* length,
                                std::int32_t* maximum) {
  if (record == nullptr) reportInternalError("VHIntFieldInfoHelper", 4);
  if (record->kind == kDescRecordField) {
    *answered = 1;
    *first = record->slot[0].word;
    *count = 1;
    *length = record->length;
    *maximum = record->length;
    return;
  }
  if (record->kind != kDescCodeBaseValue) reportInternalError("VHIntFieldInfoHelper", 5);
  const ValueDescriptor* value = valueOf(record);
  if (value == nullptr) reportInternalError("VHIntFieldInfoHelper", 6);
  std::uint32_t byteOffset = 0;
  std::int32_t bitOffset = 0;
  *answered = value->getFixedPosition(byteOffset, bitOffset) ? 1 : 0;
  *first = *answered != 0 ? static_cast<std::int32_t>(byteOffset) : 0;
  *count = 0;
  const ValueFormat* format = value->getValueFormat();
  if (format == nullptr) reportInternalError("VHIntFieldInfoHelper", 7);
  const bool variable = !format->isFixedLength();
  // A fixed 12-bit value gives length 12, maximum 0 and count 1; a fixed 3-byte value gives length
  // 3, maximum 0 and count 0.
  if (getValueType(*format) == kValueTypeBit) {
    *length = static_cast<std::int32_t>(format->getBitLength());
    *maximum = variable ? *length : 0;
    *count += 1;
  } else {
    *length = static_cast<std::int32_t>(format->getByteLength());
    *maximum = variable ? *length : 0;
  }
}

// "ab.c" gives 2 and "abc" gives 3. With a length of zero or less the text is not read and the
// length comes back as it is.
std::int32_t vhintfieldinfo_first_stop(const char* text, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    if (text[i] == '.') return i;
  }
  return length;
}
