// Field processing information: the FieldProcessingInfo of a field on one record side, built by
// the field's kind and kept in the side's ProcessingContext.
//
// A record field (kind 2) gets a descriptor that reads it from the record: by byte position, by
// bit position or by delimited field numbers; its length, fixed/varying/short flags follow from
// the part and the side's record lengths. Aggregates and value fields are built by vhflinival;
// an alias yields the record of the field it names. Every record made here has its descriptor
// tree registered with the side's I/O object.
#include "engine/definitions/vhflini.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhfldini.h"
#include "engine/definitions/vhflinival.h"
#include "engine/definitions/vhnewdesc.h"
#include "engine/conversions/vhocchook.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/TableValueField.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/definitions/vhctxfld.h"
#include "engine/definitions/vhfldesc.h"

namespace {

constexpr int32_t kCharacterType = 0;
constexpr int32_t kFliniBitType = 19;
constexpr int32_t kNullIfEmpty = 2;
constexpr int32_t kNullBytePrefix = 8;
constexpr int kInvalidStart = 128;          // PSPIV
constexpr int kNullIfEmptyOnBinary = 2628;  // NULLIEBF
constexpr int kAmbiguousReference = 464;    // IQNAM

// Field kinds and position sub-kinds.
constexpr int32_t kAggregateField = 0;
constexpr int32_t kLayoutField = 2;
constexpr int32_t kValueField = 3;
constexpr int32_t kAliasField = 5;
constexpr int32_t kBitPart = 0;
constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedPart = 2;

bool conversionSettingsActive() { return vhctx()->conversionSettings != nullptr; }

FieldEncodingDescriptor* encodingOf(void* formatSettings) {
  return static_cast<FieldEncodingDescriptor*>(formatSettings);
}

// The occurrence hook of a repeating field while conversion settings are in force.
void* occurrenceHook(const OccurrenceDimension* dimension) {
  if (!conversionSettingsActive() || vh_dimension_has_occurrences(dimension) == 0) return nullptr;
  return vh_new_occurrence_hook(dimension);
}

// Attaches the field's null statement to its descriptor. The task text can ask for what no
// record can show: an indicator byte before a field that starts the record (refused with message
// 128) or a blank test of a type whose values are not text (message 2628).
void attachNullIndication(ProcessingContext* context, ProcessingDescriptor* descriptor,
                          FieldDefinition* field, int32_t offset) {
  const int32_t statement = nullindication_external_kind(field);
  if (statement == kNullBytePrefix && offset < 1) vhperr_raise(kInvalidStart, 1024, 0);
  if (statement == kNullIfEmpty && nullindication_type_has_text_values(descriptor->dataType) == 0) {
    vhperr_raise(kNullIfEmptyOnBinary, 1024, 0);
  }
  nullindication_from_external(context, descriptor, field);
}

void setCollation(FieldProcessingInfo* info, ContextCollation* collation, int32_t number) {
  info->collation = collation;
  info->collationNumber = collation != nullptr ? static_cast<uint32_t>(number) : 0;
}

// A value of an offset-table record (engine/fields/TableValueField.h): read through the
// code-base value that locates it, of that value's format and length. A nillable value is null
// when its indicator byte is 0; withNull false reads the value's bytes alone (as a reformat
// copies them: a nil text is the blanks the fixed form holds at its place).
FieldProcessingInfo* tableValueField(ProcessingContext* context, FieldDefinition* field,
                                     const PositionPart* part, const TableValuePlace* place,
                                     bool withNull = true) {
  const auto& p = part->positional;
  ProcessingDescriptor* descriptor = valuerecord_from_function_value(place->value);
  descriptor->padByte = context->padByte;
  if (withNull && place->indicator >= 0) {
    auto* spec = static_cast<NullIndicationSpec*>(descriptor->nullIndication);
    spec->kind = kNullIndicatorValue;
    spec->datum.pointer = vh_new_field_descriptor(place->indicator, 0, 1, 1, context->padByte,
                                                  kCharacterType, nullptr, 0);
  }
  ContextCollation* collation =
      vh_field_collation(context, descriptor->dataType, descriptor->formatSettings,
                         p.collatingSequence, p.collationNumber);
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(descriptor->dataType), static_cast<uint32_t>(descriptor->length), 0,
      0, field, descriptor, nullptr, encodingOf(descriptor->formatSettings), nullptr, nullptr);
  setCollation(info, collation, p.collationNumber);
  info->encodingIdOfSide = p.encoding;
  return info;
}

// A field of a copybook record that its counts place (a member of a group that occurs as a count
// field says, or a field after one): read from the place the record's counts give, absent (null)
// where the record lacks its occurrence. Its value is not at a fixed place, so keys copy it,
// and conditions and reformats evaluate it. Copybook items have a length (a group holds an
// item at least) and no null statement of their own: counts place no other field.
FieldProcessingInfo* countPlacedField(ProcessingContext* context, FieldDefinition* field,
                                      PositionPart* part) {
  const auto& p = part->positional;
  if (p.length <= 0 || field->layout.nullIndication == kNullBytePrefix ||
      field->layout.nullIndication == kNullIfEmpty) {
    vhinterr("VHFLINI", 5);
  }
  const int32_t offset = p.startPosition - 1;
  ProcessingDescriptor* read = vh_new_field_descriptor(0, 0, p.length, 1, context->padByte,
                                                       p.dataType, p.formatSettings, 0);
  ProcessingDescriptor* placed = vh_new_processing_descriptor(kDescCountPlaced);
  placed->slot[0].descriptor = read;
  placed->slot[1].pointer = vh_counted_reading(vhtask_current(), field, offset, p.length);
  placed->padByte = read->padByte;
  placed->padText = read->padText;
  placed->dataType = read->dataType;
  placed->length = read->length;
  placed->formatSettings = read->formatSettings;
  ContextCollation* collation =
      vh_field_collation(context, p.dataType, p.formatSettings, p.collatingSequence,
                         p.collationNumber);
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(p.dataType), static_cast<uint32_t>(p.length), 0, 1, field, placed,
      nullptr, encodingOf(p.formatSettings), nullptr, nullptr);
  setCollation(info, collation, p.collationNumber);
  info->fixedLength = 1;
  info->encodingIdOfSide = p.encoding;
  return info;
}

// A field at a byte position: offset and length, fixed unless the length runs to the record's
// end, short when it may reach past the shortest record.
FieldProcessingInfo* positionalField(ProcessingContext* context, FieldDefinition* field,
                                     PositionPart* part) {
  if (const TableValuePlace* place = tablevaluefield_place(part)) {
    return tableValueField(context, field, part, place);
  }
  const auto& p = part->positional;
  if (vh_counted_placed(vhtask_current(), field)) return countPlacedField(context, field, part);
  const int32_t offset = p.startPosition - 1;
  int32_t length = p.length;
  int32_t fixed = 1;
  if (length == 0) {
    length = std::max(context->maximumRecordLength - offset, 0);
    fixed = 0;
  }
  const int32_t mayBeShort =
      static_cast<int64_t>(offset) + length > context->minimumRecordLength ? 1 : 0;
  ProcessingDescriptor* descriptor = vh_new_field_descriptor(
      offset, 0, length, fixed, context->padByte, p.dataType, p.formatSettings, 0);
  attachNullIndication(context, descriptor, field, offset);
  ContextCollation* collation =
      vh_field_collation(context, p.dataType, p.formatSettings, p.collatingSequence,
                     p.collationNumber);
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(p.dataType), static_cast<uint32_t>(length), 0, mayBeShort, field,
      descriptor, nullptr, encodingOf(p.formatSettings), occurrenceHook(p.dimension), nullptr);
  setCollation(info, collation, p.collationNumber);
  info->fixedLength = fixed;
  info->encodingIdOfSide = p.encoding;
  return info;
}

// A field of bits: short when the bytes its bits touch may lie past the shortest record.
FieldProcessingInfo* bitField(ProcessingContext* context, FieldDefinition* field,
                              PositionPart* part) {
  const auto& b = part->bit;
  const int32_t offset = b.bytePosition - 1;
  const int32_t bytesTouched = (b.bitLocation + b.bitCount + 6) / 8;
  const int32_t mayBeShort =
      static_cast<int64_t>(offset) + bytesTouched > context->minimumRecordLength ? 1 : 0;
  ProcessingDescriptor* descriptor =
      vh_new_bit_descriptor(offset, b.bitLocation, b.bitCount, context->padByte);
  attachNullIndication(context, descriptor, field, offset);
  return vh_new_field_processing_info(kFliniBitType, static_cast<uint32_t>(b.bitCount), 0,
                                      mayBeShort, field, descriptor, nullptr, nullptr, nullptr,
                                      nullptr);
}

// A field of a delimited record: always of varying length and possibly short; fixed only when
// it starts and ends in one delimited field at given offsets.
FieldProcessingInfo* delimitedField(ProcessingContext* context, FieldDefinition* field,
                                    PositionPart* part) {
  const auto& d = part->delimited;
  int32_t length = 0;
  const int32_t fixed = vh_delimited_fixed_length(part, &length);
  if (fixed == 0) length = context->maximumRecordLength;
  const int32_t position[6] = {d.startField - 1,
                               std::max(d.startOffset - 1, 0),
                               d.startNoBlank == 1 ? 1 : 0,
                               d.endField - 1,
                               d.endOffset - 1,
                               d.endNoBlank == 1 ? 1 : 0};
  ProcessingDescriptor* descriptor =
      vh_new_edit_descriptor(position, context->padByte, d.dataType, d.formatSettings,
                             nullindication_external_kind(field) == kNullIfEmpty ? 1 : 0);
  descriptor->length = length;
  descriptor->slot[kDescRepeatCountSlot].word = d.occurrenceCount;
  ContextCollation* collation =
      vh_field_collation(context, d.dataType, d.formatSettings, d.collatingSequence,
                     d.collationNumber);
  FieldProcessingInfo* info = vh_new_field_processing_info(
      static_cast<uint32_t>(d.dataType), static_cast<uint32_t>(length), 1, 1, field, descriptor,
      nullptr, encodingOf(d.formatSettings), occurrenceHook(d.dimension), nullptr);
  setCollation(info, collation, d.collationNumber);
  info->fixedLength = fixed;
  info->fieldSpan = d.endField == 0 ? -1 : d.endField - d.startField + 1;
  return info;
}

// A field read from the record by its part, as the record's own source places it.
FieldProcessingInfo* placedField(ProcessingContext* context, FieldDefinition* field) {
  PositionPart* part = field->layout.positionPart;
  if (part == nullptr) reportInternalError(__FILE__, __LINE__);
  switch (part->subKind) {
    case kPositionalPart: return positionalField(context, field, part);
    case kBitPart: return bitField(context, field, part);
    case kDelimitedPart: return delimitedField(context, field, part);
    default: reportInternalError(__FILE__, __LINE__);
  }
}

// Whether a value reads as another does (vhsourcefields_read_alike).
bool readAlike(const ProcessingDescriptor* a, const ProcessingDescriptor* b) {
  return vhsourcefields_read_alike(a->dataType, a->formatSettings, b->dataType,
                                   b->formatSettings) != 0;
}

// A field of a source's header layout (or of an XML source's layout) when the task's sources
// place their fields apart: one value per source, chosen by the record's source when it is
// evaluated (the same-named field of that source's layout, a missing value where its layout
// lacks the name). None when every source reads the field at its own place. Sources that hold
// the name as values of different types leave no one type to compare or compute it in: the
// name is ambiguous (464, which ends the run; the layout's name qualifies it) unless *alike is
// given: it then tells whether they read alike, and the value is one each record writes as its
// own source holds it.
FieldProcessingInfo* fieldBySource(ProcessingContext* context, FieldDefinition* field,
                                   bool* alike = nullptr) {
  const TaskDefinition* task = vhtask_current();
  if (vhsourcefields_source_of(field) < 0 || vhsourcefields_placed_apart(task) == 0) {
    return nullptr;
  }
  const int32_t count = vhsourcefields_source_count(task);
  if (count < 2) return nullptr;
  auto** entries = static_cast<ProcessingDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * count));
  const PositionPart* part = field->layout.positionPart;
  FieldProcessingInfo* own = nullptr;
  bool apart = false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t missing = 0;
    FieldDefinition* placed = vhsourcefields_field_of_source(task, field, i, &missing);
    if (placed == nullptr) {
      entries[i] = vhsourcefields_missing_value(field);
      apart = true;
      continue;
    }
    FieldProcessingInfo* info = placedField(context, placed);
    if (placed == field) own = info;
    // Another source's field of a positional part lies where its own source's records hold it;
    // so does one of another kind of part (an XML value beside a header's delimited field).
    const PositionPart* where = placed->layout.positionPart;
    if (part->subKind != kDelimitedPart || where->subKind != kDelimitedPart
            ? placed != field
            : where->delimited.startField != part->delimited.startField) {
      apart = true;
    }
    entries[i] = info->valueDescriptor;
  }
  if (!apart) return nullptr;
  if (own == nullptr) own = placedField(context, field);
  // One value stands for every source's: keys, conditions and computed values read each as the
  // field's own type and encoding.
  if (alike != nullptr) *alike = true;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i]->kind != kDescConstant && !readAlike(entries[i], own->valueDescriptor)) {
      if (alike == nullptr) {
        vhperr_raise(kAmbiguousReference, 1024, 1, kInsertText, field->name.data,
                     static_cast<int>(field->name.length));
      }
      *alike = false;
    }
  }
  ProcessingDescriptor* selector = vh_source_field_bundle(entries, count, own->valueDescriptor);
  selector->name = own->valueDescriptor->name;
  own->valueDescriptor = selector;
  own->fixedLength = 0;
  return own;
}

// The bytes a bit field's bits touch, counted from its first byte.
int32_t bitSpan(const PositionPart* part) {
  return (part->bit.bitLocation - 1 + part->bit.bitCount + 7) / 8;
}

// The bytes a record's source places the field at, without the field's null statement: a
// table value as its table gives it, a positional field's bytes where they lie, a bit field's
// the bytes its bits touch (zero bytes where the record ends before them). A source whose layout
// lacks the name gives an empty value (a bit field's zero bits). Sources that place a bit field
// at different bits of its bytes are not built (a reformat or a key reads the bytes alike).
ProcessingDescriptor* placedBytes(ProcessingContext* context, const TaskDefinition* task,
                                  FieldDefinition* field, int32_t source) {
  int32_t missing = 0;
  FieldDefinition* placed =
      source < 0 ? field : vhsourcefields_field_of_source(task, field, source, &missing);
  PositionPart* part = placed != nullptr ? placed->layout.positionPart : nullptr;
  const PositionPart* own = field->layout.positionPart;
  if (own->subKind == kBitPart) {
    static const std::array<unsigned char, 8> kZeros{};
    if (part == nullptr) {
      ProcessingDescriptor* empty = vhsourcefields_missing_value(nullptr);
      empty->dataType = kCharacterType;
      empty->slot[kConstSlotBytes].pointer = const_cast<unsigned char*>(kZeros.data());
      empty->slot[kConstSlotLength].word = bitSpan(own);
      return empty;
    }
    if (part->subKind != kBitPart || part->bit.bitLocation != own->bit.bitLocation ||
        part->bit.bitCount != own->bit.bitCount || bitSpan(own) > 8) {
      vh_raise_not_built("not built: bit fields that sources place at different bits");
    }
    return vh_new_field_descriptor(part->bit.bytePosition - 1, 0, bitSpan(part), 1, 0,
                                   kCharacterType, nullptr, 0);
  }
  if (part == nullptr || part->subKind != kPositionalPart) {
    // A text of the offset table is as wide as the text an absent element gives.
    static const std::array<unsigned char, kTableTextWidth> kBlanks = [] {
      std::array<unsigned char, kTableTextWidth> blanks{};
      blanks.fill(' ');
      return blanks;
    }();
    ProcessingDescriptor* empty = vhsourcefields_missing_value(nullptr);
    empty->dataType = own->positional.dataType;
    empty->slot[kConstSlotBytes].pointer = const_cast<unsigned char*>(kBlanks.data());
    if (tablevaluefield_value(own) != nullptr) {
      empty->slot[kConstSlotLength].word = kTableTextWidth;
    }
    return empty;
  }
  if (const TableValuePlace* place = tablevaluefield_place(part)) {
    return tableValueField(context, placed, part, place, false)->valueDescriptor;
  }
  const auto& p = part->positional;
  return vh_new_field_descriptor(p.startPosition - 1, 0, p.length, 1, context->padByte,
                                 p.dataType, p.formatSettings, 0);
}

FieldProcessingInfo* recordField(ProcessingContext* context, FieldDefinition* field) {
  PositionPart* part = field->layout.positionPart;
  if (part == nullptr) reportInternalError(__FILE__, __LINE__);
  if (FieldProcessingInfo* bySource = fieldBySource(context, field)) return bySource;
  return placedField(context, field);
}

// How many occurrences a record's descriptor may yield: for repeated values one more than their
// repeat count, or than their length when no count is set; 0 for every other descriptor.
int32_t occurrenceCountOf(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* descriptor = info->valueDescriptor;
  if (descriptor == nullptr) return 0;
  switch (descriptor->kind) {
    case kDescDelimited:
    case kDescEnclosed:
    case kDescOccurrences: {
      const int64_t repeat = descriptor->slot[kDescRepeatCountSlot].word;
      return static_cast<int32_t>((repeat != 0 ? repeat : descriptor->length) + 1);
    }
    default:
      return 0;
  }
}

// The field's information with its descriptor tree registered with the context's I/O object.
FieldProcessingInfo* prepared(ProcessingContext* context, FieldProcessingInfo* info) {
  valuerecord_attach_file_object(context->ioObject, info->valueDescriptor);
  // The field's value gets a result-cache key of its own within the side, so that a step that
  // uses it more than once for a record evaluates it once.
  if (info->valueDescriptor != nullptr && info->valueDescriptor->memoIndex <= 0 &&
      context->valueCacheKeys < INT32_MAX - 1) {
    info->valueDescriptor->memoIndex = ++context->valueCacheKeys;
  }
  return info;
}

}  // namespace

FieldProcessingInfo* vhflini(ProcessingContext* context, FieldDefinition* field) {
  if (field == nullptr) reportInternalError(__FILE__, __LINE__);
  if (FieldProcessingInfo* existing = vh_context_find_field(context, field)) return existing;
  FieldProcessingInfo* info = nullptr;
  switch (field->kind) {
    case kLayoutField:
      info = recordField(context, field);
      break;
    case kAggregateField:
      info = vhflini_aggregate(context, field);
      break;
    case kValueField:
      info = vhflini_value_field(context, field);
      break;
    case kAliasField:
      return vhflini(context, field->aliased);
    default:
      reportInternalError("VHFLDIN", 1);
  }
  return prepared(context, info);
}

FieldProcessingInfo* vh_field_descriptor_get_or_add(ProcessingContext* context,
                                                    FieldDefinition* field,
                                                    int32_t* previousMaximum) {
  FieldProcessingInfo* info = nullptr;
  if (field->kind != kAggregateField) info = vh_context_find_field(context, field);
  if (info == nullptr) {
    info = vhflini(context, field);
    vh_context_add_field(context, info);
  }
  const int32_t before = context->largestOccurrence;
  context->largestOccurrence = std::max(before, occurrenceCountOf(info));
  if (previousMaximum != nullptr) *previousMaximum = before;
  return info;
}

ContextCollation* vh_field_collation(ProcessingContext* context, int32_t dataType,
                                     const void* formatSettings, void* sequence, int32_t number) {
  if (dataType != kCharacterType) return nullptr;
  // Text in its records' own encoding (a field naming none is given its file's) is collated as
  // the records' text; text of another encoding of its own takes no sequence.
  if (!conversionSettingsActive() && !vh_holds_records_text(vhtask_current(), formatSettings) &&
      (unicode_field_is_ebcdic(dataType, formatSettings) != 0 ||
       unicode_field_is_utf(dataType, formatSettings) != 0)) {
    return nullptr;
  }
  return vh_context_collation(context, sequence, number);
}

FieldProcessingInfo* vhflini_written(ProcessingContext* context, FieldDefinition* field) {
  if (field == nullptr) reportInternalError(__FILE__, __LINE__);
  if (field->kind == kLayoutField && vh_context_find_field(context, field) == nullptr) {
    bool alike = true;
    if (FieldProcessingInfo* info = fieldBySource(context, field, &alike)) {
      // Values of different types are kept out of the side's fields, so that a key, a condition
      // or a computed value over the name is still refused.
      if (!alike) return prepared(context, info);
      vh_context_add_field(context, prepared(context, info));
    }
  }
  return vh_field_descriptor_get_or_add(context, field, nullptr);
}

int32_t vhflini_own_fixed_length(ProcessingContext* context, FieldDefinition* field) {
  if (field == nullptr || field->kind != kLayoutField) return 0;
  const FieldProcessingInfo* info = placedField(context, field);
  return info->fixedLength != 0 && info->length > 0 ? static_cast<int32_t>(info->length) : 0;
}

ProcessingDescriptor* vhflini_placed_bytes(ProcessingContext* context, FieldDefinition* field) {
  const TaskDefinition* task = vhtask_current();
  const int32_t count = vhsourcefields_source_count(task);
  if (field == nullptr || field->kind != kLayoutField || count < 1) {
    reportInternalError(__FILE__, __LINE__);
  }
  if (vhsourcefields_source_of(field) < 0 || vhsourcefields_placed_apart(task) == 0) {
    ProcessingDescriptor* own = placedBytes(context, task, field, -1);
    valuerecord_attach_file_object(context->ioObject, own);
    if (context->valueCacheKeys < INT32_MAX - 1) own->memoIndex = ++context->valueCacheKeys;
    return own;
  }
  auto** entries = static_cast<ProcessingDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ProcessingDescriptor*)) * count));
  for (int32_t i = 0; i < count; ++i) entries[i] = placedBytes(context, task, field, i);
  const ProcessingDescriptor* own = entries[0];
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i]->kind != kDescConstant) own = entries[i];
  }
  return vh_source_field_selector(context, entries, count, own);
}

ProcessingDescriptor* vh_source_field_selector(ProcessingContext* context,
                                               ProcessingDescriptor** entries, int32_t count,
                                               const ProcessingDescriptor* model) {
  ProcessingDescriptor* selector = vh_source_field_bundle(entries, count, model);
  valuerecord_attach_file_object(context->ioObject, selector);
  if (context->valueCacheKeys < INT32_MAX - 1) selector->memoIndex = ++context->valueCacheKeys;
  return selector;
}
