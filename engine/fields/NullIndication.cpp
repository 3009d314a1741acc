// Null indication of record fields: the NullIndicationSpec a field's value descriptor carries,
// its blank list, and its copy and release for workers.
#include "engine/fields/NullIndication.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/execution/vhclonemap.h"

namespace {


// External null statements of a layout field.
constexpr int32_t kExternalNullIfEmpty = 2;
constexpr int32_t kExternalNullBytePrefix = 8;

NullBlankValue* newBlank(const uint8_t* bytes, int32_t length) {
  auto* node = static_cast<NullBlankValue*>(vhgtmef(sizeof(NullBlankValue)));
  std::memset(node, 0, sizeof(NullBlankValue));
  node->length = length;
  std::memcpy(node->bytes, bytes, static_cast<size_t>(length));
  return node;
}

}  // namespace

NullIndicationSpec* nullindication_new() {
  auto* spec = static_cast<NullIndicationSpec*>(vhgtmef(sizeof(NullIndicationSpec)));
  std::memset(spec, 0, sizeof(NullIndicationSpec));
  return spec;
}

void nullindication_clear(NullIndicationSpec* spec) {
  spec->kind = kNullNever;
  spec->datum.pointer = nullptr;
}

int nullindication_type_has_text_values(int32_t dataType) {
  switch (dataType) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 15: case 16: case 18: case 20:
    case 21: case 22:
      return 1;
    default:
      return 0;
  }
}

void nullindication_blank_list(int32_t dataType, const void* format, NullIndicationSpec* spec) {
  nullindication_clear(spec);
  spec->kind = kNullIfBlank;
  const auto* encoding = static_cast<const FieldEncodingDescriptor*>(format);
  uint8_t space[4];
  uint8_t tab[4];
  const int32_t spaceLength = character_in_encoding(' ', dataType, encoding, space);
  const int32_t tabLength = character_in_encoding('\t', dataType, encoding, tab);
  if (spaceLength == 0) return;  // ASCII-compatible: plain space and tab, no list
  NullBlankValue* first = newBlank(space, spaceLength);
  first->next = newBlank(tab, tabLength);
  spec->datum.pointer = first;
}

void nullindication_from_external(ProcessingContext*, ProcessingDescriptor* descriptor,
                                  FieldDefinition* field) {
  if (descriptor->kind != kDescRecordField) reportInternalError("NullIndication", 613);
  auto* spec = static_cast<NullIndicationSpec*>(descriptor->nullIndication);
  if (spec == nullptr) {
    spec = nullindication_new();
    descriptor->nullIndication = spec;
  }
  nullindication_clear(spec);
  descriptor->nullTest = 0;
  const int32_t external = field->kind == 2 ? field->layout.nullIndication : 0;
  if (external == kExternalNullIfEmpty) {
    if (!nullindication_type_has_text_values(descriptor->dataType)) {
      reportInternalError("NullIndication", 639);
    }
    nullindication_blank_list(descriptor->dataType, descriptor->formatSettings, spec);
    descriptor->nullTest = 2;
  } else if (external == kExternalNullBytePrefix) {
    // The indicator is the byte just before the field.
    const int64_t position = descriptor->slot[0].word - 1;
    if (position < 0) reportInternalError("NullIndication", 653);
    spec->kind = kNullIndicatorByte;
    spec->datum.position = static_cast<int32_t>(position);
    descriptor->nullTest = 3;
  }
}

void nullindication_copy(const NullIndicationSpec* source, NullIndicationSpec* target) {
  target->kind = source->kind;
  target->datum = source->datum;
  if (source->kind == kNullIndicatorValue && source->datum.pointer != nullptr) {
    // The worker evaluates its own copy of the indicator value: the clone set's copy when the
    // value was cloned there, else one made by the value's clone callback.
    auto* indicator = static_cast<ProcessingDescriptor*>(source->datum.pointer);
    if (void* clone = vhclonedmemorymap_get_clone(indicator)) {
      target->datum.pointer = clone;
    } else if (indicator->cloneProc != nullptr) {
      target->datum.pointer = indicator->cloneProc(indicator);
    }
    return;
  }
  if (source->kind != kNullIfBlank || source->datum.pointer == nullptr) return;
  NullBlankValue* head = nullptr;
  NullBlankValue** tail = &head;
  for (auto* node = static_cast<const NullBlankValue*>(source->datum.pointer); node != nullptr;
       node = node->next) {
    *tail = newBlank(node->bytes, node->length);
    tail = &(*tail)->next;
  }
  target->datum.pointer = head;
}

void nullindication_free(NullIndicationSpec* spec) {
  if (spec->kind == kNullIfBlank) {
    auto* node = static_cast<NullBlankValue*>(spec->datum.pointer);
    while (node != nullptr) {
      NullBlankValue* next = node->next;
      void* block = node;
      vhfrmef(&block);
      node = next;
    }
  }
  nullindication_clear(spec);
}

NullIndicationSpec* nullindication_clone(const NullIndicationSpec* spec) {
  if (spec == nullptr) return nullptr;
  if (auto* done = static_cast<NullIndicationSpec*>(vhclonedmemorymap_get_clone(spec))) {
    return done;
  }
  auto* copy = static_cast<NullIndicationSpec*>(
      vhclonememoryfragment(const_cast<NullIndicationSpec*>(spec)));
  nullindication_copy(spec, copy);
  return copy;
}

void nullindication_release_clone(NullIndicationSpec* spec) {
  if (spec == nullptr || !vhclonedmemorymap_is_clone(spec)) return;
  if (spec->kind == kNullIndicatorValue && spec->datum.pointer != nullptr) {
    // An indicator value its clone callback copied is the copy's own; the clone set's is not.
    auto* indicator = static_cast<ProcessingDescriptor*>(spec->datum.pointer);
    if (indicator->cloneProc != nullptr && indicator->deleteProc != nullptr &&
        !vhclonedmemorymap_is_clone(indicator)) {
      indicator->deleteProc(indicator);
    }
  }
  nullindication_free(spec);
  vhclonememoryfragment_free(spec);
}

void valuerecord_attach_file_object(void* ioObject, ProcessingDescriptor* descriptor) {
  if (ioObject == nullptr || descriptor == nullptr) return;
  switch (descriptor->kind) {
    case kDescConstant:
    case kDescIndicator:
    case kDescNull:
      return;
    default:
      break;
  }
  // The record objects of files (large-object and XML files) that hand out per-value objects
  // are not built yet: a side with an I/O object cannot have its values attached.
  vh_raise_not_built("not built: per-value objects of large-object and XML files");
}
