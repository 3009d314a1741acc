// Edit descriptors with their clone and delete callbacks.
#include "engine/definitions/vhnewdesc.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/NullIndication.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/execution/vhclonemap.h"

namespace {

// The clone map is asked first, so a descriptor reached through several references is copied once
// and they all get the same copy.
ProcessingDescriptor* cloneEditDescriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr) return nullptr;
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  copy->nullIndication =
      nullindication_clone(static_cast<NullIndicationSpec*>(descriptor->nullIndication));
  // The fragment copy brings the source's buffer pointer along. If it stayed, two descriptors
  // would write into and free the same buffer.
  copy->slot[kEditSlotRangeBuffer].pointer = nullptr;  // each copy grows its own
  return copy;
}

// Only clones are freed here; an original or a null descriptor is left alone. The null indication
// and the range buffer go first, since both are reached through the descriptor.
void deleteEditDescriptor(ProcessingDescriptor* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  nullindication_release_clone(static_cast<NullIndicationSpec*>(descriptor->nullIndication));
  vh_free_range_buffer(descriptor);
  vhclonememoryfragment_free(descriptor);
}

}  // namespace

// The bytes are freed before the block that points to them. Clearing the slot at the end makes a
// second call do nothing and lets a new buffer be made later.
void vh_free_range_buffer(ProcessingDescriptor* descriptor) {
  auto* buffer = static_cast<DelimitedRangeBuffer*>(descriptor->slot[kEditSlotRangeBuffer].pointer);
  if (buffer == nullptr) return;
  if (buffer->bytes != nullptr) {
    void* bytes = buffer->bytes;
    vhfrmef(&bytes);
  }
  void* block = buffer;
  vhfrmef(&block);
  descriptor->slot[kEditSlotRangeBuffer].pointer = nullptr;
}

int vh_descriptor_default_record_error(ProcessingDescriptor*, int) {
  return vhperr_handle_record_error();
}

ProcessingDescriptor* vh_new_edit_descriptor(const int32_t position[6], int32_t signWord,
                                             int32_t dataType, void* format, int32_t emptyIsNull) {
  // The kind is fixed at creation from the enclosing setting at that moment; a later change of the
  // setting does not reach descriptors already made.
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(
      vh_input_enclosing_defined() != 0 ? kDescEnclosed : kDescDelimited);
  descriptor->cloneProc = cloneEditDescriptor;
  descriptor->deleteProc = deleteEditDescriptor;
  descriptor->recordErrorHandler = vh_descriptor_default_record_error;
  for (int i = 0; i < 6; ++i) descriptor->slot[i].word = position[i];
  descriptor->slot[kEditSlotSign].word = signWord;
  // Only the low 8 bits of the sign word become the pad byte, while the slot keeps the whole word.
  descriptor->padByte = static_cast<uint8_t>(signWord);
  descriptor->dataType = dataType;
  descriptor->formatSettings = format;
  space_in_encoding(dataType, static_cast<const FieldEncodingDescriptor*>(format),
                    descriptor->padText.bytes, &descriptor->padText.length);
  NullIndicationSpec* spec = nullindication_new();
  // The spec is attached in both cases; only with emptyIsNull does it get the blank list, and
  // nullTest the value 2.
  if (emptyIsNull != 0) {
    nullindication_blank_list(dataType, format, spec);
    descriptor->nullTest = 2;
  }
  descriptor->nullIndication = spec;
  return descriptor;
}

bool vh_is_alternate_edit_descriptor(const ProcessingDescriptor* descriptor) {
  return descriptor != nullptr && descriptor->kind == kDescEnclosed;
}

ProcessingDescriptor* vh_wrap_alternate_edit_descriptor(
    ProcessingDescriptor* descriptor, int (*routine)(ProcessingDescriptor*, int message)) {
  // The caller can pass any descriptor, null included, and use the result in its place, since only
  // kind 21 gets a wrapper.
  if (!vh_is_alternate_edit_descriptor(descriptor)) return descriptor;
  return vh_new_value_descriptor_kind22(descriptor, routine);
}
