// The compare items of one key set; see vhikdsc.h.
#include "engine/definitions/vhikdsc.h"

#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/conversions/vhwideloc.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/records/vhinf.h"

namespace {

constexpr uint32_t kTypeEditedNumeric = 16;
constexpr int32_t kBigEndianOrder = 1;  // byte-order code of a binary integer's encoding
constexpr uint32_t kTypeScientific = 22;

bool isVariable(uint32_t kind) {
  return kind == kKeyPartVariable || kind == kKeyPartVariableNumberText ||
         kind == kKeyPartVariableCollated;
}

bool isInRecord(uint32_t kind) {
  return kind == kKeyPartInRecord || kind == kKeyPartConvertedInPlace ||
         kind == kKeyPartInRecordMayBeCut;
}

NumericTextWorkArea* copyTable(const NumericTextWorkArea* table) {
  auto* copy = static_cast<NumericTextWorkArea*>(vhgtmef(sizeof(NumericTextWorkArea)));
  if (table != nullptr)
    std::memcpy(copy, table, sizeof(NumericTextWorkArea));
  else
    vh_numeric_text_area_init(copy, '.', '0', 0);
  return copy;
}

void raise(int32_t* extent, int32_t value) {
  if (value > *extent) *extent = value;
}

// The form of a text collated by the locale that is the records' own characters of two or four
// bytes: a character field at a fixed place, or a delimited field found in each record (of a
// given length: one to its field's end is compared by its own routine), without an encoding of
// its own, when every input is a file of one UTF-16 or UTF-32 encoding (vhinf_wide_records) or
// of one EBCDIC code page (vh_field_text_encoding); none for any other text. changes: the task's changes to the locale's order the text is
// collated through where it lies (none where its value is weighed through them before it is
// compared, in the key area).
const WideLocaleForm* wideRecordText(const KeyNode* part, const CollationTable* changes) {
  const ProcessingDescriptor* d = part->valueDescriptor;
  // A join key the task computes of a length in the records' own text, read as their
  // characters as the join weighs it (KeyDefinition::localeCharacters).
  if (part->localeCharacters != nullptr && part->dataLength > 0) {
    auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
    *form = *part->localeCharacters;
    form->changes = changes;
    return form;
  }
  const bool placed = d == nullptr ? part->position >= 0
                                   : d->kind == kDescRecordField || d->kind == kDescDelimited ||
                                         d->kind == kDescEnclosed;
  if (!placed || part->encoding != nullptr || part->dataType != 0) return nullptr;
  const TaskDefinition* task = vhtask_current();
  uint8_t blank[4];
  const int32_t width = task != nullptr ? vhinf_wide_records(&task->inputList, blank) : 0;
  const int32_t codePage = vh_field_text_encoding(task, kEncodingDefaultAscii);
  if (width <= 1 && !isEbcdicCodePage(codePage)) return nullptr;
  auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
  *form = width > 1 ? vh_wide_locale_form(width, blank) : vh_code_page_locale_form(codePage);
  form->changes = changes;
  return form;
}

// The routine and parameter of an item of code 18, 20 or 22 for an edited numeric; true when
// the part handed its own digit table over.
bool editedNumericRoutine(KeyNode* part, KeyCompareItem* item, int32_t index,
                          const KeyItemSetup* setup, KeyItemResult* result) {
  if (part->kind == kKeyPartVariableNumberText) {
    item->compareRoutine = &vh_compare_number_text;
    return false;
  }
  NumericTextWorkArea* table = copyTable(setup->digitTable);
  item->compareRoutine = &vh_compare_edited_numeric;
  item->routineParameter = table;
  item->extra.pointer = table;
  if (item->compareCode == kCmpReferencedRoutine) result->routineCompare = 1;
  const bool handOver = setup->singleKeySet != 0 && setup->processingRole == 0 &&
                        setup->joinSide == 0 && part->routine != nullptr &&
                        (item->compareCode == kCmpVariableRoutine ||
                         item->compareCode == kCmpReferencedRoutine);
  if (!handOver) return false;
  std::memcpy(table, part->routine, sizeof(NumericTextWorkArea));
  part->tableIndex = index;
  switch (table->groupingStyle) {
    case 0:
    case 1:
      break;
    case 2:
      item->compareRoutine = &vh_compare_normalised_number;
      break;
    case 3:
      item->compareCode = item->compareCode == kCmpVariableRoutine ? kCmpVariableGrouped
                                                                     : kCmpReferencedGrouped;
      break;
    default:
      vhinterr("vhikdsc", 1);
  }
  return true;
}

// The routine and parameter of an item of code 18, 20 or 22 for other data.
void otherRoutine(const KeyNode* part, const FieldProcessingInfo* info,
                  KeyCompareItem* item, KeyItemResult* result) {
  const auto* collation =
      info != nullptr ? static_cast<const ContextCollation*>(info->collation) : nullptr;
  switch (part->dataType) {
    case 2: case 3: case 4: case 5: case 7: case 18:
      // Display decimals with a sign: by value where they lie.
      item->compareRoutine = &vh_compare_sign_decimal;
      item->routineParameter =
          vh_sign_decimal_parameter(static_cast<int32_t>(part->dataType), part->dataLength);
      result->routineCompare = 1;
      return;
    case 15:
      // Datetimes: by their date and time where they lie, through the part's mask reader.
      item->compareRoutine = &vh_compare_datetime_key;
      item->routineParameter = part->routine;
      result->routineCompare = 1;
      return;
    case kTypeScientific:
      // Scientific notation: by value where it lies.
      item->compareRoutine = &vh_compare_scientific_key;
      item->routineParameter = nullptr;
      result->routineCompare = 1;
      return;
    case 8: case 9:
      // Big-endian binary integers, and native ones of a length the sort core has no kind for:
      // by value where they lie.
      item->compareRoutine = part->encoding != nullptr && part->encoding->code == kBigEndianOrder
                                 ? &vh_compare_big_endian_integer
                                 : &vh_compare_little_endian_integer;
      item->routineParameter =
          vh_big_endian_parameter(part->dataType == 8 ? 1 : 0, part->dataLength);
      result->routineCompare = 1;
      return;
    default:
      break;
  }
  if (collation != nullptr && collation->callerRoutine != nullptr) {
    item->compareRoutine = &vh_compare_caller_sequence;
    item->routineParameter = collation->callerRoutine;
    if (part->filledLength > 0) {
      // A join key read as its longer partner's values are: filled to their length.
      auto* padding = static_cast<CallerPadding*>(vhgtmef(sizeof(CallerPadding)));
      *padding = CallerPadding{reinterpret_cast<int (*)(const void*, const void*)>(
                                   collation->callerRoutine),
                               part->filledLength, part->filledWith, 0, {}};
      if (part->comparedFilled == 0 && part->comparedFillWidth > 1) {
        // Of two- or four-byte characters: filled with their blank (vhkyinf).
        padding->width = part->comparedFillWidth;
        std::memcpy(padding->character, part->comparedFill, sizeof padding->character);
      }
      item->compareRoutine = &vh_compare_caller_sequence_padded;
      item->routineParameter = padding;
    }
    if (item->compareCode != kCmpVariableRoutine) result->routineCompare = 1;
    return;
  }
  const int32_t charset = part->encoding != nullptr ? part->encoding->code : 16;
  if (charset >= 13 && charset <= 15) {
    // Unicode text: the collator or the code-point compare of its encoding, never the locale.
    void* routine = nullptr;
    void* parameter = nullptr;
    if (vh_unicode_compare_routine(part->encoding, &routine, &parameter) == 0)
      vhinterr("vhikdsc", 3);  // the key set-up compares such values as bytes
    item->compareRoutine = reinterpret_cast<KeyItemCompareRoutine>(routine);
    item->routineParameter = parameter;
    if (item->compareCode != kCmpVariableRoutine) result->routineCompare = 1;
    return;
  }
  const bool weighed = collation != nullptr && collation->weights != nullptr;
  if (weighed && collation->localeFlag == 0) {
    // Weights of their own length: over the value in the record or over its copy; a join key
    // weighed as its longer partner's values are, filled with the key fill byte to their length.
    if (part->filledLength > 0) {
      auto* padding = static_cast<CollatedPadding*>(vhgtmef(sizeof(CollatedPadding)));
      *padding = CollatedPadding{collation->weights, part->filledWith, part->filledLength};
      item->compareRoutine = &vh_compare_weight_strings_padded;
      item->routineParameter = padding;
      return;
    }
    item->compareRoutine = &vh_compare_weight_strings;
    item->routineParameter = const_cast<CollationTable*>(collation->weights);
    return;
  }
  const bool locale = collation == nullptr || collation->table == nullptr ||
                      collation->localeFlag != 0 || item->compareCode == kCmpVariableRoutine;
  if (!locale) {
    item->compareRoutine = &vh_compare_collated;
    item->routineParameter = const_cast<uint8_t*>(collation->table);
    return;
  }
  item->compareRoutine = &vh_locale_compare_lengths;
  if (weighed && item->compareCode != kCmpVariableRoutine) {
    // A value in the record weighed by the task's changes to the locale's order, then collated.
    item->compareRoutine = &vh_locale_compare_weighted;
    item->routineParameter = const_cast<CollationTable*>(collation->weights);
  }
  const bool changedWhereItLies = weighed && item->compareCode != kCmpVariableRoutine;
  if (const WideLocaleForm* wide =
          wideRecordText(part, changedWhereItLies ? collation->weights : nullptr)) {
    // Text of the records' two- or four-byte characters: collated as the locale's characters.
    item->compareRoutine = &vh_locale_compare_wide;
    item->routineParameter = const_cast<WideLocaleForm*>(wide);
  }
  if (item->compareCode != kCmpVariableRoutine) result->routineCompare = 1;
  if (charset != 16 && (charset < 1 || charset > 12)) vhinterr("vhikdsc", 2);
}

// A number written as text in a file whose text is not ASCII bytes (vh_number_text_encoding:
// the field's own encoding, else the one of the task's file sources) is compared as the
// characters it spells: its routine is wrapped in the foreign-text compare. A field that says it
// is ASCII (an XML source's numbers, written in ASCII whatever the document's encoding) is read
// as it stands. Numbers normalised into the key's variable section are taken as they stand
// there, which a foreign encoding does not allow.
void foreignNumberText(const KeyNode* part, const FieldProcessingInfo* info, KeyCompareItem* item) {
  if (!vh_is_number_text_type(static_cast<int32_t>(part->dataType))) return;
  const int32_t encoding = vh_number_text_encoding(
      vhctx()->firstTask, info != nullptr ? info->encodingIdOfSide : kEncodingDefaultAscii);
  if (!vh_encoding_is_foreign_text(encoding)) return;
  const bool signDecimal = item->compareRoutine == &vh_compare_sign_decimal;
  if (!signDecimal && item->compareRoutine != &vh_compare_edited_numeric)
    vh_raise_not_built("not built: numbers written as text of varying length in this encoding");
  ForeignNumberText* form =
      vh_foreign_number_text(encoding, item->compareRoutine, item->routineParameter);
  // A key of varying length (its value copied into the key's variable section) has the
  // longest length its field allows here: its values are read at their own lengths.
  const int32_t characters = part->dataLength / form->unit;
  if (characters > kLongestForeignNumberText && !isVariable(part->kind))
    vh_raise_not_built("not built: numbers written as text longer than 512 characters");
  if (signDecimal)
    form->parameter = vh_sign_decimal_parameter(static_cast<int32_t>(part->dataType), characters);
  item->compareRoutine = &vh_compare_foreign_number_text;
  item->routineParameter = form;
}

}  // namespace

void vhikdsc(KeyNode** list, const KeyItemSetup* setup, KeyControl* control,
             KeyItemResult* result) {
  std::memset(result, 0, sizeof *result);
  int32_t count = 0;
  for (const KeyNode* part = *list; part != nullptr; part = part->next) {
    ++count;
    if (part->valueDescriptor != nullptr || setup->perGroup != 0) control->convertedKey = 1;
  }
  auto* items = static_cast<KeyCompareItem*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeyCompareItem)) * (count > 0 ? count : 1)));
  std::memset(items, 0, sizeof(KeyCompareItem) * static_cast<size_t>(count > 0 ? count : 1));

  bool handedOver = false;
  int32_t running = setup->slotStart;
  KeyNode** link = list;
  int32_t i = 0;
  for (KeyNode* part = *list; part != nullptr; ++i) {
    KeyNode* next = part->next;
    KeyCompareItem* item = &items[i];
    const FieldProcessingInfo* info = setup->infos != nullptr ? setup->infos[i] : nullptr;
    item->compareCode = setup->compareCodes[i];
    item->descending = setup->descending[i];
    item->dataType = static_cast<int32_t>(part->dataType);
    item->encodingId = info != nullptr ? info->encodingIdOfSide : 0;
    item->nullKind = static_cast<int32_t>(part->nullKind);
    if (part->nullKind == 1) item->nullOffset = setup->recordDataStart + part->nullSlot;
    if (part->nullKind == 2) item->nullOffset = setup->variableEntryLength + part->nullSlot;

    if (vh_delimited_key_item(part, item)) {
      result->routineCompare = 1;
    } else if (item->compareCode == kCmpRoutineFixed || item->compareCode == kCmpVariableRoutine ||
               item->compareCode == kCmpReferencedRoutine) {
      if (part->dataType == kTypeEditedNumeric) {
        handedOver = editedNumericRoutine(part, item, i, setup, result) || handedOver;
      } else {
        otherRoutine(part, info, item, result);
      }
      foreignNumberText(part, info, item);
    }

    bool keep = true;
    if (isInRecord(part->kind)) {
      item->offset = setup->recordDataStart + part->position;
      const bool bits = item->compareCode == kCmpBits;
      item->length = bits ? part->dataLength : part->keyLength;
      if (bits) item->extra.word = part->recordBitOffset - 1;
      int32_t extent = part->position + (bits ? (part->recordBitOffset - 1 + part->dataLength + 7) / 8
                                              : part->keyLength);
      if (part->nullKind == 1 && part->nullSlot + 1 > extent) extent = part->nullSlot + 1;
      // Parts compared by a compare code raise the coded extent; parts that short records may
      // not reach, or compared by a routine, the routine extent.
      if (part->kind != kKeyPartInRecordMayBeCut && item->compareCode != kCmpRoutineFixed)
        raise(&control->codedExtent, extent);
      else
        raise(&control->routineExtent, extent);
      if (part->padAllowed == 0) raise(&control->unpaddedExtent, extent);
      const bool plainField = part->valueDescriptor == nullptr;
      if (part->padAllowed == 0 && plainField &&
          (setup->commonFields != 0 || setup->perGroup != 0)) {
        // Compared where it lies; a part converted in place is still restored on output, through
        // a record of its own in the in-place list (a part has one link).
        if (part->kind == kKeyPartConvertedInPlace) {
          KeyNode* restore = vh_new_key_part();
          std::memcpy(restore, part, sizeof(KeyNode));
          restore->next = result->inPlaceParts;
          result->inPlaceParts = restore;
        }
        part->kind = kKeyPartInRecord;
      } else if (part->nullKind == 0 || part->kind == kKeyPartConvertedInPlace) {
        keep = false;
        if (part->kind == kKeyPartConvertedInPlace) {
          part->next = result->inPlaceParts;
          result->inPlaceParts = part;
        }
      }
    } else if (isVariable(part->kind)) {
      item->length = 0;
      item->offset = setup->variableSlotStart + part->position;
      part->itemOffset = item->offset;
      keep = false;
      part->next = result->variableParts;
      result->variableParts = part;
    } else {
      item->offset = running + part->slotLength - part->keyLength;
      item->length = part->keyLength;
      part->itemOffset = item->offset;
      if (part->kind == kKeyPartInRecordWithSlot) {
        item->offset = setup->recordDataStart + part->position;
        item->extra.word = running + part->slotLength - part->keyLength;
        item->length = part->dataLength;
        raise(&control->routineExtent, part->position + part->dataLength);
      }
      if (part->nullKind == 1) raise(&control->codedExtent, part->nullSlot + 1);
      running += part->slotLength;
    }
    if (keep) {
      *link = part;
      link = &part->next;
    }
    part = next;
  }
  *link = nullptr;

  result->items = items;
  result->itemCount = count;
  if (setup->perGroup == 0 && !handedOver && setup->joinSide == 0)
    vh_merge_key_compare_items(items, &result->itemCount, setup->tieBreakCount,
                               setup->recordDataStart);
}
