// Value descriptors of the task control for the field and value set-up; see vhvalset.h.
#include "engine/tasks/vhvalset.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhcrval.h"

namespace {

// A constant is read, never written, while records are processed: workers share it.
ProcessingDescriptor* shareConstant(ProcessingDescriptor* descriptor) { return descriptor; }
// Pairs with shareConstant: a worker's clone is the one shared descriptor, so a release by one
// worker must leave it intact for the others.
void keepConstant(ProcessingDescriptor*) {}

// Counters and record numbers keep their values per worker: slot 1 the value, slot 3 the
// record number's counters.
constexpr int kBufferSlots[] = {0, 2};

// The indexes count from 0, so 0 and 2 are the slots that the comments call 1 and 3. Word
// descriptors use this pair too, although vh_new_word_descriptor fills no third slot.
ProcessingDescriptor* cloneWithBuffers(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

// Names the same slots as cloneWithBuffers; the two must stay in step, so that a release covers
// just the buffers a clone was given.
void deleteWithBuffers(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

// Values and counters have to start at 0, so the block is cleared here before any descriptor
// points to it.
void* zeroedBlock(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

}  // namespace

// Types whose limit is fixed are answered here; the rest go to the invocation-dependent lookup.
int32_t vhgmaxln(int32_t dataType) {
  switch (dataType) {
    case 18: return 31;
    case 8: case 9: case 11: return 8;
    case 10: return 4;
    case 21: return 255;
    case 19: case 22: return 65535;
    default: return vh_max_field_length(dataType);  // by the invocation's extended limits
  }
}

int32_t vhnmask_total_length(const MaskHolder* mask) {
  // A kept length of 0 counts as known; only a negative word leads to the walk over the pieces.
  if (mask->secondWord >= 0) return mask->secondWord;
  int32_t total = 0;
  // For example, a kind 5 piece with count 3 adds 1 and a piece of an unlisted kind with count 3
  // adds 3, which gives 4. A mask without pieces gives 0.
  for (const MaskNode* node = mask->elements; node != nullptr; node = node->next) {
    switch (node->kind) {
      case 5: case 7: case 9: total += 1; break;  // printed once
      default: total += node->count; break;       // literal text and runs of positions
    }
  }
  return total;
}

// Only the pointer is stored, so the bytes must outlive the descriptor. Data type and format
// settings are not set here; a caller that needs them fills them in afterwards, as
// vh_negate_constant_value does.
ProcessingDescriptor* vh_new_value_descriptor(void* bytes, int32_t bitFlag, int32_t length) {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescConstant);
  descriptor->slot[0].pointer = bytes;
  descriptor->slot[1].word = bitFlag;
  descriptor->slot[2].word = length;
  descriptor->length = length;
  descriptor->cloneProc = shareConstant;
  descriptor->deleteProc = keepConstant;
  return descriptor;
}

FieldProcessingInfo* vh_negate_constant_value(const FieldProcessingInfo* constant) {
  const ProcessingDescriptor* value = constant->valueDescriptor;
  // The kind is tested before slot[0] is read, since only in a constant does that slot hold the
  // constant's bytes.
  if (value == nullptr || value->kind != kDescConstant) return nullptr;
  void* bytes = nullptr;
  int32_t type = 0;
  void* settings = nullptr;
  int32_t length = 0;
  // The negated value comes back with its own type, settings and length, which may differ from
  // those passed in. Everything built below therefore uses the returned values and not those of
  // the original constant.
  if (vh_negate_constant(value->slot[0].pointer, static_cast<int32_t>(constant->dataType),
                         value->formatSettings, static_cast<int32_t>(constant->length), &bytes,
                         &type, &settings, &length) == 0) {
    return nullptr;
  }
  // A new descriptor is made because the original may be shared by workers and must not change.
  ProcessingDescriptor* negated = vh_new_value_descriptor(bytes, 0, length);
  negated->dataType = type;
  negated->formatSettings = settings;
  return vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                      0, 0, nullptr, negated, nullptr, nullptr, nullptr,
                                      nullptr);
}

ProcessingDescriptor* vh_new_word_descriptor() {
  constexpr int32_t length = 4;
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescReportLine);
  // The value area belongs to this descriptor, unlike a constant's bytes, which is why the
  // buffer-copying clone and delete procedures are installed below.
  descriptor->slot[0].pointer = zeroedBlock(length);
  descriptor->slot[1].word = length;
  descriptor->length = length;
  descriptor->cloneProc = cloneWithBuffers;
  descriptor->deleteProc = deleteWithBuffers;
  return descriptor;
}

ProcessingDescriptor* vh_new_record_number_descriptor(int32_t targetCount) {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescRecordNumber);
  descriptor->slot[0].pointer = zeroedBlock(8);
  descriptor->slot[1].word = targetCount;
  // The count is widened to 64 bits before the multiplication, so a large count cannot overflow: 3
  // targets take 12 bytes. Without targets no counter block is allocated.
  if (targetCount > 0) {
    descriptor->slot[2].pointer = zeroedBlock(static_cast<int64_t>(targetCount) * 4);
  }
  // Covers the 8-byte value alone; the counters in the third slot are not part of the descriptor's
  // length.
  descriptor->length = 8;
  descriptor->cloneProc = cloneWithBuffers;
  descriptor->deleteProc = deleteWithBuffers;
  return descriptor;
}

// Both results are set to -1 before anything is examined, so each early return leaves a defined
// answer of "none given".
void vhgetprc(const FieldDefinition* field, int32_t* precision, int32_t* scale) {
  constexpr int32_t kLayoutField = 2;
  constexpr int32_t kValueField = 3;
  *precision = -1;
  *scale = -1;
  if (field->kind == kValueField) {
    *precision = field->value.digits;
    *scale = field->value.decimals;
    return;
  }
  // Must come before the layout part is read, because a field's kind decides which of its parts is
  // meaningful.
  if (field->kind != kLayoutField) vhinterr("VHGETPRC", 1);
  const PositionPart* part = field->layout.positionPart;
  // A layout field without a position part is not an error; it keeps the -1 pair.
  if (part == nullptr) return;
  // Each position form keeps digits and decimals in its own member, so the sub-kind has to select
  // which one is read.
  switch (part->subKind) {
    case 0:
      return;  // a bit field has none
    case 1:
      *precision = part->positional.digits;
      *scale = part->positional.decimals;
      return;
    case 2:
      *precision = part->delimited.digits;
      *scale = part->delimited.decimals;
      return;
    default:
      vhinterr("VHGETPRC", 2);
  }
}
