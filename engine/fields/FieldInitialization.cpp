// Fields in record descriptors; see FieldInitialization.h.
#include "engine/fields/FieldInitialization.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/ValueToVHInternalFieldConverter.h"
#include "engine/conversions/vhrvfld.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/TableValueField.h"
#include "engine/functions/VHIntFieldInfoHelper.h"
#include "engine/api/vhperr.h"

namespace {

// Turns task fields into values of a record descriptor. A request looks the value up under the
// field's value id, adds the field if the lookup fails, looks again, and converts the result into
// an engine processing record. For a mixed record the same path runs per type descriptor, with the
// shared context pointed at that descriptor during the call, and the results are bundled behind a
// selector. The ids also serve to compare two records for overlap. Smaller helpers read lengths,
// string constants and input reformat items.
constexpr int32_t kKindLayout = 2;
constexpr int32_t kKindValue = 3;
constexpr int32_t kKindSide = 5;
constexpr int32_t kSubBit = 0;
constexpr int32_t kSubPositional = 1;
constexpr int32_t kSubDelimited = 2;

// The engine's maximum is asked only for ids 0 to 22; another id gets 65535, so a length is still
// bounded.
int32_t maximumOf(int32_t dataType) {
  return dataType >= 0 && dataType <= 22 ? vh_max_field_length(dataType) : 65535;
}

// A value field that is a plain copy of another field: the field it copies, else null.
FieldDefinition* copiedField(const FieldDefinition* field) {
  if (field->kind != kKindValue || field->value.value == nullptr) return nullptr;
  const ValueSpec* value = field->value.value;
  if (value->valueKind != 0 || value->node == nullptr) return nullptr;
  const auto* node = static_cast<const ValueNode*>(value->node);
  if (node->referenceKind != 1 || node->target == nullptr) return nullptr;
  // An edit of a kind other than 0 means the value is more than the copied bytes, so the field
  // must not be replaced by its target.
  if (field->check.edit != nullptr && field->check.edit->editKind != 0) return nullptr;
  return static_cast<FieldDefinition*>(node->target);
}

// A missing value for a record type that lacks the field: an empty constant, null when the
// field has an external null indication.
ProcessingDescriptor* missingValue(const FieldDefinition* field) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescConstant);
  d->slot[kConstSlotLength].word = 0;
  // The null indication sits on the layout field, so a side field is judged by its parent. A
  // nullable field yields null here, any other a valid constant of length 0.
  const FieldDefinition* layout = field->kind == kKindSide ? field->side.parent : field;
  const bool nullable = layout != nullptr && layout->kind == kKindLayout &&
                        (layout->layout.nullIndication & (2 | 4 | 8)) != 0;
  d->slot[kConstSlotState].word = nullable ? kValueNull : kValueValid;
  return d;
}

}  // namespace

ValueId* fieldinit_value_id(FieldDefinition* field, const RecordDescriptorContext* context) {
  // A copied field is known by its source field. Lookup and adding must both use an id built here,
  // or a value that was added would not be found again.
  FieldDefinition* source =
      context->resolution != nullptr ? fieldresolution_source_of(context->resolution, field)
                                     : field;
  const int32_t side = field->kind == kKindSide ? field->side.sideNumber : context->side;
  return new CorvanelValueId(source, side);
}

bool fieldinit_add_field(const ValueId& id, RecordDescriptor* descriptor, FieldDefinition* field,
                         int32_t enclosing, int32_t recordLength) {
  // Copies of copies are followed to the field that has a position. The id stays that of the field
  // first asked for, so the value is still found under it.
  while (FieldDefinition* copied = copiedField(field)) {
    field = copied;
    enclosing = 0;
  }
  if (field->kind != kKindLayout || field->layout.positionPart == nullptr) return false;
  const PositionPart* part = field->layout.positionPart;
  switch (part->subKind) {
    case kSubPositional: {
      const int32_t offset = part->positional.startPosition - 1;
      const bool given = part->positional.length > 0;
      // Without a given length the field takes the rest of the record: start position 71 in a
      // record of 80 gives offset 70 and length 10.
      int32_t length = given ? part->positional.length : recordLength - offset;
      const int32_t maximum = maximumOf(part->positional.dataType);
      if (length > maximum) length = maximum;
      // A field that starts beyond the record's end gives a negative rest, which the unsigned cast
      // below would turn into a huge length.
      if (length < 0) length = 0;
      std::unique_ptr<ValueFormat> format(createValueFormatForDataType(
          part->positional.dataType, part->positional.formatSettings,
          static_cast<uint32_t>(length), given));
      return descriptor->addPositionalField(id, static_cast<uint32_t>(offset), format.get());
    }
    case kSubBit:
      return descriptor->addBitField(id, static_cast<uint32_t>(part->bit.bytePosition - 1),
                                     part->bit.bitLocation - 1,
                                     static_cast<uint32_t>(part->bit.bitCount));
    case kSubDelimited: {
      const auto& d = part->delimited;
      // The length is known only when both ends lie in the same delimited field, are given as
      // positions and treat blanks alike. Offsets 3 and 8 then give 6 bytes; otherwise the record
      // length serves as the upper bound.
      const bool fixed = d.startField == d.endField && d.startOffset > 0 && d.endOffset > 0 &&
                         d.startNoBlank == d.endNoBlank;
      int32_t length = fixed ? d.endOffset - d.startOffset + 1 : recordLength;
      const int32_t maximum = maximumOf(d.dataType);
      if (length > maximum) length = maximum;
      std::unique_ptr<ValueFormat> format(createValueFormatForDataType(
          d.dataType, d.formatSettings, static_cast<uint32_t>(length > 0 ? length : 0), fixed));
      const auto startField = static_cast<uint32_t>(d.startField);
      // An end field of 0 or less is passed on as 0.
      const auto endField = static_cast<uint32_t>(d.endField > 0 ? d.endField : 0);
      if (enclosing != 0) {
        return descriptor->addEnclosedDelimitedField(
            id, startField, static_cast<uint32_t>(d.startOffset), d.startNoBlank == 1, endField,
            static_cast<uint32_t>(d.endOffset), d.endNoBlank == 1, format.get());
      }
      return descriptor->addSingleDelimitedField(
          id, startField, static_cast<uint32_t>(d.startOffset), d.startNoBlank == 1, endField,
          static_cast<uint32_t>(d.endOffset), d.endNoBlank == 1, format.get());
    }
    default:
      return false;
  }
}

ValueDescriptor* fieldinit_field_value(FieldDefinition* field, RecordDescriptor* descriptor,
                                       const RecordDescriptorContext* context) {
  std::unique_ptr<ValueId> id(fieldinit_value_id(field, context));
  ValueDescriptor* value = descriptor->getFieldValue(*id);
  if (value != nullptr) return value;
  FieldDefinition* added = field->kind == kKindSide ? field->side.parent : field;
  if (added == nullptr) reportInternalError("VHFieldInitialization", 470);
  // Enclosing characters are allowed at first; fieldinit_add_field withdraws this itself when it
  // follows a copy. If the field cannot be added, value stays null and the caller gets null.
  if (fieldinit_add_field(*id, descriptor, added, 1, context->recordLength)) {
    value = descriptor->getFieldValue(*id);
  }
  return value;
}

FieldProcessingInfo* fieldinit_processing_record(RecordDescriptorContext* context,
                                                 FieldDefinition* field) {
  // With a descriptor at hand the value comes straight from it. The loop over the record types
  // below relies on this branch when it calls this method again.
  if (context->descriptor != nullptr) {
    ValueDescriptor* value = fieldinit_field_value(field, context->descriptor, context);
    if (value == nullptr) return nullptr;
    FieldProcessingInfo* made = ValueToVHInternalFieldConverter(value).createFieldProcessingInfo();
    made->field = field;
    return made;
  }
  bool any = false;
  for (int32_t i = 0; i < context->typeCount; ++i) {
    if (context->typeDescriptors[i] != nullptr) any = true;
  }
  if (!any) return nullptr;
  std::vector<FieldProcessingInfo*> found(static_cast<size_t>(context->typeCount), nullptr);
  FieldProcessingInfo* last = nullptr;
  for (int32_t i = 0; i < context->typeCount; ++i) {
    // Type descriptors must be complete once one of them is set; a gap among them is an internal
    // error, while having none at all just yields null.
    if (context->typeDescriptors[i] == nullptr) reportInternalError("VHFieldInitialization", 528);
    // The recursive call needs a context that looks like a plain record's. The saved copy is put
    // back after the call, so the caller finds its mixed record, with a null descriptor,
    // unchanged.
    const RecordDescriptorContext saved = *context;
    context->descriptor = context->typeDescriptors[i];
    found[static_cast<size_t>(i)] = fieldinit_processing_record(context, field);
    *context = saved;
    if (found[static_cast<size_t>(i)] != nullptr) last = found[static_cast<size_t>(i)];
  }
  // With a single record type there is nothing to choose, so its record is returned without a
  // selector.
  if (last == nullptr || context->typeCount == 1) return last;
  // One value per record type, chosen by the record's type when it is evaluated.
  auto* chosen = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *chosen = *last;
  ProcessingDescriptor* selector = vh_new_source_field_info();
  auto** entries = static_cast<ProcessingDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * context->typeCount));
  // Entries are placed by record type index, so types without the field need an entry too. If
  // types 0 and 2 of three have it, entry 1 is a missing value.
  for (int32_t i = 0; i < context->typeCount; ++i) {
    FieldProcessingInfo* info = found[static_cast<size_t>(i)];
    entries[i] = info != nullptr ? info->valueDescriptor : missingValue(field);
  }
  selector->slot[kSourceDescriptorsSlot].pointer = entries;
  selector->slot[kSourceCountSlot].word = context->typeCount;
  // Name, data type and length are those of the last record type that has the field; the types are
  // not compared with one another.
  selector->name = last->valueDescriptor != nullptr ? last->valueDescriptor->name : nullptr;
  selector->dataType = static_cast<int32_t>(last->dataType);
  selector->length = static_cast<int32_t>(last->length);
  chosen->valueDescriptor = selector;
  return chosen;
}

ValueId* fieldinit_null_indicator_id(const FieldProcessingInfo* record,
                                     const RecordDescriptorContext* context) {
  if (record == nullptr || record->field == nullptr || context == nullptr)
    reportInternalError("VHFieldInitialization", 560);
  std::unique_ptr<ValueId> id(fieldinit_value_id(record->field, context));
  const ProcessingDescriptor* value = record->valueDescriptor;
  // A record that is no not-null flag stands for the field's value, so the plain id is handed over
  // to the caller.
  if (value == nullptr || value->kind != kDescNotNullFlag) return id.release();
  return new CorvanelValueNullIndicatorId(*id);
}

bool fieldinit_values_overlap(RecordDescriptor* descriptor, const FieldProcessingInfo* first,
                              const FieldProcessingInfo* second,
                              const RecordDescriptorContext* context) {
  // Indicator and value of one field get different ids here, so the descriptor can tell their
  // bytes apart.
  std::unique_ptr<ValueId> a(fieldinit_null_indicator_id(first, context));
  std::unique_ptr<ValueId> b(fieldinit_null_indicator_id(second, context));
  return descriptor->valuesOverlap(*a, *b);
}

namespace {

// The slot in which a value record of the kind keeps its own value buffer, or -1.
int valueBufferSlot(int32_t kind) {
  // The slot number depends on the kind, so a slot may be read as a buffer pointer only after this
  // choice; -1 means that the kind has no known buffer.
  switch (kind) {
    case kDescConverted:
    case kDescFunction:
      return 2;
    case kDescFitted:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

void vhinternalfieldtransformationinfo_get_lengths(const FieldProcessingInfo* record,
                                                   int32_t* answered, int32_t* first,
                                                   int32_t* count, int32_t* length,
                                                   int32_t* maximum) {
  if (record == nullptr || record->valueDescriptor == nullptr)
    reportInternalError("VHInternalFieldTransformationInfo", 112);
  const ProcessingDescriptor* value = record->valueDescriptor;
  if (value->kind == kDescRecordField || value->kind == kDescCodeBaseValue) {
    vhintfieldinfo_get_lengths(value, answered, first, count, length, maximum);
    return;
  }
  *answered = 0;
  *first = 0;
  *count = 0;
  *length = value->length;
  // The maximum equals the length only if the kind has a buffer slot and the slot is filled:
  // length 12 gives 12 with a buffer and 0 without.
  const int slot = valueBufferSlot(value->kind);
  *maximum = slot >= 0 && value->slot[slot].pointer != nullptr ? value->length : 0;
}

bool valuereference_literal_text(const ValueSpec* reference, CountedText* text) {
  if (text == nullptr) reportInternalError(__FILE__, __LINE__);
  constexpr int32_t kConstantReference = 1;
  constexpr int32_t kStringConstant = 1;
  // On a false return *text is left as it was, so the caller must test the result before using it.
  if (reference == nullptr || reference->valueKind != kConstantReference || reference->node == nullptr)
    return false;
  const auto* constant = static_cast<const ConditionOperand*>(reference->node);
  if (constant->constantKind != kStringConstant) return false;
  // A string constant holds its bytes and their count in its first two words.
  *text = CountedText{static_cast<int32_t>(constant->valueWords[1]),
                      reinterpret_cast<char*>(constant->valueWords[0])};
  return true;
}

bool inputreformat_check_item(const LayoutItem* item, const FieldDefinition* field) {
  constexpr int kMsgNullableInInputReformat = 2083;  // IRNULLVU
  constexpr int kMsgModifierInInputReformat = 1899;  // INPUTREFFUNCINV
  if (item == nullptr || field == nullptr) reportInternalError(__FILE__, __LINE__);
  ExternalNullIndication external{};
  // A nillable text of an offset-table record is nullable as the value at its fixed place is:
  // its null indicator byte stands apart from it.
  const TableValuePlace* table =
      field->kind == 2 ? tablevaluefield_place(field->layout.positionPart) : nullptr;
  // Nullability is tested before the modifier, so an item that fails on both counts reports only
  // message 2083.
  if (externalnullindication_exists(field, &external) ||
      (table != nullptr && table->indicator >= 0)) {
    vhperr(kMsgNullableInInputReformat, 32, nullptr, 0);
    return false;
  }
  if (item->itemWords[0] != 0 || item->itemWords[1] != 0) {
    vhperr(kMsgModifierInInputReformat, 32, nullptr, 0);
    return false;
  }
  return true;
}
