// Field descriptors with their clone and delete callbacks: the copy of a worker owns copies of
// the value buffer and of the null indication.
#include "engine/definitions/vhfldesc.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/NullIndication.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/execution/vhclonemap.h"

namespace {

constexpr int32_t kBitType = 19;

ProcessingDescriptor* cloneFieldDescriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr) return nullptr;
  // A descriptor can be reached by more than one path. The map returns the copy already made, so
  // all paths in the worker end at the same clone.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  // The value buffer is written during a run, so sharing it would let workers overwrite each
  // other's values. The format settings are not cloned here.
  copy->slot[kFieldSlotBuffer].pointer =
      vhclonememoryfragment(descriptor->slot[kFieldSlotBuffer].pointer);
  copy->nullIndication =
      nullindication_clone(static_cast<NullIndicationSpec*>(descriptor->nullIndication));
  return copy;
}

void deleteFieldDescriptor(ProcessingDescriptor* descriptor) {
  // Only clones are released; called on the original descriptor, this does nothing.
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  // The buffer and the null indication are reached through the descriptor, so they must go before
  // it.
  vhclonememoryfragment_free(descriptor->slot[kFieldSlotBuffer].pointer);
  nullindication_release_clone(static_cast<NullIndicationSpec*>(descriptor->nullIndication));
  vhclonememoryfragment_free(descriptor);
}

}  // namespace

ProcessingDescriptor* vh_new_field_descriptor(int32_t offset, int32_t bitOffset, int32_t length,
                                              int32_t fixedFlag, uint8_t fillByte,
                                              int32_t dataType, void* formatSettings,
                                              int32_t bufferLength) {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescRecordField);
  // The two callbacks belong together: what the clone callback copies, the delete callback must
  // free. A new owned pointer in the descriptor needs a line in both.
  descriptor->cloneProc = cloneFieldDescriptor;
  descriptor->deleteProc = deleteFieldDescriptor;
  descriptor->slot[kFieldSlotOffset].word = offset;
  descriptor->slot[kFieldSlotLength].word = length;
  descriptor->slot[kFieldSlotBitOffset].word = bitOffset;
  descriptor->slot[kFieldSlotFixed].word = fixedFlag;
  // Byte fields pass 0 and get no buffer; both buffer slots then stay as the new descriptor had
  // them.
  if (bufferLength > 0) {
    void* buffer = vhgtmef(bufferLength);
    std::memset(buffer, 0, static_cast<size_t>(bufferLength));
    descriptor->slot[kFieldSlotBuffer].pointer = buffer;
    descriptor->slot[kFieldSlotBufferLength].word = bufferLength;
  }
  descriptor->padByte = fillByte;
  descriptor->dataType = dataType;
  // The length is held twice, in the slot and in the common member, and a change must reach both.
  // For a bit field both count bits, not bytes.
  descriptor->length = length;
  descriptor->formatSettings = formatSettings;
  // The pad text is kept apart from the one-byte fill because a space can take several bytes, as
  // it does in UTF-16 and UTF-32.
  space_in_encoding(dataType, static_cast<const FieldEncodingDescriptor*>(formatSettings),
                    descriptor->padText.bytes, &descriptor->padText.length);
  descriptor->nullIndication = nullindication_new();
  return descriptor;
}

ProcessingDescriptor* vh_new_bit_descriptor(int32_t offset, int32_t bitLocation, int32_t bitCount,
                                            uint8_t fillByte) {
  // Rounds up to whole bytes: 8 bits need (8 + 7) / 8 = 1 byte and 9 bits need 2. Only the bits
  // themselves count, not the record bytes they touch: 5 bits from bit 6 reach into a second
  // record byte but still need 1 byte here. A count of 0 or less gives no buffer.
  const int32_t bufferLength = bitCount > 0 ? (bitCount + 7) / 8 : 0;
  return vh_new_field_descriptor(offset, bitLocation, bitCount, 1, fillByte, kBitType, nullptr,
                                 bufferLength);
}
