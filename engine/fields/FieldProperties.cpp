// Field properties and layout positions; see FieldProperties.h.
#include "engine/fields/FieldProperties.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmaxlen.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhdtclas.h"

namespace {
// Answers questions about a field's place, type, length and repeats, and changes some of them in
// place. The work mostly branches on the sub kind of the layout field's position part: bit,
// positional or delimited. Folding repeats multiplies the element length by the count and keeps
// the count in foldedRepeats; unfolding divides it back, and reapplying also restores the count.
// Shifts and folds write to the field's own position part, so a caller that needs the original
// unchanged copies the field first. The last functions sort data type ids into classes and kinds.
constexpr int32_t kPropertiesKindLayout = 2;
constexpr int32_t kPropertiesKindValue = 3;
constexpr int32_t kPropertiesKindSide = 5;
constexpr int32_t kPropertiesSubBit = 0;
constexpr int32_t kPropertiesSubPositional = 1;
constexpr int32_t kPropertiesSubDelimited = 2;
constexpr int32_t kTypeBit = 19;
constexpr int32_t kPropertiesTypeUndefined = 12;

// Null for a null field and for one that is no layout field, so the sub kind tests built on it
// answer false in those cases.
const PositionPart* partOf(const FieldDefinition* field) {
  return field != nullptr && field->kind == kPropertiesKindLayout ? field->layout.positionPart
                                                                  : nullptr;
}

bool hasSubKind(const FieldDefinition* field, int32_t subKind) {
  const PositionPart* part = partOf(field);
  return part != nullptr && part->subKind == subKind;
}

// Returns a pointer into the part, so that folding can clear the count and reapplying can write it
// back.
int32_t* repeatWord(PositionPart* part) {
  switch (part->subKind) {
    case kPropertiesSubBit: return &part->bit.occurrenceCount;
    case kPropertiesSubPositional: return &part->positional.occurrenceCount;
    case kPropertiesSubDelimited: return &part->delimited.occurrenceCount;
    default: return nullptr;
  }
}

// Multiplies (or divides) the element length of a part by count.
void scaleLength(PositionPart* part, int32_t count, bool fold) {
  // Dividing undoes the multiplication exactly only with the count that was used to fold.
  auto scale = [&](int32_t n) { return fold ? n * count : n / count; };
  switch (part->subKind) {
    case kPropertiesSubBit:
      part->bit.bitCount = scale(part->bit.bitCount);
      break;
    case kPropertiesSubPositional:
      part->positional.length = scale(part->positional.length);
      break;
    case kPropertiesSubDelimited: {
      // A delimited part stores positions instead of a length, so only the end moves. Positions 3
      // to 6 are 4 bytes; folded 5 times they become 20 bytes and the end 22, and unfolding brings
      // back 6.
      const int32_t element = part->delimited.endOffset - part->delimited.startOffset + 1;
      part->delimited.endOffset = part->delimited.startOffset + scale(element) - 1;
      break;
    }
    default:
      break;
  }
}
}  // namespace

bool field_is_layout_field(const FieldDefinition* field) {
  return field != nullptr && field->kind == kPropertiesKindLayout;
}
bool field_is_bit_field(const FieldDefinition* field) {
  return hasSubKind(field, kPropertiesSubBit);
}
bool field_is_positional(const FieldDefinition* field) {
  return hasSubKind(field, kPropertiesSubPositional);
}
bool field_is_delimited(const FieldDefinition* field) {
  return hasSubKind(field, kPropertiesSubDelimited);
}

// Unlike partOf, this also resolves a side field to its parent. The result is the parent itself,
// not a copy, so changes to it show in the side field as well.
FieldDefinition* field_layout_field(FieldDefinition* field) {
  if (field == nullptr) return nullptr;
  if (field->kind == kPropertiesKindLayout) return field;
  if (field->kind == kPropertiesKindSide && field->side.parent != nullptr &&
      field->side.parent->kind == kPropertiesKindLayout) {
    return field->side.parent;
  }
  return nullptr;
}

int32_t field_side(const FieldDefinition* field) {
  return field != nullptr && field->kind == kPropertiesKindSide ? field->side.sideNumber : 0;
}

int32_t field_level(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  // A missing or non-positive level counts as level 1.
  return part != nullptr && part->level > 0 ? part->level : 1;
}

int32_t field_repeat_count(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  if (part == nullptr) return 0;
  // The cast only lets the shared helper be used; the count is read and not changed. Counts of 0
  // and 1 both come back as 0, meaning no repetition.
  const int32_t* count = repeatWord(const_cast<PositionPart*>(part));
  return count != nullptr && *count >= 2 ? *count : 0;
}

bool field_is_array(const FieldDefinition* field) { return field_repeat_count(field) >= 2; }

bool field_has_folded_repeats(FieldDefinition* field) {
  // Folding sets the occurrence count to 0, so field_is_array is false for a folded field and this
  // test is needed to recognize it.
  const FieldDefinition* layout = field_layout_field(field);
  return layout != nullptr && layout->layout.foldedRepeats >= 2;
}

void field_positional_part(const PositionPart* part, int32_t* offset, int32_t* dataType,
                           void** format, int32_t* length) {
  *offset = part->positional.startPosition - 1;
  *dataType = part->positional.dataType;
  *format = part->positional.formatSettings;
  *length = part->positional.length;
}

// The byte position is turned into an offset from 0, while the bit location is handed out as
// stored.
void field_bit_part(const PositionPart* part, int32_t* byteOffset, int32_t* bitOffset,
                    int32_t* bitLength) {
  *byteOffset = part->bit.bytePosition - 1;
  *bitOffset = part->bit.bitLocation;
  *bitLength = part->bit.bitCount;
}

// A skip flag is 1 only if the stored no-blank value is exactly 1; other values become 0.
// Positions keep their stored form.
void field_delimited_part(const PositionPart* part, int32_t* startField, int32_t* startPosition,
                          int32_t* startSkip, int32_t* endField, int32_t* endPosition,
                          int32_t* endSkip, int32_t* dataType, void** format) {
  *startField = part->delimited.startField;
  *startPosition = part->delimited.startOffset;
  *startSkip = part->delimited.startNoBlank == 1 ? 1 : 0;
  *endField = part->delimited.endField;
  *endPosition = part->delimited.endOffset;
  *endSkip = part->delimited.endNoBlank == 1 ? 1 : 0;
  *dataType = part->delimited.dataType;
  *format = part->delimited.formatSettings;
}

void* field_edit_mask(const FieldDefinition* field) {
  if (field == nullptr) return nullptr;
  // An edit of kind 3 counts only on a positional layout field or, below, on a value field; with
  // bit and delimited fields it is ignored.
  if (field_is_positional(field) && field->check.edit != nullptr &&
      field->check.edit->editKind == 3) {
    return field->check.edit->parsed;
  }
  if (field->kind == kPropertiesKindValue && field->check.edit != nullptr &&
      field->check.edit->editKind == 3) {
    return field->check.edit->parsed;
  }
  return nullptr;
}

PositionPart* position_part_copy(const PositionPart* part) {
  if (part == nullptr) return nullptr;
  auto* copy = static_cast<PositionPart*>(vhgtmps(sizeof(PositionPart)));
  std::memcpy(static_cast<void*>(copy), part, sizeof(PositionPart));
  return copy;
}

FieldDefinition* field_copy_layout_field(const FieldDefinition* field) {
  auto* copy = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  std::memcpy(static_cast<void*>(copy), field, sizeof(FieldDefinition));
  if (field->kind == kPropertiesKindLayout) {
    // The position part is copied too, so shifting or folding the copy leaves the original alone.
    // Other pointers, such as the format settings, are still shared.
    copy->layout.positionPart = position_part_copy(field->layout.positionPart);
    // The copied link would still lead into the original's chain of layout fields, so it is cut.
    copy->layout.nextLayoutField = nullptr;
    copy->layout.flags[1] = 0;
  }
  return copy;
}

FieldDefinition* field_copy_with_position(const FieldDefinition* field) {
  if (field->kind != kPropertiesKindSide) return field_copy_layout_field(field);
  auto* copy = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  std::memcpy(static_cast<void*>(copy), field, sizeof(FieldDefinition));
  // The position of a side field belongs to its parent, so the parent needs its own copy;
  // otherwise a shift through the new side field would move the original.
  if (field->side.parent != nullptr) copy->side.parent = field_copy_layout_field(field->side.parent);
  return copy;
}

void field_shift_positional(FieldDefinition* field, int32_t amount) {
  if (!field_is_positional(field)) reportInternalError(__FILE__, __LINE__);
  field->layout.positionPart->positional.startPosition += amount;
}

void field_shift_delimited(FieldDefinition* field, int32_t amount) {
  if (!field_is_delimited(field)) reportInternalError(__FILE__, __LINE__);
  PositionPart* part = field->layout.positionPart;
  part->delimited.startField += amount;
  // An end field of 0 means up to the record's end, so it must stay 0 when the field moves.
  if (part->delimited.endField != 0) part->delimited.endField += amount;
}

void field_shift_bit(FieldDefinition* field, int32_t amount) {
  if (!field_is_bit_field(field)) reportInternalError(__FILE__, __LINE__);
  PositionPart* part = field->layout.positionPart;
  // A bit location of 0 counts as the first bit. From location 7, a shift by 5 gives a total of
  // 11: one byte further, at location 4.
  const int32_t bit = part->bit.bitLocation > 0 ? part->bit.bitLocation : 1;
  const int32_t total = bit - 1 + amount;
  part->bit.bytePosition += total / 8;
  part->bit.bitLocation = total % 8 + 1;
}

void field_fold_repeats(FieldDefinition* field) {
  if (!field_is_layout_field(field)) reportInternalError(__FILE__, __LINE__);
  PositionPart* part = field->layout.positionPart;
  int32_t* count = repeatWord(part);
  // A count below 2 is nothing to fold. It also makes a second call harmless, since the first one
  // leaves the count at 0.
  if (count == nullptr || *count < 2) return;
  scaleLength(part, *count, true);
  field->layout.foldedRepeats = *count;
  *count = 0;
}

void field_unfold_repeats(FieldDefinition* field) {
  if (!field_is_layout_field(field)) reportInternalError(__FILE__, __LINE__);
  // The element length comes back but the occurrence count stays 0; field_reapply_repeats is the
  // one that restores it.
  if (field->layout.foldedRepeats < 2) return;
  scaleLength(field->layout.positionPart, field->layout.foldedRepeats, false);
  field->layout.foldedRepeats = 0;
}

void field_reapply_repeats(FieldDefinition* field) {
  if (!field_is_layout_field(field)) reportInternalError(__FILE__, __LINE__);
  // The count must be read before unfolding, which resets foldedRepeats to 0.
  const int32_t count = field->layout.foldedRepeats;
  field_unfold_repeats(field);
  int32_t* word = repeatWord(field->layout.positionPart);
  if (word != nullptr && count >= 2) *word = count;
}

bool field_length_not_fixed(const FieldDefinition* field) {
  if (field_is_bit_field(field)) return false;
  if (field_is_positional(field)) return field->layout.positionPart->positional.length == 0;
  if (field_is_delimited(field)) return field->layout.positionPart->delimited.endNoBlank != 1;
  reportInternalError("VHExternalFieldProperties", 231);
}

bool field_starts_record(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  if (part == nullptr) return false;
  // With null indication 8 a byte in front of the value is reckoned in, so a positional field at
  // position 2 still starts the record (2 - 1 = 1).
  const bool indicator = field->layout.nullIndication == 8;
  switch (part->subKind) {
    case kPropertiesSubBit:
      return part->bit.bytePosition - (indicator ? 1 : 0) <= 1 && part->bit.bitLocation <= 1;
    case kPropertiesSubPositional:
      return part->positional.startPosition - (indicator ? 1 : 0) <= 1;
    case kPropertiesSubDelimited:
      return part->delimited.startField <= 1 && part->delimited.startOffset <= 1;
    default:
      return false;
  }
}

void fieldproperties_from_field(const FieldDefinition* field, FieldProperties* p) {
  *p = FieldProperties{};
  // These defaults are set before the first return, so a field without a position part still
  // leaves a defined record with present at 0.
  p->dataType = kPropertiesTypeUndefined;
  p->indicatorOffset = -1;
  p->reserved = -1;
  const PositionPart* part = partOf(field);
  if (part == nullptr) return;
  p->present = 1;
  switch (part->subKind) {
    case kPropertiesSubBit:
      p->offset = part->bit.bytePosition - 1;
      p->bitOffset = part->bit.bitLocation;
      p->dataType = kTypeBit;
      p->bitFlag = 1;
      p->length = part->bit.bitCount;
      break;
    case kPropertiesSubPositional:
      p->offset = part->positional.startPosition - 1;
      p->dataType = part->positional.dataType;
      p->format = part->positional.formatSettings;
      p->layoutWords[0] = part->positional.layoutWords[0];
      p->layoutWords[1] = part->positional.layoutWords[1];
      p->length = part->positional.length;
      // Length 0 marks a positional field whose extent is left open.
      if (p->length == 0) p->extentKind = kExtentOpenPositional;
      break;
    case kPropertiesSubDelimited: {
      const auto& d = part->delimited;
      p->dataType = d.dataType;
      p->format = d.formatSettings;
      p->startPosition = d.startOffset;
      p->endPosition = d.endOffset;
      const bool endGiven = d.endOffset > 0;
      if (d.startNoBlank == d.endNoBlank && d.endField == d.startField && endGiven) {
        p->extentKind = kExtentPieceOfField;
        // Positions 2 to 5 give length 4; without a start position the piece begins at the first
        // byte, so an end position of 5 gives 5.
        p->length = d.startOffset <= 0 ? d.endOffset : d.endOffset - d.startOffset + 1;
        p->fieldsSpanned = 1;
      } else if (d.endField == 0) {
        p->extentKind = kExtentToRecordEnd;
      } else {
        // The fields from the start field to the end field, whether or not an end position is
        // given (counting one more with an end position would take a field past the span).
        p->extentKind = kExtentFieldSpan;
        // Start field 2 and end field 4 span 3 fields; an end field before the start counts as 1.
        p->fieldsSpanned = d.endField > d.startField ? d.endField - d.startField + 1 : 1;
      }
      break;
    }
    default:
      p->present = 0;
      return;
  }
  p->valueNull[0] = field->layout.nullIndication;
  p->indicatorNull[0] = field->layout.nullIndication == 8 ? 1 : 0;
}

void field_get_type_and_length(const FieldDefinition* field, int32_t* dataType, void** format,
                               int32_t* length, int32_t* lengthGiven) {
  *dataType = kPropertiesTypeUndefined;
  *format = nullptr;
  *length = 0;
  const FieldDefinition* f = field;
  // A side field takes its type and length from its parent; a parent that is null ends in the
  // internal error below.
  if (f != nullptr && f->kind == kPropertiesKindSide) f = f->side.parent;
  if (f == nullptr) reportInternalError(__FILE__, __LINE__);
  if (f->kind == kPropertiesKindLayout && f->layout.positionPart != nullptr) {
    const PositionPart* part = f->layout.positionPart;
    switch (part->subKind) {
      case kPropertiesSubBit:
        *dataType = kTypeBit;
        *length = part->bit.bitCount;
        break;
      case kPropertiesSubPositional:
        *dataType = part->positional.dataType;
        *format = part->positional.formatSettings;
        *length = part->positional.length;
        break;
      case kPropertiesSubDelimited:
        *dataType = part->delimited.dataType;
        *format = part->delimited.formatSettings;
        *length = part->delimited.endOffset > 0 && part->delimited.endField == part->delimited.startField
                      ? part->delimited.endOffset - (part->delimited.startOffset > 0
                                                          ? part->delimited.startOffset - 1
                                                          : 0)
                      : 0;
        break;
      default:
        break;
    }
  } else if (f->kind == kPropertiesKindValue) {
    *dataType = f->value.dataType;
    *format = f->value.formatSettings;
    *length = f->value.length;
  }
  *lengthGiven = *length != 0 ? 1 : 0;
  // The given flag is set before this, so the caller can tell a stated length from the type's
  // maximum filled in here.
  if (*length == 0 && *dataType >= 0 && *dataType <= 22 && *dataType != kPropertiesTypeUndefined) {
    *length = vh_max_field_length(*dataType);
  }
}

bool type_class_matches(int32_t dataType, int32_t mask) {
  if (dataType < 0 || dataType > 22) return false;
  switch (vhdtclas(dataType)) {
    case kTypeClassCharacter:
      return (mask & 4) != 0;
    case kTypeClassNumeric:
      // These types are refused even though their class is numeric, whatever the mask says.
      if (dataType == 6 || dataType == 8 || dataType == 9 || dataType == 10 || dataType == 11) {
        return false;
      }
      return (mask & 1) != 0;
    case kTypeClassDatetime:
      return (mask & 2) != 0;
    case kTypeClassLargeObject:
      return (mask & 8) != 0;
    default:
      return false;
  }
}

bool type_class_matches_any(int32_t dataType) {
  // Mask 15 joins the four class bits 1, 2, 4 and 8. Type 20 is accepted before the class is
  // looked up.
  return dataType == 20 || type_class_matches(dataType, 15);
}

int32_t vhdtypehelper_type_kind(int32_t dataType) {
  if (dataType == 17) reportInternalError("VHDTypeHelper", 152);
  // The ids refused here and above have no kind; without the check they would fall into the
  // default and pass as kind 1.
  if (dataType == 12 || dataType == 20 || dataType > 22 || dataType < 0) {
    reportInternalError("VHDTypeHelper", 179);
  }
  switch (dataType) {
    case 0: return 0;
    case 2:
    case 4: return 2;
    case 10: return 4;
    case 11: return 8;
    default: return 1;
  }
}

bool vhdtypehelper_is_edited_class(int32_t classBit) { return classBit == 16 || classBit == 512; }

int32_t vhdtypehelper_max_length(int32_t dataType) { return vh_max_field_length(dataType); }

bool fieldproperties_length_open(const FieldProperties* properties) {
  if (properties == nullptr) reportInternalError(__FILE__, __LINE__);
  // A piece of one field has its extent from its positions, so length 0 does not make it open.
  // Field spans and fields up to the record's end keep length 0 and count as open.
  return properties->length == 0 && properties->extentKind != kExtentPieceOfField;
}
