// Values of arithmetic and concatenation nodes; see vhcraeid.h.
//
// The result buffer and the state record are written for every record, so each worker gets its
// own copies of them with its copy of the descriptor.
#include "engine/definitions/vhcraeid.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhdtclas.h"
#include "engine/definitions/vhgetcvd.h"

namespace {

constexpr int kNotBuilt = 1402;  // CALLNOTAPPLICABLE
constexpr int32_t kDouble = 11;
constexpr int kResultSlot = 4;
constexpr int kStateSlot = 6;

constexpr int kBufferSlots[] = {kResultSlot, kStateSlot};

ProcessingDescriptor* cloneBinaryOperation(ProcessingDescriptor* descriptor) {
  return vh_clone_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

void deleteBinaryOperation(ProcessingDescriptor* descriptor) {
  vh_delete_descriptor_with_buffers(descriptor, kBufferSlots, 2);
}

void* zeroedBlock(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

ProcessingDescriptor* asDouble(FieldProcessingInfo* value, uint32_t options) {
  return vh_get_conversion_descriptor(value->valueDescriptor, static_cast<int32_t>(value->dataType),
                                      value->valueDescriptor->formatSettings,
                                      static_cast<int32_t>(value->length), kDouble, nullptr, 8,
                                      -1, -1, options);
}

}  // namespace

FieldProcessingInfo* vhcraeid(ProcessingContext*, int32_t op, FieldProcessingInfo* left,
                              FieldProcessingInfo* right, int32_t conversionOption) {
  switch (vhdtclas(static_cast<int32_t>(left->dataType))) {
    case kTypeClassNumeric: break;
    case kTypeClassCharacter: vhperr_raise(kNotBuilt, 1024, 0);  // concatenation
    default: vhinterr("vhcraeid", 1);
  }
  if (op < 0 || op > 3) vhinterr("vhcraeid", 2);
  const auto options = static_cast<uint32_t>(conversionOption) | kConvertFixedLength;
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescArithmetic);
  d->slot[0].descriptor = asDouble(left, options);
  d->slot[1].word = 0;  // arithmetic
  d->slot[2].descriptor = asDouble(right, options);
  d->slot[3].word = op;
  d->slot[kResultSlot].pointer = zeroedBlock(8);
  d->slot[5].word = 8;
  d->slot[kStateSlot].pointer = zeroedBlock(16);
  d->dataType = kDouble;
  d->length = 8;
  d->cloneProc = cloneBinaryOperation;
  d->deleteProc = deleteBinaryOperation;
  return vh_new_field_processing_info(kDouble, 8, 0, 0, nullptr, d, nullptr, nullptr, nullptr,
                                      nullptr);
}
