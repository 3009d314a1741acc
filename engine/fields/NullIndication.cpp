// Null indication of record fields: the NullIndicationSpec a field's value descriptor carries,
// its blank list, and its copy and release for workers.
#include "engine/fields/NullIndication.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/execution/vhclonemap.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/ValueToVHInternalFieldConverter.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhrvecfl.h"

#include <memory>

namespace {


// Kinds of a value reference.
constexpr int32_t kValueKindField = 0;
constexpr int32_t kValueKindArithmetic = 2;
constexpr int32_t kValueKindChoice = 3;
constexpr int32_t kValueKindNull = 8;
constexpr int32_t kValueKindFunction = 9;

// External null statements of a layout field.
constexpr int32_t kExternalNullIfEmpty = 2;
constexpr int32_t kExternalNullBytePrefix = 8;
constexpr int32_t kExternalTaskSetting = 16;
constexpr int32_t kBitFieldType = 19;  // the type a bit field counts as

// Makes one node of a blank list; the zeroing leaves next null, so a new node ends the list. The
// length must fit the node's byte array: callers pass a length from a four-byte buffer or from an
// existing node.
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

// Frees nothing and just drops the pointer. A spec that owns a blank list is released with
// nullindication_free, which ends with this call.
void nullindication_clear(NullIndicationSpec* spec) {
  spec->kind = kNullNever;
  spec->datum.pointer = nullptr;
}

// The types for which an external null-if-empty statement may be turned into a blank test.
// nullindication_from_external treats a type outside this list as an internal error.
int nullindication_type_has_text_values(int32_t dataType) {
  switch (dataType) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: case 15: case 16: case 18: case 20:
    case 21: case 22:
      return 1;
    default:
      return 0;
  }
}

// A spec of kind kNullIfBlank with a null pointer is a valid result and still asks for a blank
// test. Readers must therefore go by the kind and not take the missing list for a missing null
// test.
void nullindication_blank_list(int32_t dataType, const void* format, NullIndicationSpec* spec) {
  nullindication_clear(spec);
  spec->kind = kNullIfBlank;
  const auto* encoding = static_cast<const FieldEncodingDescriptor*>(format);
  uint8_t space[4];
  uint8_t tab[4];
  const int32_t spaceLength = character_in_encoding(' ', dataType, encoding, space);
  const int32_t tabLength = character_in_encoding('\t', dataType, encoding, tab);
  if (spaceLength == 0) return;  // ASCII-compatible: plain space and tab, no list
  // The list holds the space first and the tab second, each with its own byte length in the
  // field's encoding.
  NullBlankValue* first = newBlank(space, spaceLength);
  first->next = newBlank(tab, tabLength);
  spec->datum.pointer = first;
}

// Turns a layout field's statement into the one in effect. The task-setting code 16 is resolved
// here to 2 or 0, so callers do not meet it; other codes are passed through, and fields that are
// not layout fields give 0.
int32_t nullindication_external_kind(const FieldDefinition* field) {
  if (field == nullptr || field->kind != 2) return 0;
  const int32_t kind = field->layout.nullIndication;
  if (kind != kExternalTaskSetting) return kind;
  const PositionPart* at = field->layout.positionPart;
  // The data type sits in a different member for each kind of position part. A field without a
  // part, or with sub-kind 0, counts as a bit field; sub-kind 1 is positional and the rest are
  // read as delimited.
  const int32_t type = at == nullptr || at->subKind == 0 ? kBitFieldType
                       : at->subKind == 1              ? at->positional.dataType
                                                       : at->delimited.dataType;
  const TaskDefinition* task = vhtask_current();
  // Only the low four bits of the task's setting hold the classes: a setting of 0x23 is matched as
  // class 3. Without a current task the setting cannot apply and the field has no null statement.
  return task != nullptr && type_class_matches(type, task->nullIfEmpty & 15)
             ? kExternalNullIfEmpty
             : 0;
}

// Sets the null test of a record-field descriptor from its field's statement. The spec and
// nullTest are reset first, so a field without a statement ends with no null test even when the
// descriptor carried one before.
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
  const int32_t external = nullindication_external_kind(field);
  if (external == kExternalNullIfEmpty) {
    if (!nullindication_type_has_text_values(descriptor->dataType)) {
      reportInternalError("NullIndication", 639);
    }
    nullindication_blank_list(descriptor->dataType, descriptor->formatSettings, spec);
    descriptor->nullTest = 2;
  } else if (external == kExternalNullBytePrefix) {
    // The indicator is the byte just before the field.
    const int64_t position = descriptor->slot[0].word - 1;
    // The slot holds the field's zero-based offset: offset 5 puts the indicator at 4, while offset
    // 0 gives -1, a place outside the record.
    if (position < 0) reportInternalError("NullIndication", 653);
    spec->kind = kNullIndicatorByte;
    spec->datum.position = static_cast<int32_t>(position);
    descriptor->nullTest = 3;
  }
}

// Copies the kind and datum first, then replaces the pointer where the target needs its own data.
// The other kinds hold no pointer to duplicate, so the plain copy is enough for them.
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
      // An indicator with neither a clone in the map nor a clone callback stays shared between
      // source and target.
      target->datum.pointer = indicator->cloneProc(indicator);
    }
    return;
  }
  // A blank test without a list needs no more than the plain copy: its null pointer already means
  // plain space and tab.
  if (source->kind != kNullIfBlank || source->datum.pointer == nullptr) return;
  NullBlankValue* head = nullptr;
  NullBlankValue** tail = &head;
  for (auto* node = static_cast<const NullBlankValue*>(source->datum.pointer); node != nullptr;
       node = node->next) {
    *tail = newBlank(node->bytes, node->length);
    // Moving the tail to the new node's next keeps the copied blanks in the order of the source.
    tail = &(*tail)->next;
  }
  target->datum.pointer = head;
}

// Releases the blank list, the one datum a spec frees by itself. An indicator value is not freed
// here; for clones nullindication_release_clone deals with it before calling this. The spec ends
// as kNullNever, so a second call finds nothing to release.
void nullindication_free(NullIndicationSpec* spec) {
  if (spec->kind == kNullIfBlank) {
    auto* node = static_cast<NullBlankValue*>(spec->datum.pointer);
    while (node != nullptr) {
      // The link is read before the node is freed, as the node's memory may not be touched
      // afterwards.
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
  // A spec already cloned gives the same clone again, so descriptors that share a spec in the
  // source can share it in the copy too.
  if (auto* done = static_cast<NullIndicationSpec*>(vhclonedmemorymap_get_clone(spec))) {
    return done;
  }
  auto* copy = static_cast<NullIndicationSpec*>(
      vhclonememoryfragment(const_cast<NullIndicationSpec*>(spec)));
  // The fragment copy still holds the source's pointer. This call gives the clone its own blank
  // list or indicator, so that releasing the clone does not free the source's list.
  nullindication_copy(spec, copy);
  return copy;
}

// Does nothing for a spec that is not a clone, so the originals are left alone. The indicator must
// be handled first, because nullindication_free clears the pointer to it.
void nullindication_release_clone(NullIndicationSpec* spec) {
  if (spec == nullptr || !vhclonedmemorymap_is_clone(spec)) return;
  if (spec->kind == kNullIndicatorValue && spec->datum.pointer != nullptr) {
    // An indicator value its clone callback copied is the copy's own; the clone set's is not.
    auto* indicator = static_cast<ProcessingDescriptor*>(spec->datum.pointer);
    // The three tests find an indicator made by the clone callback. One without that callback is
    // shared with the source spec, and one known to the clone map is released with the clone set;
    // neither may be deleted here.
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

// Reads the indicator value from the record and answers true when its first byte is 0. The spec
// must hold an indicator value. The offset is set only when a byte could be read; otherwise it
// stays -1 and the value counts as not null.
bool nullindication_is_null(const NullIndicationSpec* spec, RecordInstance* record,
                            ValueEvaluationState* state, int32_t* indicatorOffset) {
  *indicatorOffset = -1;
  auto* indicator = static_cast<ProcessingDescriptor*>(spec->datum.pointer);
  if (indicator == nullptr) reportInternalError("NullIndication", 913);
  // Evaluating the indicator can change the caller's state, which belongs to the value being
  // tested. It is saved here and put back once the indicator's offset has been taken from it.
  const ValueEvaluationState saved = *state;
  const unsigned char* data = nullptr;
  int32_t length = 0;
  int32_t offset = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  if (indicator->kind == kDescRecordField) {
    offset = static_cast<int32_t>(indicator->slot[0].word);
    length = indicator->length;
    // Cuts the indicator at the end of a short record. With a record of 10 bytes, an offset of 12
    // and a length of 1, the length becomes 10 - 12 = -2, and the check below answers not null
    // without reading the byte.
    if (offset + length > record->length) length = record->length - offset;
    data = bytes + offset;
  } else if (indicator->kind == kDescCodeBaseValue) {
    int32_t bit = 0;
    int32_t missingCount = 0;
    int32_t nullCode = 0;
    ExtractedValueInfo extracted;
    vhrvecfl_extract_value(indicator, record, state, &data, &length, &bit, &missingCount,
                           &extracted, &nullCode);
    // The offset must be read before the state is restored. A negative offset, that is, no known
    // place in the record, is passed on as 0.
    offset = state->valueOffset >= 0 ? state->valueOffset : 0;
  } else {
    int32_t bit = 0;
    int32_t valueState = 0;
    ValueResultFormat format = vh_empty_result_format();
    vhrvfld(indicator, record, state, &data, &bit, &length, &format, &valueState);
    offset = state->valueOffset >= 0 ? state->valueOffset : 0;
  }
  *state = saved;
  if (length <= 0 || data == nullptr) return false;
  *indicatorOffset = offset;
  return data[0] == 0;
}

// Answers a position only when it is known without reading a record: an indicator byte, an
// indicator that is a record field, or a described value at a fixed place. Blank tests and
// computed indicators give false and -1.
bool nullindication_get_position(const NullIndicationSpec* spec, int32_t* position) {
  *position = -1;
  if (spec->kind == kNullIndicatorByte) {
    *position = spec->datum.position;
    return true;
  }
  if (spec->kind != kNullIndicatorValue) return false;
  const auto* indicator = static_cast<const ProcessingDescriptor*>(spec->datum.pointer);
  if (indicator == nullptr) reportInternalError("NullIndication", 913);
  if (indicator->kind == kDescRecordField) {
    *position = static_cast<int32_t>(indicator->slot[0].word);
    return true;
  }
  if (indicator->kind == kDescCodeBaseValue) {
    const auto* value = static_cast<const ValueDescriptor*>(indicator->slot[0].pointer);
    uint32_t byteOffset = 0;
    int32_t bitOffset = 0;
    // Only the byte part of the fixed position is passed on; the bit offset is dropped.
    if (value != nullptr && value->getFixedPosition(byteOffset, bitOffset)) {
      *position = static_cast<int32_t>(byteOffset);
      return true;
    }
  }
  return false;
}

bool nullindication_has_indicator_byte(const FieldDefinition* field) {
  while (field != nullptr && field->kind == 5) field = field->aliased;
  // The field's own code is tested without resolving the task setting, because that setting can
  // only turn into null-if-empty or nothing, never into a byte prefix.
  if (field == nullptr || field->kind != 2 ||
      field->layout.nullIndication != kExternalNullBytePrefix) {
    return false;
  }
  const PositionPart* part = field->layout.positionPart;
  // Just a positional field counts, since the byte before it has a fixed place in the record.
  return part != nullptr && part->subKind == 1;
}

// Starts from kind 1, which stands for no null statement and is never 0, so that the result can go
// straight into externalnullindication_combine. A side field answers for its parent. The result is
// true only for kinds 2, 4 and 8.
bool externalnullindication_get(const FieldDefinition* field, ExternalNullIndication* out) {
  *out = ExternalNullIndication{1, 0};
  const FieldDefinition* f = field;
  if (f != nullptr && f->kind == 5) f = f->side.parent;
  if (f != nullptr && f->kind == 2) {
    const int32_t kind = nullindication_external_kind(f);
    if (kind != 0) out->kind = kind;
    // The indicator of a layout field's statement is the byte before the field.
    if (kind == kExternalNullBytePrefix) out->second = 1;
  }
  return (out->kind & (2 | 4 | 8)) != 0;
}

bool externalnullindication_exists(const FieldDefinition* field, ExternalNullIndication* out) {
  return externalnullindication_get(field, out);
}

// The codes are ordered by strength and the larger one wins: 2 and 8 give 8. A 0 (not set) or a 16
// (task setting not yet resolved) would break that order, so both are internal errors.
void externalnullindication_combine(int32_t first, int32_t second, ExternalNullIndication* out) {
  if (first == 0 || second == 0) reportInternalError("ExternalNullIndication", 206);
  if (first == 16 || second == 16) reportInternalError("ExternalNullIndication", 208);
  out->kind = first > second ? first : second;
  out->second = 0;
}

void externalnullindication_combine_indicator(int32_t first, int32_t second,
                                              ExternalNullIndication* out) {
  externalnullindication_combine(first, second, out);
  // When one operand has no null statement and the other has one, the combined indicator becomes a
  // byte prefix: 1 and 2 first combine to 2, then turn into 8. For 2 and 4 the result stays 4, and
  // for 1 and 1 it stays 1.
  if ((first == 1 || second == 1) && out->kind != 1) {
    out->kind = kExternalNullBytePrefix;
    out->second = 0;
  }
}

namespace {
constexpr int kMsgIndicatorBeforeRecord = 2644;  // NULLBPFR
}  // namespace

namespace {

// A kind-28 value: byte 1 when the inner value is not null, 0 when it is; without an inner
// value, the constant byte.
ProcessingDescriptor* indicatorValue(ProcessingDescriptor* inner, uint8_t constant) {
  ProcessingDescriptor* value = vh_new_processing_descriptor(kDescNotNullFlag);
  value->slot[0].descriptor = inner;
  value->slot[1].word = constant;
  value->dataType = 0;
  value->length = 1;
  return value;
}

// Gives the field only for a reference bound to it (kind 1). An unbound reference or a missing
// target gives null, which the callers report as an internal error.
FieldDefinition* referencedField(const ValueSpec* value) {
  const auto* node = static_cast<const ValueNode*>(value->node);
  if (node == nullptr || node->referenceKind != 1 || node->target == nullptr) return nullptr;
  return static_cast<FieldDefinition*>(node->target);
}

}  // namespace

// Tries the forms in a fixed order: no statement, blank test, an indicator the descriptor already
// holds, and last a new indicator just before the field. A way out without a result leaves the
// spec at kNullNever, as cleared at the start.
void nullindication_resolve_field(FieldDefinition* field, RecordDescriptor* descriptor,
                                  int32_t side, NullIndicationSpec* spec) {
  nullindication_clear(spec);
  ExternalNullIndication external{};
  if (!externalnullindication_exists(field, &external)) return;
  FieldDefinition* looked = field->kind == 5 ? field->side.parent : field;
  // A side field carries its own side number, which takes the place of the caller's; the type and
  // position come from the parent.
  if (field->kind == 5) side = field->side.sideNumber;
  int32_t dataType = 12;
  void* format = nullptr;
  int32_t length = 0;
  int32_t given = 0;
  field_get_type_and_length(looked, &dataType, &format, &length, &given);
  if ((external.kind == 2 || external.kind == 4) && type_class_matches_any(dataType)) {
    nullindication_blank_list(dataType, format, spec);
    return;
  }
  if (descriptor != nullptr) {
    // An indicator value the descriptor already holds for the field is taken, not added again.
    if (ProcessingDescriptor* registered = nullindication_registered_value(descriptor, field, side)) {
      spec->kind = kNullIndicatorValue;
      spec->datum.pointer = registered;
      return;
    }
  }
  if (looked->kind != 2) return;
  // Blank statements that match their type have returned above, so for a layout field the byte
  // prefix is the one statement expected here.
  if (external.kind != kExternalNullBytePrefix) reportInternalError("NullIndication", 392);
  if (!field_is_positional(looked) || external.second != 1) {
    // An indicator elsewhere than just before the field: kind 4 without a value record, which
    // neither the extraction nor the position accept (see the header).
    spec->kind = kNullIndicatorValue;
    return;
  }
  // The start position counts from 1: one step makes it zero-based and a second goes to the byte
  // before. Start 10 gives 8, the byte in front of offset 9; start 1 gives -1 and is reported
  // below.
  const int32_t position = looked->layout.positionPart->positional.startPosition - 2;
  if (position < 0) {
    // The task places the indicator before the record's first byte: a definition error of the
    // task, not a broken invariant.
    vhck_report_text(kMsgIndicatorBeforeRecord, 32, &looked->nameLocation, looked->name.data,
                     static_cast<int32_t>(looked->name.length));
    return;
  }
  // Without a descriptor there is nowhere to register a value, so the spec names the byte by its
  // position alone.
  if (descriptor == nullptr) {
    spec->kind = kNullIndicatorByte;
    spec->datum.position = position;
    return;
  }
  (void)side;
  // The indicator has an id of its own, made from the field and side, and so does not collide with
  // the field's value. nullindication_registered_value builds the same id, which is how a later
  // call finds this indicator instead of adding a second one.
  const CorvanelValueNullIndicatorId id(CorvanelValueId(looked, side));
  // A one-byte format of data type 0, the type the other indicator values in these functions also
  // use.
  std::unique_ptr<ValueFormat> oneByte(createValueFormatForDataType(0, nullptr, 1, true));
  descriptor->addPositionalField(id, static_cast<uint32_t>(position), oneByte.get());
  ValueDescriptor* value = descriptor->getFieldValue(id);
  if (value == nullptr) reportInternalError("NullIndication", 449);
  spec->kind = kNullIndicatorValue;
  spec->datum.pointer = ValueToVHInternalFieldConverter(value).createInternalField();
}


// Chooses the null test by the kind of value. Fields are resolved against the context's
// descriptor, or without a context by position on side 0. Value kinds not named in the switch,
// such as constants, stay never null.
void nullindication_resolve_value(const ValueSpec* value, ProcessingDescriptor* record,
                                  RecordDescriptorContext* context, NullIndicationSpec* spec) {
  nullindication_clear(spec);
  if (value == nullptr) return;
  switch (value->valueKind) {
    case kValueKindField: {
      FieldDefinition* field = referencedField(value);
      if (field == nullptr) reportInternalError("NullIndication", 520);
      nullindication_resolve_field(field, context != nullptr ? context->descriptor : nullptr,
                                   context != nullptr ? context->side : 0, spec);
      return;
    }
    // The nullness of a computed value is known only once it is evaluated, so its indicator is
    // built around the value's own descriptor. The record argument must not be null for these
    // kinds.
    case kValueKindArithmetic:
    case kValueKindChoice:
    case kValueKindFunction:
      spec->kind = kNullIndicatorValue;
      spec->datum.pointer = nullindicatorvalue_for_value(context, value, record);
      return;
    case kValueKindNull:
      spec->kind = kNullAlways;
      return;
    default:
      return;
  }
}

// Turns a field's null test into a value that can be read like others: one byte, 0 when the field
// is null. A test that is already an indicator value is returned as it is.
ProcessingDescriptor* nullindicatorvalue_for_field(RecordDescriptorContext* context,
                                                   FieldDefinition* field) {
  if (field == nullptr || context == nullptr) reportInternalError("VHFieldInitialization2", 150);
  NullIndicationSpec spec{};
  nullindication_resolve_field(field, context->descriptor, context->side, &spec);
  if (spec.kind == kNullIndicatorValue && spec.datum.pointer != nullptr) {
    return static_cast<ProcessingDescriptor*>(spec.datum.pointer);
  }
  switch (spec.kind) {
    case kNullNever:
      return indicatorValue(nullptr, 1);
    case kNullAlways:
      return indicatorValue(nullptr, 0);
    case kNullIfBlank:
    // An indicator-value spec reaches this case only without a pointer, since one with a pointer
    // has returned above. Both cases then wrap the field's own value.
    case kNullIndicatorValue: {
      // The field's own value, tested for blanks (or for its indicator) as it is read.
      FieldProcessingInfo* info = fieldinit_processing_record(context, field);
      // The value field is followed to the field it copies through nullindicatorvalue_for_value,
      // which comes back here with that field.
      if (field->kind == 3 && info == nullptr) {
        // A value field the descriptor cannot hold: the indicator of the field it copies.
        if (field->value.value != nullptr && field->value.value->valueKind == kValueKindField) {
          return nullindicatorvalue_for_value(context, field->value.value, nullptr);
        }
        vh_raise_not_built("not built: null indicators of computed values outside a run");
      }
      if (info == nullptr || info->valueDescriptor == nullptr) {
        vh_raise_not_built("not built: null indicators of fields the record does not describe");
      }
      ProcessingDescriptor* inner = info->valueDescriptor;
      if (spec.kind == kNullIfBlank) {
        if (inner->nullIndication == nullptr) inner->nullIndication = nullindication_new();
        // The blank test must sit on the inner value, because the flag built around it reports
        // what that value's own null test finds. The copy gives the inner spec its own list.
        nullindication_copy(&spec, static_cast<NullIndicationSpec*>(inner->nullIndication));
      }
      return indicatorValue(inner, 1);
    }
    // Arises when the context has no descriptor to register an indicator in. The byte can be used
    // directly, as a 0 in it already means null, the same rule the flag values follow.
    case kNullIndicatorByte: {
      // The byte at the indicator's place, as a one-byte character field.
      ProcessingDescriptor* byte = vh_new_processing_descriptor(kDescRecordField);
      byte->slot[0].word = static_cast<uint64_t>(spec.datum.position);
      byte->slot[1].word = 1;
      byte->dataType = 0;
      byte->length = 1;
      return byte;
    }
    default:
      reportInternalError("VHFieldInitialization2", 182);
  }
}

FieldProcessingInfo* nullindicatorvalue_field_record(RecordDescriptorContext* context,
                                                     FieldDefinition* field) {
  ProcessingDescriptor* value = nullindicatorvalue_for_field(context, field);
  FieldProcessingInfo* info =
      vh_new_field_processing_info(0, 1, 0, 0, nullptr, value, nullptr, nullptr, nullptr, nullptr);
  info->setupWord = 1;
  return info;
}

// Builds the indicator for a value of any kind and calls itself for the branches of a choice. A
// missing value and the kinds not listed count as not null and give the constant 1.
ProcessingDescriptor* nullindicatorvalue_for_value(RecordDescriptorContext* context,
                                                   const ValueSpec* value,
                                                   ProcessingDescriptor* record) {
  if (value == nullptr) return indicatorValue(nullptr, 1);
  switch (value->valueKind) {
    case kValueKindField: {
      FieldDefinition* field = referencedField(value);
      if (field == nullptr) reportInternalError("NullIndication", 521);
      return nullindicatorvalue_for_field(context, field);
    }
    case kValueKindArithmetic:
    case kValueKindFunction:
      // The flag needs the evaluated value to test, so a computed value without its descriptor
      // cannot be handled.
      if (record == nullptr) reportInternalError("NullIndication", 522);
      return indicatorValue(record, 1);
    case kValueKindChoice: {
      // The same condition chooses between the indicators of the two values.
      const auto* choice = static_cast<const ConditionalValue*>(value->node);
      if (record == nullptr || record->kind != kDescConditional || choice == nullptr) {
        reportInternalError("NullIndication", 523);
      }
      ProcessingDescriptor* chosen = vh_new_processing_descriptor(kDescConditional);
      // The condition is shared with the value's own descriptor, so value and indicator take the
      // same branch. For a choice between a field and null, a true condition reads the field's
      // indicator and a false one gives the constant 0.
      chosen->slot[0] = record->slot[0];
      // Each branch gets the descriptor of its own value, which a nested choice or computed value
      // needs in turn.
      chosen->slot[1].descriptor =
          nullindicatorvalue_for_value(context, choice->whenTrue, record->slot[1].descriptor);
      chosen->slot[2].descriptor =
          nullindicatorvalue_for_value(context, choice->whenFalse, record->slot[2].descriptor);
      chosen->dataType = 0;
      chosen->length = 1;
      return chosen;
    }
    case kValueKindNull:
      return indicatorValue(nullptr, 0);
    default:
      return indicatorValue(nullptr, 1);
  }
}

// Looks the indicator up without adding anything; null means the descriptor holds none for this
// field and side. A side field is looked up under its parent and its own side number, matching the
// id used when the indicator was registered.
ProcessingDescriptor* nullindication_registered_value(RecordDescriptor* descriptor,
                                                      FieldDefinition* field, int32_t side) {
  if (descriptor == nullptr || field == nullptr) return nullptr;
  FieldDefinition* looked = field;
  if (field->kind == 5) {
    looked = field->side.parent;
    side = field->side.sideNumber;
  }
  const CorvanelValueNullIndicatorId id(CorvanelValueId(looked, side));
  ValueDescriptor* value = descriptor->getFieldValue(id);
  if (value == nullptr) return nullptr;
  return ValueToVHInternalFieldConverter(value).createInternalField();
}

// Finds the indicator for a field whose place may differ between record types. The values are
// stored in the order of the types, because the selector built at the end picks one by the
// record's type.
void nullindication_per_record_type(RecordDescriptor* const* types, int32_t count,
                                    FieldDefinition* field, int32_t side, NullIndicationSpec* spec) {
  if (types == nullptr || count <= 0 || spec == nullptr) reportInternalError("NullIndication", 560);
  nullindication_clear(spec);
  auto** values = static_cast<ProcessingDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * count));
  for (int32_t i = 0; i < count; ++i) {
    ProcessingDescriptor* value = nullindication_registered_value(types[i], field, side);
    if (value == nullptr) {
      // A type without the field's indicator: a constant indicator byte 0, that is null.
      static const unsigned char kNullByte = 0;
      value = vh_new_processing_descriptor(kDescConstant);
      value->slot[kConstSlotBytes].pointer = const_cast<unsigned char*>(&kNullByte);
      value->slot[kConstSlotLength].word = 1;
      value->slot[kConstSlotState].word = kValueValid;
    }
    values[i] = value;
  }
  spec->kind = kNullIndicatorValue;
  // With a single type there is nothing to choose, so its indicator is used without a selector.
  if (count == 1) {
    spec->datum.pointer = values[0];
    return;
  }
  ProcessingDescriptor* selector = vh_new_source_field_info();
  selector->slot[kSourceDescriptorsSlot].pointer = values;
  selector->slot[kSourceCountSlot].word = count;
  // Each of the values is a one-byte indicator, so the selector has that length as well.
  selector->length = 1;
  spec->datum.pointer = selector;
}

// Takes the statements from one operand or combines both, depending on which types are undefined.
// A first operand with a type gives way to the second; an untyped first operand is taken when the
// second has a type. Only when both are undefined are their statements merged.
void externalnullindication_combine_descriptions(const FieldProperties* first,
                                                 const FieldProperties* second,
                                                 FieldProperties* out) {
  if (first == nullptr || second == nullptr || out == nullptr)
    reportInternalError("ExternalNullIndication", 381);
  const FieldProperties* from = first;
  if (first->dataType != kTypeUndefined) {
    from = second;
  } else if (second->dataType == kTypeUndefined) {
    // Example: value statements 2 and 1, and no indicator statements. The values combine to 2; the
    // indicators fall back to 2 and 1, which combine to 8.
    ExternalNullIndication value{};
    externalnullindication_combine(first->valueNull[0], second->valueNull[0], &value);
    // An operand whose indicator has no statement of its own shows its value's.
    const int32_t firstIndicator =
        first->indicatorNull[0] != 0 ? first->indicatorNull[0] : first->valueNull[0];
    // The fallback is also needed because externalnullindication_combine refuses a 0, which is
    // what an unset indicator statement holds.
    const int32_t secondIndicator =
        second->indicatorNull[0] != 0 ? second->indicatorNull[0] : second->valueNull[0];
    ExternalNullIndication indicator{};
    externalnullindication_combine_indicator(firstIndicator, secondIndicator, &indicator);
    out->valueNull[0] = value.kind;
    out->valueNull[1] = value.second;
    out->indicatorNull[0] = indicator.kind;
    out->indicatorNull[1] = indicator.second;
    return;
  }
  out->valueNull[0] = from->valueNull[0];
  out->valueNull[1] = from->valueNull[1];
  out->indicatorNull[0] = from->indicatorNull[0];
  out->indicatorNull[1] = from->indicatorNull[1];
}

// True when at least one bit of the mask is set, not necessarily all of them: flags 4 with mask 6
// give true.
bool flags_test(int32_t flags, int32_t mask) { return (flags & mask) != 0; }

// Changes every bit of the mask together and leaves the others as they are: flags 5 with mask 4
// become 1 when switched off.
void flags_set(int32_t* flags, int32_t mask, bool on) {
  *flags = on ? (*flags | mask) : (*flags & ~mask);
}

// Overwrites the target, so bits it held before are lost unless they are passed in as one of the
// two operands.
void flags_union(int32_t* target, int32_t first, int32_t second) { *target = first | second; }
