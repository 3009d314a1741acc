// Key information of a run; see vhkyinf.h.
#include "engine/definitions/vhkyinf.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhdtpair.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdtmask.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhflinival.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/definitions/vhiktyp.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/definitions/vhnumtxt.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/conversions/vhwideloc.h"
#include "engine/definitions/vhvarkey.h"
#include "engine/records/vhinf.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhtaskcur.h"
#include "engine/records/vhinf.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"

namespace {

// The bytes a field of fixed position covers: [first, end), end -1 when the field runs to the
// record's end. False for fields without a fixed position (delimited fields, values).
bool fixedByteRange(const FieldDefinition* field, int32_t* first, int32_t* end) {
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) return false;
  const PositionPart* part = field->layout.positionPart;
  if (part->subKind == 0) {
    if (part->bit.bytePosition <= 0 || part->bit.bitCount <= 0) return false;
    *first = part->bit.bytePosition - 1;
    *end = *first + (part->bit.bitLocation - 1 + part->bit.bitCount + 7) / 8;
    return true;
  }
  if (part->subKind != 1 || part->positional.startPosition <= 0) return false;
  *first = part->positional.startPosition - 1;
  *end = part->positional.length > 0 ? *first + part->positional.length : -1;
  return true;
}

}  // namespace

namespace {

// The fields [first, last] a delimited field spans (a field without an end field: its start
// field alone); false for other fields.
bool delimitedFieldRange(const FieldDefinition* field, int32_t* first, int32_t* last) {
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) return false;
  const PositionPart* part = field->layout.positionPart;
  if (part->subKind != 2 || part->delimited.startField <= 0) return false;
  *first = part->delimited.startField;
  *last = std::max(part->delimited.endField, *first);
  return true;
}

// A summary entry's field: the one it names, or the one its name finds (the summary list is
// checked later, with the summary set-up: names are looked up here).
const FieldDefinition* summedField(const SummaryFieldEntry* entry, const TaskDefinition* task) {
  return entry->referenceKind == 1 ? static_cast<const FieldDefinition*>(entry->field)
                                   : fieldresolution_find_field(entry->field, task);
}

// Whether a delimited key may hold bytes a summary rewrites with its totals: a key over the
// delimited fields of a summed field (or beside a summed field not found so). A key over other
// delimited fields is found again in the rewritten record by its fields.
bool delimitedKeyMeetsTotals(const TaskDefinition* task, const FieldDefinition* key) {
  int32_t keyFirst = 0;
  int32_t keyLast = 0;
  if (!delimitedFieldRange(key, &keyFirst, &keyLast)) return true;
  for (auto* entry = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
       entry != nullptr; entry = entry->next) {
    if (entry->field == nullptr) continue;
    const FieldDefinition* field = summedField(entry, task);
    int32_t first = 0;
    int32_t last = 0;
    if (!delimitedFieldRange(field, &first, &last)) return true;
    if (keyFirst <= last && first <= keyLast) return true;
  }
  return false;
}

}  // namespace

int vh_field_shares_summed_bytes(const TaskDefinition* task, const FieldDefinition* key) {
  const auto* entry = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  if (entry == nullptr || entry->field == nullptr) return 0;
  int32_t keyFirst = 0;
  int32_t keyEnd = 0;
  if (!fixedByteRange(key, &keyFirst, &keyEnd)) return 1;
  for (; entry != nullptr; entry = entry->next) {
    if (entry->field == nullptr) continue;
    const FieldDefinition* field = summedField(entry, task);
    int32_t first = 0;
    int32_t end = 0;
    if (!fixedByteRange(field, &first, &end)) {
      return 1;
    }
    const bool keyBefore = keyEnd >= 0 && keyEnd <= first;
    const bool fieldBefore = end >= 0 && end <= keyFirst;
    if (!keyBefore && !fieldBefore) return 1;
  }
  return 0;
}

namespace {

constexpr int32_t kDeepestValue = 64;  // values nested deeper count as reading summed bytes

bool operandReadsSummed(const TaskDefinition* task, const ValueSpec* operand, int depth);

bool fieldReadsSummed(const TaskDefinition* task, const FieldDefinition* field, int depth) {
  if (field == nullptr || depth > kDeepestValue) return true;
  if (field->kind == 2) return vh_field_shares_summed_bytes(task, field) != 0;
  if (field->kind == 3) return operandReadsSummed(task, field->value.value, depth + 1);
  return true;
}

bool operandReadsSummed(const TaskDefinition* task, const ValueSpec* operand, int depth) {
  if (operand == nullptr || operand->valueFlags != 0 || depth > kDeepestValue) return true;
  switch (operand->valueKind) {
    case 0: {
      const auto* node = static_cast<const ValueNode*>(operand->node);
      if (node == nullptr || node->joinSide != 0) return true;
      // Names are resolved by the time a run is set up.
      return fieldReadsSummed(task, static_cast<const FieldDefinition*>(node->target), depth + 1);
    }
    case 1:
      return false;
    case 2: {
      const auto* node = static_cast<const ArithmeticNode*>(operand->node);
      if (node == nullptr) return true;
      return operandReadsSummed(task, node->left, depth + 1) ||
             (node->nodeArity == 0 && operandReadsSummed(task, node->right, depth + 1));
    }
    default:
      return true;
  }
}

}  // namespace

int vh_value_reads_summed_bytes(const TaskDefinition* task, const FieldDefinition* key) {
  const auto* entry = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
  if (entry == nullptr || entry->field == nullptr) return 0;
  return fieldReadsSummed(task, key, 0) ? 1 : 0;
}

namespace {

constexpr int32_t kTaskMerge = 2;
constexpr int32_t kTaskAggregate = 5;
constexpr uint32_t kTypeCharacter = 0;
constexpr uint32_t kTypeUnsignedDecimal = 1;
constexpr uint32_t kTypeLeadingSeparate = 2;
constexpr uint32_t kTypeLeadingEmbedded = 3;
constexpr uint32_t kTypeTrailingSeparate = 4;
constexpr uint32_t kTypeTrailingEmbedded = 5;
constexpr uint32_t kTypePacked = 6;
constexpr uint32_t kTypeTrailingZoned = 7;
constexpr uint32_t kTypeLeadingZoned = 18;
constexpr int32_t kBigEndian = 1;  // byte-order code of a binary integer's encoding
// Display decimals longer than this are not compared where they lie.
constexpr int32_t kLongestSignDecimal = 0xFFFF;
constexpr uint32_t kTypeSigned = 8;
constexpr uint32_t kTypeUnsigned = 9;
constexpr uint32_t kTypeFloat = 10;
constexpr uint32_t kTypeDouble = 11;
constexpr uint32_t kTypeDatetime = 15;
constexpr uint32_t kTypeEditedNumeric = 16;
constexpr uint32_t kTypeBits = 19;
constexpr uint32_t kTypeNull = 20;
constexpr uint32_t kTypeScientific = 22;

bool plainField(const ProcessingDescriptor* d) { return d != nullptr && d->kind == kDescRecordField; }

// The form a text the task computes (not a field found in the record) reads in as the locale's
// characters when every input holds records of one UTF-16 or UTF-32 encoding or of one EBCDIC
// code page: the computed text is of the records' characters, so the locale collates those
// characters, not the bytes that encode them. None for a text of an encoding of its own, and
// in one-byte records.
const WideLocaleForm* computedRecordText(const KeyNode* part, const ProcessingDescriptor* d) {
  if (d == nullptr || d->kind == kDescRecordField || d->kind == kDescDelimited ||
      d->kind == kDescEnclosed || part->encoding != nullptr)
    return nullptr;
  const TaskDefinition* task = vhtask_current();
  if (task == nullptr) return nullptr;
  uint8_t blank[4];
  const int32_t width = vhinf_wide_records(&task->inputList, blank);
  const int32_t codePage = vh_field_text_encoding(task, kEncodingDefaultAscii);
  if (width <= 1 && !isEbcdicCodePage(codePage)) return nullptr;
  auto* form = static_cast<WideLocaleForm*>(vhgtmef(sizeof(WideLocaleForm)));
  *form = width > 1 ? vh_wide_locale_form(width, blank) : vh_code_page_locale_form(codePage);
  return form;
}

const DateMaskElement* dateMaskOf(const FieldProcessingInfo* info) {
  if (const DateMaskElement* mask = vh_field_date_mask(info->field)) return mask;
  const ProcessingDescriptor* d = info->valueDescriptor;
  // A datetime read where it lies for a field of another kind (a value an input reformat kept
  // in the records) is read by its own format.
  if (plainField(d)) return vh_datetime_format_elements(info->encoding);
  // A date rewritten into another mask (a date component) is read by the mask it is written in.
  if (d == nullptr || d->kind != kDescDateReformat) return nullptr;
  return vh_datetime_format_elements(d->formatSettings);
}

// 1, 2, 4, 8 and 16 bytes: the binary integer lengths the sort core compares by a kind of its own.
bool sortCoreIntegerLength(int32_t length) {
  return length == 1 || length == 2 || length == 4 || length == 8 || length == 16;
}

// A text key (edited numeric, or character compared by locale) that is compared by its routine
// where it lies in the record: the part may be converted, records are in the entries, no
// per-group field lists, every value has the field's length and the task does not normalise
// such values (aggregate and join-side tasks do). A record that ends inside the field hands the
// routine the bytes up to its end.
// A join key over text at a fixed place running to each record's end weighed as a whole (by
// the locale or a sequence's transform) in the record's variable section, whose join weighs it
// filled to its partner's length (KeyDefinition::keptFilledLength): weighed so filled here too
// (a longer value whole, the fill beyond that length left out), as the join pairs it.
bool recordEndWeighedFilled(const KeyNode* part, const ProcessingDescriptor* d) {
  return (part->kind == kKeyPartVariable || part->kind == kKeyPartVariableCollated) &&
         part->dataType == kTypeCharacter && d != nullptr && d->kind == kDescRecordField &&
         d->slot[kFieldSlotFixed].word == 0;
}

bool comparedInRecordByRoutine(const FieldProcessingInfo* info, const KeyPartFlags* flags) {
  const bool normalised = flags->taskType == kTaskAggregate || flags->joinSide != 0;
  return flags->convertible != 0 && flags->recordsInEntry != 0 && flags->fieldLists == 0 &&
         !normalised && info->fixedLength != 0 && info->varyingLength == 0;
}

// A key read by value where it lies (an edited numeric, a datetime by its mask, a display
// decimal with a sign, a number in scientific notation, a big-endian integer): as above, but a
// join side's sort compares it there too. The join pairs such keys by the same values
// (engine/tasks/vhjoin.cpp), so the side's order is the pairing's order whatever form the other
// side writes them in.
bool comparedByValueWhereItLies(const FieldProcessingInfo* info, const KeyPartFlags* flags) {
  KeyPartFlags side = *flags;
  side.joinSide = 0;
  return comparedInRecordByRoutine(info, &side);
}

// A value read by its routine that is not compared where it lies (a key sharing bytes with a
// summarised field, say) is copied unchanged into the key, where the same routine compares it:
// a field at a fixed place whose values all have its length.
bool copiedForItsRoutine(const FieldProcessingInfo* info) {
  return plainField(info->valueDescriptor) && info->fixedLength != 0 && info->varyingLength == 0;
}

// The longest length a computed value's copy in the key area is filled to (the key area's
// copies of found text take no more).
constexpr int32_t kLongestFilledComputedText = 256;

// A text the task computes of a length of its own (a derived field), neither found in the
// record nor converted, that the key area can hold filled to length (a longer join partner's):
// its copy there is compared by its routine or weighed.
bool computedFilledInKeyArea(const FieldProcessingInfo* info, int32_t length) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  return d != nullptr && d->kind != kDescRecordField && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed && d->kind != kDescTextRoutine && info->fixedLength != 0 &&
         length <= kLongestFilledComputedText;
}

// A text read in another encoding, converted for each record into a copy of the longest text
// the conversion gives, of a length the key area's copies take.
bool convertedForCaller(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  return d != nullptr && d->kind == kDescTextRoutine && d->length > 0 &&
         d->length <= kLongestFilledComputedText;
}

// A value the task computes of a length of its own (a derived field of a length), whatever that
// length.
bool computedOfALength(const FieldProcessingInfo* info) {
  return computedFilledInKeyArea(info, 0);
}

// A text read in another encoding whose conversion may give more than a copy in the key area
// takes.
bool convertedBeyondKeyArea(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  return d != nullptr && d->kind == kDescTextRoutine && d->length > kLongestFilledComputedText;
}

// A text read in another encoding without a length of its own (a delimited field running to
// its end read in the task's characters beside a derived field held in them).
bool convertedUnfixed(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  const ProcessingDescriptor* source =
      d != nullptr && d->kind == kDescTextRoutine ? d->slot[kTextRoutineSlotChild].descriptor
                                                  : nullptr;
  return source != nullptr && info->fixedLength == 0 &&
         (source->kind == kDescDelimited || source->kind == kDescEnclosed);
}

// A text the task computes without a length of its own (a function of a delimited field), neither
// found in the record nor converted.
bool computedWithoutALength(const FieldProcessingInfo* info) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  return d != nullptr && d->kind != kDescRecordField && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed && d->kind != kDescTextRoutine && info->length == 0;
}

// A value the task computes (a derived field of a fixed length), which the key set-up writes
// into the key as it is computed for each record.
bool computedIntoTheKey(const FieldProcessingInfo* info) {
  return info->valueDescriptor != nullptr && !plainField(info->valueDescriptor) &&
         info->fixedLength != 0 && info->varyingLength == 0;
}

// A date rewritten into another mask (a date component) is computed into a buffer of the
// longest text its mask writes, blank behind a shorter one (a month name): it is copied into the
// key at that length, where its mask reads it up to the blanks.
bool rewrittenDateIntoTheKey(const FieldProcessingInfo* info) {
  return info->valueDescriptor != nullptr && info->valueDescriptor->kind == kDescDateReformat;
}

int32_t offsetOf(const ProcessingDescriptor* d) {
  return static_cast<int32_t>(d->slot[kFieldSlotOffset].word);
}
int32_t bitOffsetOf(const ProcessingDescriptor* d) {
  return static_cast<int32_t>(d->slot[kFieldSlotBitOffset].word);
}

// A bit field the task's sources place apart (a boolean of XML layouts that differ): its value
// is one descriptor per source, which a key cannot compare where the record holds it. The key
// takes instead the bytes its bits touch where each record's own source places them (zero bytes
// from a source whose layout lacks the name, vhflini_placed_bytes), copied into the key area,
// and compares its bits there at the bit they take in every source's bytes.
void placedApartBits(ProcessingContext* input, const FieldProcessingInfo* info, KeyNode* part) {
  const ProcessingDescriptor* d = info->valueDescriptor;
  if (part->kind != kKeyPartThroughDescriptor || d == nullptr || d->kind != kDescBySource ||
      info->field == nullptr || info->field->layout.positionPart == nullptr ||
      info->field->layout.positionPart->subKind != 0)
    return;
  const int32_t bit = info->field->layout.positionPart->bit.bitLocation;
  part->valueDescriptor = vhflini_placed_bytes(input, info->field);
  part->keyBitOffset = bit;
  part->keyLength = part->slotLength = (bit - 1 + part->dataLength + 7) / 8;
}

// A datetime the task computes that cannot be read where it lies nor copied as it is (one of
// varying length, or without a mask the key can read it by: a date a function gives, say): the
// value rewritten into the common date mask of its parts (numbers of a fixed width, the most
// significant first), which the key set-up computes into the key for each record. None when the
// value has no mask or is already in that form.
FieldProcessingInfo* normalisedDate(const FieldProcessingInfo* info) {
  const DateMaskElement* mask = vh_datetime_format_elements(info->encoding);
  if (mask == nullptr || info->valueDescriptor == nullptr || plainField(info->valueDescriptor))
    return nullptr;
  int32_t type = 0;
  void* common = nullptr;
  int32_t length = 0;
  vh_common_date_mask(0, nullptr, mask, nullptr, &type, &common, &length);
  if (length <= 0) return nullptr;
  ProcessingDescriptor* rewritten = vh_get_conversion_descriptor(
      info->valueDescriptor, static_cast<int32_t>(kTypeDatetime), info->encoding,
      static_cast<int32_t>(info->length), type, common, length, -1, -1, kConvertFixedLength);
  if (rewritten == info->valueDescriptor || rewritten->kind != kDescDateReformat) return nullptr;
  auto* normal = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
  *normal = *info;
  normal->valueDescriptor = rewritten;
  normal->length = static_cast<uint32_t>(length);
  normal->fixedLength = 1;
  normal->varyingLength = 0;
  normal->encoding = static_cast<FieldEncodingDescriptor*>(common);
  return normal;
}

// The field's information on the compared side (the same record when both sides are one).
FieldProcessingInfo* comparedInfoOf(FieldProcessingInfo* info, ProcessingContext* input,
                                    ProcessingContext* compared) {
  if (compared == nullptr || compared == input || info->field == nullptr) return info;
  return vhflini(compared, info->field);
}

// Whether a value tree may yield null: the null value, or a descriptor with a null test;
// throughFunctions: a function's value (kDescFunctionValue) when one of its arguments may.
bool mayBeNull(const ProcessingDescriptor* d, bool throughFunctions = false) {
  if (d->kind == kDescNull) return true;
  const auto* nulls = static_cast<const NullIndicationSpec*>(d->nullIndication);
  if (nulls != nullptr && nulls->kind != kNullNever) return true;
  if (d->kind == kDescFunctionValue) {
    const VHFunctionNode* function = throughFunctions ? vhfunction_node_of(d) : nullptr;
    for (std::int32_t k = 0; function != nullptr && k < function->argumentValues.count(); ++k) {
      const ProcessingDescriptor* argument = function->argumentValues[k];
      if (argument != nullptr && mayBeNull(argument, true)) return true;
    }
    return false;
  }
  ProcessingDescriptor* children[2] = {nullptr, nullptr};
  const int count = vh_descriptor_children(d, children);
  for (int k = 0; k < count; ++k)
    if (children[k] != nullptr && mayBeNull(children[k], throughFunctions)) return true;
  return false;
}

// Whether a join side's sort keeps the null state of a key over a text the task computes at a
// length of its own from a value that may be null (a derived CHARACTER field of a delimited
// field null when blank): the join finds such a value absent, which pairs only with another
// absent value and orders before every present one, so the side's sort keeps each record's
// state with the value's copy and orders it so too. A plain sort orders such a null by the
// blanks its value is filled with, as the value reads.
bool joinSideKeepsComputedNull(const KeyNode* part, const ProcessingDescriptor* d,
                               const KeyPartFlags* flags) {
  return flags->joinSide != 0 && d != nullptr && !plainField(d) && d->kind != kDescDelimited &&
         d->kind != kDescEnclosed &&
         (part->kind == kKeyPartVariable || part->kind == kKeyPartVariableCollated) &&
         part->dataLength > 0 && mayBeNull(d, true);
}

// A tie-break part: kind 3 (input number) or 5 (sequence number), compared as bytes.
KeyNode* tieBreakPart(uint32_t kind, uint32_t dataType, int32_t length, int32_t shortSeq) {
  KeyNode* part = vh_new_key_part();
  part->kind = kind;
  part->dataType = dataType;
  part->dataLength = part->keyLength = part->slotLength = part->sourceLength = length;
  part->sequenceShort = shortSeq;
  return part;
}

// The whole record as the key: a character field from position 1 over the side's records.
FieldProcessingInfo* wholeRecordInfo(TaskDefinition* task, ProcessingContext* input) {
  const bool varies = input->minimumRecordLength != input->maximumRecordLength;
  FieldDefinition* field = nullptr;
  vh_new_layout_field(&field);
  vh_new_positional_position(&field->layout.positionPart);
  field->layout.positionPart->positional.startPosition = 1;
  field->layout.positionPart->positional.dataType = static_cast<int32_t>(kTypeCharacter);
  field->layout.positionPart->positional.length = varies ? 0 : input->maximumRecordLength;
  ProcessingDescriptor* descriptor = vh_new_field_descriptor(
      0, 0, input->maximumRecordLength, varies ? 0 : 1, input->keyFillByte,
      static_cast<int32_t>(kTypeCharacter), nullptr, 0);
  void* collation = nullptr;
  if (task->keysCompareRoutine != nullptr) {
    // The caller's own key comparison compares whole records: a collation of its own that
    // carries the routine, never shared with the side's sequences.
    auto* own = static_cast<ContextCollation*>(vhgtmef(sizeof(ContextCollation)));
    std::memset(own, 0, sizeof(ContextCollation));
    own->callerRoutine = task->keysCompareRoutine;
    collation = own;
  } else if (task->wholeRecordCollation != nullptr) {
    collation = vh_context_collation(input, task->wholeRecordCollation, 0);
  }
  // Every record is read over the longest length; a shorter one may end inside the field.
  return vh_new_field_processing_info(kTypeCharacter,
                                      static_cast<uint32_t>(input->maximumRecordLength), 0,
                                      varies ? 1 : 0, field, descriptor, collation, nullptr,
                                      nullptr, nullptr);
}

// Whether a key part takes a character field of the record that runs to each record's end (one
// without a length, the whole record of records that vary in length) as its bytes stand or as
// the weights of a sequence's table: copied at the longest record's length, or compared where it
// lies. Where a summary rewrites its bytes it is copied, at each record's own length.
bool copiedToRecordEnd(const FieldProcessingInfo* info, const KeyNode* part) {
  int32_t first = 0;
  int32_t end = 0;
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  const bool asBytes = collation == nullptr ||
                       (collation->table == nullptr && collation->weights == nullptr &&
                        collation->localeFlag == 0 && collation->callerRoutine == nullptr);
  const bool byTable = collation != nullptr && collation->table != nullptr &&
                       collation->weights == nullptr && collation->localeFlag == 0 &&
                       collation->callerRoutine == nullptr;
  if (byTable && part->kind == kKeyPartVariableCollated)
    return info->dataType == kTypeCharacter && part->encoding == nullptr &&
           part->nullKind == 0 && fixedByteRange(info->field, &first, &end) && end < 0 &&
           plainField(part->valueDescriptor) && part->delimitedFlag == 0 && part->keyLength > 0;
  if (info->dataType != kTypeCharacter || !asBytes ||
      part->encoding != nullptr || part->nullKind != 0 ||
      !fixedByteRange(info->field, &first, &end) || end >= 0)
    return false;
  if (part->kind == kKeyPartThroughDescriptor)
    return info->mayBeShort != 0 && part->valueDescriptor == nullptr && part->position >= 0 &&
           part->keyLength == part->dataLength;
  return part->kind == kKeyPartVariable && plainField(part->valueDescriptor) &&
         part->delimitedFlag == 0 && part->keyLength > 0;
}

bool inEveryList(const FieldDefinition* field, const KeyInfoOptions* options) {
  for (int32_t g = 0; g < options->groupListCount; ++g) {
    bool found = false;
    for (FieldDefinition* const* f = options->groupLists[g]; *f != nullptr; ++f)
      if (*f == field) found = true;
    if (!found) return false;
  }
  return true;
}

}  // namespace

const DateMaskElement* vh_field_date_mask(const FieldDefinition* field) {
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) return nullptr;
  const PositionPart* part = field->layout.positionPart;
  const void* settings = part->subKind == 1   ? part->positional.formatSettings
                         : part->subKind == 2 ? part->delimited.formatSettings
                                              : nullptr;
  const auto* format = static_cast<const DateFormatNode*>(settings);
  return format != nullptr && format->mask != nullptr ? format->mask->elements : nullptr;
}

void vhkypro(int skipConversion, int32_t valueLength, unsigned char fillByte,
             KeyValueRecord* value, KeyNode** current, const unsigned char* valueData,
             unsigned char** writePosition) {
  KeyNode* part = *current;
  unsigned char* target = *writePosition;
  *writePosition += part->keyLength;
  if (part->kind != kKeyPartCollated && part->kind != kKeyPartConverted) vhinterr("vhkypro", 1);
  const unsigned char* data = valueData;
  int32_t length = valueLength;
  if (length < part->sourceLength) {
    if (part->padAllowed == 0 || part->padBuffer == nullptr) {
      value->status = 1;
      *current = nullptr;
      return;
    }
    std::memcpy(part->padBuffer, data, static_cast<size_t>(length > 0 ? length : 0));
    std::memset(part->padBuffer + (length > 0 ? length : 0), fillByte,
                static_cast<size_t>(part->sourceLength - (length > 0 ? length : 0)));
    data = part->padBuffer;
    length = part->sourceLength;
  }
  if (part->kind == kKeyPartCollated) {
    const auto* collation = static_cast<const ContextCollation*>(part->routine);
    if (collation->weights != nullptr) {
      // Weight strings of their own length: the transform fills the key's width x length bytes.
      vh_collation_transform(collation->weights, data, part->sourceLength, target, 0);
      *current = part->next;
      return;
    }
    const int32_t width = collation->width > 0 ? collation->width : 1;
    int32_t n = 0;
    for (int32_t k = 0; k < part->sourceLength && n + width <= part->keyLength; ++k)
      for (int32_t w = 0; w < width; ++w) target[n++] = collation->table[data[k] * width + w];
    *current = part->next;
    return;
  }
  value->position = part->position;
  value->length = length;
  value->dataType = part->dataType;
  value->encoding = part->encoding;
  value->data = data;
  value->valueFlag = 1;
  if (skipConversion != 0) {
    *current = part->next;
    return;
  }
  ConversionStatus status{0, -1, -1};
  const int answer =
      reinterpret_cast<ConversionRoutine>(part->routine)(data, length, target, part->keyLength,
                                                         &status);
  if (answer == 42) {
    *current = part->next;
  } else if (answer == 74 && part->dataType == 22) {
    value->status = 0;
    *current = part->next;
  } else {
    value->status = 2;
    *current = nullptr;
  }
}

int32_t vhakylen(KeyNode* variableParts, const ComparedRecord* record,
                 unsigned char* keyBuffer, int32_t fixedLength, int32_t alignment,
                 unsigned char /*fillByte*/) {
  int32_t offset = 0;
  for (KeyNode* part = variableParts; part != nullptr; part = part->next) {
    const unsigned char* data = nullptr;
    int32_t length = 0;
    int32_t nullState = 0;
    vhrvfld(part->valueDescriptor, record, &data, &length, &nullState);
    part->variableValue = data;
    part->variableLength = length;
    int32_t slot[2] = {offset, length};
    int32_t keyBytes = 0;
    switch (part->kind) {
      case kKeyPartVariable:
        keyBytes = length + 1;
        break;
      case kKeyPartVariableNumberText: {
        if (part->dataType != 16) vhinterr("VHAKYLEN", 2);
        int32_t scale = 0;
        int32_t textLength = 0;
        vh_parse_number_text(reinterpret_cast<const char*>(data), length, part->padBuffer, &scale,
                             vhlocale_conventions(), &textLength, 1, 0);
        part->variableValue = part->padBuffer;
        keyBytes = slot[1] = textLength;
        break;
      }
      case kKeyPartVariableCollated: {
        const auto* collation = static_cast<const ContextCollation*>(part->routine);
        const int32_t width = collation->width > 0 ? collation->width : 1;
        int32_t n = 0;
        if (collation->weights != nullptr && collation->localeFlag != 0) {
          // The locale's order changed by the task: ignored characters dropped, the rest
          // weighed one for one; the locale collates what is left.
          const CollationTable* t = collation->weights;
          for (int32_t k = 0; k < length && n + 1 < part->keyLength; ++k)
            if (t->lengths == nullptr || t->lengths[data[k]] != 0)
              part->padBuffer[n++] = t->weights[data[k]];
        } else {
          for (int32_t k = 0; k < length && n + width < part->keyLength; ++k)
            for (int32_t w = 0; w < width; ++w)
              part->padBuffer[n++] = collation->table[data[k] * width + w];
        }
        part->variableValue = part->padBuffer;
        slot[1] = n;
        keyBytes = n + 1;
        break;
      }
      case kKeyPartReferencedWithLength:
        slot[0] = static_cast<int32_t>(data - record->data);
        break;
      default:
        vhinterr("VHAKYLEN", 1);
    }
    std::memcpy(keyBuffer + part->position, slot, sizeof slot);
    offset += keyBytes;
  }
  int32_t total = offset;
  if (alignment > 1) total = (total + alignment - 1) / alignment * alignment;
  std::memcpy(keyBuffer + fixedLength - 4, &total, sizeof total);
  return total;
}

void vh_mark_short_key_parts(KeyNode* list, const ProcessingContext* compared,
                                FieldProcessingInfo* const* infos, int16_t* compareCodes) {
  // Lengths above 65535 count as 65535; the guard is reckoned in single precision.
  const int32_t minimum = compared->minimumRecordLength < 65535 ? compared->minimumRecordLength
                                                                : 65535;
  const int32_t maximum = compared->maximumRecordLength < 65535 ? compared->maximumRecordLength
                                                                : 65535;
  if (minimum >= maximum) return;
  const float spread = static_cast<float>(maximum - minimum);
  int32_t guard = minimum + static_cast<int32_t>(spread * 983.0f / (spread + 983.0f));
  if (guard < 1) guard = 1;
  if (guard >= maximum) return;
  int32_t i = 0;
  for (KeyNode* part = list; part != nullptr; part = part->next, ++i) {
    const FieldProcessingInfo* info = infos[i];
    if (info == nullptr || part->kind != kKeyPartInRecord || info->dataType != kTypeCharacter ||
        info->mayBeShort == 0 || part->padAllowed == 0 || compareCodes[i] == 18)
      continue;
    if (part->position + part->keyLength > minimum) {
      part->kind = kKeyPartInRecordMayBeCut;
      compareCodes[i] = 17;
    }
  }
}

void vhky1in(KeyNode* part, const FieldProcessingInfo* info,
             const FieldProcessingInfo* comparedInfo, const KeyPartFlags* flags) {
  if ((part->dataType == kTypeFloat && info->length < 4) ||
      (part->dataType == kTypeDouble && info->length <= 7)) {
    // Short floating point is widened to 4 or 8 bytes through a conversion descriptor.
    vh_raise_not_built("not built: floating-point keys shorter than 4 or 8 bytes");
  }
  bool fromCompared = false;
  if (flags->convertible != 0 && flags->recordsInEntry != 0) {
    const ProcessingDescriptor* d = comparedInfo->valueDescriptor;
    if (!plainField(d)) {
      if (flags->fieldLists != 0) vhinterr("vhky1in", 1);
      // Without a fixed position on the compared side the part becomes a referenced part,
      // whose entry layout is not built yet.
      vh_raise_not_built("not built: keys without a fixed place on the compared side");
    }
    part->kind = kKeyPartInRecord;
    part->position = offsetOf(d);
    part->recordBitOffset = bitOffsetOf(d);
    fromCompared = true;
  } else {
    part->kind = kKeyPartThroughDescriptor;
    if (!plainField(info->valueDescriptor)) {
      part->valueDescriptor = info->valueDescriptor;
    } else {
      part->position = part->fieldPosition;
      part->recordBitOffset = bitOffsetOf(info->valueDescriptor);
    }
  }
  if (part->dataType == kTypeBits) {
    part->keyBitOffset = fromCompared && part->recordBitOffset > 0 ? part->recordBitOffset : 1;
    part->keyLength = part->slotLength = (part->dataLength + part->keyBitOffset + 6) / 8;
  }
}

namespace {

// Whether the task's records are of two- or four-byte characters (every input a file of one
// UTF-16 or UTF-32 encoding).
bool wideRecords() {
  const TaskDefinition* task = vhtask_current();
  uint8_t blank[4];
  return task != nullptr && vhinf_wide_records(&task->inputList, blank) > 1;
}

// Whether the task's records are of one EBCDIC code page (their text read as the characters its
// bytes stand for).
bool codePageRecords() {
  return isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii));
}

// Whether the value is read from the record at a fixed place, not computed by the task (a
// delimited one is found as the characters it holds, vh_setup_delimited_key_part).
bool foundInRecords(const FieldProcessingInfo* info) {
  return plainField(info->valueDescriptor);
}

// Whether a character key is a derived field of a length of its own holding text the engine
// wrote in the task's characters (vhflini_written_text_encoding), weighed by a sequence's table
// alone (one weight a byte, no transform, locale or caller's routine).
bool heldInTaskText(const FieldProcessingInfo* info) {
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  const FieldDefinition* field = info->field;
  return field != nullptr && field->kind == 3 && info->fixedLength != 0 &&
         info->varyingLength == 0 && collation != nullptr && collation->table != nullptr &&
         collation->weights == nullptr && collation->localeFlag == 0 &&
         collation->callerRoutine == nullptr && (collation->width == 0 || collation->width == 1) &&
         vhflini_written_text_encoding(field, info) >= 0;
}

}  // namespace

bool vh_wide_key_ignores_sequence(const FieldProcessingInfo* info) {
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  return info->dataType == kTypeCharacter &&
         vh_holds_records_text(vhtask_current(), info->encoding) && collation != nullptr &&
         collation->localeFlag == 0 &&
         (collation->weights != nullptr ||
          (collation->table != nullptr && !plainField(info->valueDescriptor)));
}

KeyNode* vhkydsc(FieldProcessingInfo* info, ProcessingContext* input,
                           ProcessingContext* compared, const KeyPartFlags* flags,
                           int16_t* compareCode, int* variable) {
  *variable = 0;
  // A value each record's source holds in a form of its own (a header's delimited field beside
  // an XML document's text at a fixed place) keeps its encoding: it is copied for each record
  // into the key area in that encoding, filled with the encoding's blank, so that a value and
  // the same value filled with blanks compare equal whichever source holds it.
  const bool bySource =
      info->valueDescriptor != nullptr && info->valueDescriptor->kind == kDescBySource;
  if (info->dataType == kTypeCharacter && info->encoding != nullptr && !bySource &&
      vh_holds_records_text(vhtask_current(), info->encoding)) {
    // Text of the records' own encoding (its file's, which a field naming none is given) is
    // keyed as the records' text: by their characters where they are two or four bytes wide, by
    // the code page's where they are EBCDIC.
    auto* records = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
    *records = *info;
    records->encoding = nullptr;
    info = records;
  }
  KeyNode* part = vh_new_key_part();
  part->dataType = info->dataType;
  part->encoding = info->encoding;
  const auto length = static_cast<int32_t>(info->length);
  part->dataLength = part->keyLength = part->sourceLength = length;
  part->slotLength = (length + 1) & ~1;
  if (plainField(info->valueDescriptor)) part->fieldPosition = offsetOf(info->valueDescriptor);
  const FieldProcessingInfo* comparedInfo = comparedInfoOf(info, input, compared);
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  // A datetime is read by its field's mask; a key by a period compares the parts the period
  // keeps.
  const DateMaskElement* dateMask = info->dataType == kTypeDatetime ? dateMaskOf(info) : nullptr;
  void* dateReader =
      dateMask != nullptr ? vh_datetime_key_parameter(dateMask, flags->datePart) : nullptr;
  // A datetime at a fixed place of records of two- or four-byte characters is their text: its
  // mask reads its characters, not its bytes.
  if (dateReader != nullptr && foundInRecords(info)) {
    uint8_t blank[4];
    const TaskDefinition* task = vhtask_current();
    const int32_t width = task != nullptr ? vhinf_wide_records(&task->inputList, blank) : 0;
    if (width > 1) vh_datetime_key_reads_wide(dateReader, width, blank);
  }
  // (A join key weighed as its partner at a fixed place is, kKeyWeighedWide, keeps the table.)
  const bool wideWeighed = flags->wideWeighed != 0 && vh_wide_key_ignores_sequence(info) &&
                           wideRecords() && vhctx()->conversionSettings == nullptr;
  // A text the task computes of a length of its own in its own characters (a derived field over
  // such records) holds one-byte characters: a sort other than a join side's weighs it by the
  // sequence's table as it weighs such a text of one-byte records. (A join pairs such a key as
  // its sides' sorts order it, vhjpath.cpp's heldInTaskCharacters.)
  const bool heldWeighed = flags->joinSide == 0 && !wideWeighed &&
                           vh_wide_key_ignores_sequence(info) && wideRecords() &&
                           vhctx()->conversionSettings == nullptr && heldInTaskText(info);
  if (vh_wide_key_ignores_sequence(info) && wideRecords() && !wideWeighed && !heldWeighed) {
    // Characters of two or four bytes are in an encoding that is not ASCII's: without
    // conversion settings a sequence does not apply to them, and the key compares as it would
    // without one; a join's side sorts so too, as the join pairs such keys (its set-up asks
    // vh_wide_key_ignores_sequence alike).
    // Conversion settings are installed by no task text or call sequence (only the units that
    // test their effects set them): such a key is never read under them.
    if (vhctx()->conversionSettings != nullptr) vhinterr("VHKYINF", 1);
    // (Text running to the record's end compares so too, the bytes a shorter record lacks
    // standing as the records' blank: engine/sort/vhgreci.cpp.)
    auto* plain = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
    *plain = *info;
    plain->collation = nullptr;
    info = plain;
    collation = nullptr;
  }
  // A delimited character field is found and compared in each record where it lies. (A join
  // pairs unsigned display decimals by value, not by the bytes such a sort compares: a join
  // side's sort does not take them so.)
  const bool pairedDigits = info->dataType == kTypeUnsignedDecimal && flags->joinSide != 0;
  if (!pairedDigits &&
      vh_setup_delimited_key_part(info, compared != nullptr ? compared : input, part,
                                  compareCode, dateReader, flags->atOwnLength != 0,
                                  flags->filledLength, flags->spanJoiner,
                                  flags->spanJoinerLength, flags->aggregationDimension != 0,
                                  wideWeighed))
    return part;
  // A text the task holds in its own characters (a derived field over such records, a key read
  // converted into them beside one) is weighed by the table as it stands, as the join pairs it.
  // A delimited key weighed so is weighed where it is found or as its span is built
  // (vh_setup_delimited_key_part), within one field or over several, read with enclosing
  // characters or without, null when blank, of one input or of any number read apart (a located
  // value marks its pair by its closing character). The join weighs a key so only when it is
  // character data of a delimited field of one encoding in every input, without a value routine
  // or a null test but when blank (engine/tasks/vhjpath.cpp, weighByPartnersTable), all of which
  // that set-up takes: no task reaches here with such a key.
  const ProcessingDescriptor* found = info->valueDescriptor;
  if (wideWeighed && found != nullptr &&
      (found->kind == kDescDelimited || found->kind == kDescEnclosed))
    vhinterr("VHKYINF", 2);

  switch (info->dataType) {
    case kTypeCharacter:
    case kTypeUnsignedDecimal:
    case kTypeNull: {
      const int32_t charset = info->encoding != nullptr ? info->encoding->code : 16;
      part->padAllowed = flags->characterPad;
      const int32_t locale = collation != nullptr && collation->localeFlag != 0 ? 1 : 0;
      if (collation != nullptr && collation->callerRoutine != nullptr) {
        // The caller's own compare routine: over the value where it lies, else over its copy.
        // A join side's sort compares it where it lies too: the join pairs such keys by the
        // routine over the values in the records (engine/tasks/vhjpath.cpp). A join key shorter
        // than its partner is handed to the routine filled with the key fill byte to the
        // partner's length, as the join pairs it (a delimited one is so compared where it is
        // found, vh_setup_delimited_key_part).
        if (convertedForCaller(info)) {
          // A text read in another encoding (a join key read in the task's characters beside a
          // derived field held in them): converted for each record into a copy of the longest
          // text the conversion gives, or of its partner's length when that is longer, filled
          // with the key fill byte, where the routine reads it as the join pairs it.
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->dataLength = std::max(static_cast<int32_t>(info->valueDescriptor->length),
                                      flags->filledLength);
          *variable = 1;
        } else if (flags->filledLength > length &&
                   computedFilledInKeyArea(info, flags->filledLength)) {
          // A value the task computes: copied into the key area filled with the key fill byte
          // to the partner's length (the part's), where the routine reads it.
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->dataLength = flags->filledLength;
          *variable = 1;
        } else if (flags->filledLength > 0 && computedWithoutALength(info)) {
          // A text the task computes without a length: kept whole in the record's variable
          // section and handed to the routine filled with the key fill byte to the length the
          // join gives its pair (a longer value whole), as the join pairs it.
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->filledLength = flags->filledLength;
          part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
          *variable = 1;
        } else if (convertedBeyondKeyArea(info)) {
          // Such a text whose conversion may give more than a copy in the key area takes: kept
          // whole in the record's variable section and handed to the routine filled with the
          // key fill byte to the longest text the conversion gives, or to its partner's length
          // when that is longer, as the join pairs it (a longer value whole).
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->filledLength = std::max(static_cast<int32_t>(info->valueDescriptor->length),
                                        flags->filledLength);
          part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
          *variable = 1;
        } else if (flags->filledLength > length && computedOfALength(info)) {
          // Such a value whose partner is longer than a copy in the key area takes: copied into
          // the key area at its own length (longer than a key area's copy, kept whole in the
          // record's variable section), handed to the routine filled with the key fill byte to
          // the partner's length (vh_compare_caller_sequence_padded).
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->filledLength = flags->filledLength;
          part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
          *variable = 1;
        } else if (flags->filledLength > length && !comparedByValueWhereItLies(info, flags)) {
          // Such a value not compared where it lies (a text at a fixed place running to its
          // record's end, of records shorter than its partner's length): kept in the record's
          // variable section as its record holds it and handed to the routine filled with the
          // key fill byte to the partner's length (vh_compare_caller_sequence_padded), as the
          // join pairs it.
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          part->filledLength = flags->filledLength;
          part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
          *variable = 1;
        } else if (flags->filledLength > length) {
          part->filledLength = flags->filledLength;
          part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
          *compareCode = 18;
          vhky1in(part, info, comparedInfo, flags);
        } else if (comparedByValueWhereItLies(info, flags)) {
          *compareCode = 18;
          vhky1in(part, info, comparedInfo, flags);
        } else {
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     collation->callerRoutine, nullptr, compareCode, flags->pad);
          *variable = 1;
        }
        break;
      }
      if (charset >= 13 && charset <= 15) {
        // Unicode text: neither the locale nor a task sequence applies. Its compare routine
        // (vh_unicode_compare_routine) runs where the value lies, else over its copy; forms whose
        // code-point order is their byte order compare as bytes.
        void* routine = nullptr;
        void* parameter = nullptr;
        const bool byRoutine = vh_unicode_compare_routine(info->encoding, &routine, &parameter) != 0;
        const bool fixed = info->fixedLength != 0 && info->varyingLength == 0;
        if (byRoutine && comparedInRecordByRoutine(info, flags)) {
          *compareCode = 18;
          vhky1in(part, info, comparedInfo, flags);
        } else if (byRoutine || !fixed) {
          vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                     byRoutine ? routine : nullptr, nullptr, compareCode,
                                     flags->pad);
          *variable = 1;
        } else {
          *compareCode = vhiktyp(info->dataType, length);
          vhky1in(part, info, comparedInfo, flags);
        }
        break;
      }
      if (locale != 0 && comparedInRecordByRoutine(info, flags)) {
        // Collated under LC_COLLATE where it lies (vh_locale_compare_lengths).
        *compareCode = 18;
        vhky1in(part, info, comparedInfo, flags);
        break;
      }
      // A join key shorter than its partner, weighed by a sequence's transform (which may
      // ignore characters, expand them or weigh at several levels), is compared as the join
      // pairs it: filled with blanks to the partner's length before it is weighed. Filled it may
      // weigh in another order than alone ("a-" before "a\t" alone, after it filled to three
      // bytes when '-' is ignored).
      const bool transformed = collation != nullptr && collation->weights != nullptr &&
                               collation->localeFlag == 0 && collation->callerRoutine == nullptr;
      if (flags->filledLength > length && transformed && locale == 0 &&
          (computedFilledInKeyArea(info, flags->filledLength) ||
           (info->valueDescriptor != nullptr &&
            info->valueDescriptor->kind == kDescTextRoutine && info->fixedLength != 0 &&
            flags->filledLength <= kLongestFilledComputedText))) {
        // A value the task computes (a derived field of a length, or a text read in its
        // partner's encoding, converted for each record): evaluated for each record into a copy
        // of the partner's length, filled with the key fill byte, and weighed there through the
        // transform (the key area's copy of a text found in each record).
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                   reinterpret_cast<const void*>(&vh_compare_weight_strings),
                                   nullptr, compareCode, flags->pad);
        part->dataLength = flags->filledLength;
        *variable = 1;
        break;
      }
      const bool converted = info->valueDescriptor != nullptr &&
                             info->valueDescriptor->kind == kDescTextRoutine &&
                             info->fixedLength != 0 && info->valueDescriptor->length > 0 &&
                             info->valueDescriptor->length <= kLongestFilledComputedText;
      if (flags->filledLength > length && transformed && locale == 0 &&
          (computedOfALength(info) || converted)) {
        // Such a value whose partner is longer than a copy in the key area takes: evaluated for
        // each record into a copy of its own length (a converted text's longest; longer than a
        // key area's copy, its weights kept whole in the record's variable section), weighed
        // through the transform filled with the key fill byte to the partner's length
        // (vh_compare_weight_strings_padded).
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                   reinterpret_cast<const void*>(&vh_compare_weight_strings),
                                   nullptr, compareCode, flags->pad);
        if (converted) part->dataLength = static_cast<int32_t>(info->valueDescriptor->length);
        part->filledLength = flags->filledLength;
        part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
        *variable = 1;
        break;
      }
      if (flags->filledLength > length && transformed && locale == 0 &&
          convertedBeyondKeyArea(info) &&
          ((info->fixedLength != 0 && info->varyingLength == 0) || convertedUnfixed(info))) {
        // A text read in another encoding whose conversion may give more than a copy in the key
        // area takes (a key of an EBCDIC code page read in its partner's encoding, a delimited
        // field read in the task's characters beside a derived field held in them), shorter than
        // its partner: the weight strings of its converted value filled with the key fill byte
        // to the partner's length (a longer value whole) kept whole in the record's variable
        // section, as the join weighs it.
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0,
                                   reinterpret_cast<const void*>(&vh_compare_weight_strings),
                                   nullptr, compareCode, flags->pad);
        part->filledLength = flags->filledLength;
        part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
        *variable = 1;
        break;
      }
      if (flags->filledLength > length && locale != 0) {
        // A join key of two- or four-byte characters, or of the records' EBCDIC code page, at a
        // fixed place weighed by the locale through the task's changes to its order, shorter
        // than its partner: weighed filled with the encoding's blanks to the partner's length,
        // as the join pairs it (the key area's copy of its weights, engine/sort/vhgreci.cpp). So
        // is a delimited one of a given length found otherwise than where it lies (a piece of a
        // field read with enclosing characters): evaluated for each record into that copy; and
        // a delimited field running to its end read in the task's characters beside a derived
        // field held in them (convertedUnfixed), its converted value weighed so filled.
        const ProcessingDescriptor* found = info->valueDescriptor;
        const bool delimited = found != nullptr && (found->kind == kDescDelimited ||
                                                    found->kind == kDescEnclosed);
        if (!convertedUnfixed(info) &&
            (collation->weights == nullptr || (!wideRecords() && !codePageRecords()) ||
             info->fixedLength == 0 || (!plainField(found) && !delimited) ||
             (info->varyingLength != 0 && !delimited)))
          vh_raise_not_built(
              "not built: join keys shorter than their partner collated by the locale, other "
              "than text of two or four bytes a character at a fixed place weighed through the "
              "task's changes to the locale's order or a delimited field read in the task's "
              "characters");
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, locale,
                                   nullptr, collation, compareCode, flags->pad);
        part->filledLength = flags->filledLength;
        *variable = 1;
        break;
      }
      if (flags->filledLength > length) {
        if (!transformed || info->fixedLength == 0 || info->varyingLength != 0 ||
            flags->convertible == 0 || flags->fieldLists != 0 || flags->recordsInEntry == 0)
          vh_raise_not_built(
              "not built: join keys shorter than their partner weighed by a sequence, other than "
              "text at a fixed place compared where it lies or a delimited field read in the "
              "task's characters");
        part->filledLength = flags->filledLength;
        part->filledWith = (compared != nullptr ? compared : input)->keyFillByte;
        *compareCode = 18;
        vhky1in(part, info, comparedInfo, flags);
        break;
      }
      if (locale != 0 || info->fixedLength == 0 || info->varyingLength != 0) {
        // Compared by locale or of varying length: the value goes to the variable section. A
        // value of weights of their own length is compared there by its weight strings.
        const bool weighed = locale == 0 && collation != nullptr && collation->weights != nullptr;
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, locale,
                                   weighed ? reinterpret_cast<const void*>(&vh_compare_weight_strings)
                                           : nullptr,
                                   weighed ? nullptr : collation, compareCode, flags->pad);
        *variable = 1;
        break;
      }
      if (collation != nullptr && (collation->table != nullptr || collation->weights != nullptr)) {
        if (flags->convertible == 0 || flags->fieldLists != 0 || flags->recordsInEntry == 0) {
          part->kind = kKeyPartCollated;
          part->routine = const_cast<ContextCollation*>(collation);
          // Read from the field where it lies; a value built otherwise has no place.
          part->position = plainField(info->valueDescriptor) ? part->fieldPosition : -1;
          // A value the task computes is evaluated for each record through its descriptor.
          if (part->position < 0) part->valueDescriptor = info->valueDescriptor;
          part->keyLength = part->slotLength = collation->width * length;
          if (part->padAllowed != 0) {
            part->padBuffer = static_cast<unsigned char*>(vhgtmef(length > 0 ? length : 1));
          }
          *compareCode = 0;
        } else {
          *compareCode = 18;
          vhky1in(part, info, comparedInfo, flags);
        }
      } else {
        *compareCode = vhiktyp(info->dataType, length);
        vhky1in(part, info, comparedInfo, flags);
      }
      break;
    }
    case kTypePacked:
    case kTypeSigned:
    case kTypeUnsigned:
    case kTypeFloat:
    case kTypeDouble:
    case kTypeBits:
      if ((info->dataType == kTypeSigned || info->dataType == kTypeUnsigned) &&
          info->encoding != nullptr && info->encoding->code == kBigEndian &&
          (comparedByValueWhereItLies(info, flags) || copiedForItsRoutine(info) ||
           computedIntoTheKey(info))) {
        // A big-endian integer is compared by value where it lies (a join reads its partner's
        // values in the machine's byte order and compares them by value too), or over its copy
        // in the key (a key sharing bytes with a summarised field, a value the task computes).
        part->padAllowed = flags->pad;
        *compareCode = 18;
        vhky1in(part, info, comparedInfo, flags);
        break;
      }
      // A binary number with a format of its own (another byte order, hexadecimal floating
      // point) that must be copied into the key is normalised by a conversion not built yet:
      // comparing it as a native number would give a wrong order.
      if (info->encoding != nullptr && info->dataType >= kTypeSigned &&
          info->dataType <= kTypeDouble)
        vh_raise_not_built("not built: binary number keys with a format of their own");
      part->padAllowed = flags->pad;
      if ((info->dataType == kTypeSigned || info->dataType == kTypeUnsigned) &&
          !sortCoreIntegerLength(length)) {
        // A native integer of another length (3 bytes, say) has no compare code of its own: it
        // is compared by value by its routine, where it lies or over its copy in the key.
        if (!comparedByValueWhereItLies(info, flags) && !copiedForItsRoutine(info) &&
            !computedIntoTheKey(info))
          vh_raise_not_built("not built: binary integer keys of this length");
        *compareCode = 18;
        vhky1in(part, info, comparedInfo, flags);
        break;
      }
      *compareCode = vhiktyp(info->dataType, length);
      vhky1in(part, info, comparedInfo, flags);
      if (info->dataType == kTypeBits) placedApartBits(input, info, part);
      break;
    case kTypeLeadingSeparate:
    case kTypeLeadingEmbedded:
    case kTypeTrailingSeparate:
    case kTypeTrailingEmbedded:
    case kTypeTrailingZoned:
    case kTypeLeadingZoned:
      // A display decimal with a sign is compared by value where it lies (the sign, then the
      // digits), or over its copy in the key (a value the task computes at a fixed length is
      // written there as it is computed). One of varying length is normalised by a conversion
      // not built yet.
      if (length > kLongestSignDecimal)
        vh_raise_not_built("not built: display decimal keys longer than 31 digits");
      if (!comparedByValueWhereItLies(info, flags) && !copiedForItsRoutine(info) &&
          !computedIntoTheKey(info))
        vh_raise_not_built("not built: display decimal keys without a fixed place copied into the key");
      part->padAllowed = flags->pad;
      *compareCode = 18;
      vhky1in(part, info, comparedInfo, flags);
      break;
    case kTypeEditedNumeric:
      part->padAllowed = flags->pad;
      if (comparedByValueWhereItLies(info, flags)) {
        // Compared by value where it lies, read with the invocation's digit table (a join
        // pairs such keys by the same reading).
        *compareCode = 18;
        vhky1in(part, info, comparedInfo, flags);
      } else {
        vh_setup_variable_key_part(info, compared != nullptr ? compared : input, part, 0, nullptr,
                                   collation, compareCode, flags->pad);
        *variable = 1;
      }
      break;
    case kTypeDatetime: {
      // A datetime is compared by its date and time where it lies, read by the field's mask;
      // a key by a period compares the parts the period keeps, so that all values of one period
      // are equal. A datetime the task computes at a fixed length (a date component) is written
      // into the key and compared there by the same reading. One of varying length that must be
      // copied into the key is normalised by a conversion not built yet.
      if (dateReader == nullptr ||
          (!comparedByValueWhereItLies(info, flags) && !copiedForItsRoutine(info) &&
           !computedIntoTheKey(info) && !rewrittenDateIntoTheKey(info))) {
        // A computed date of varying length, or without a mask of its own, is normalised into
        // the key (one record side only: a compared side would need the same form).
        FieldProcessingInfo* normal =
            compared == nullptr || compared == input ? normalisedDate(info) : nullptr;
        if (normal == nullptr)
          vh_raise_not_built("not built: datetime keys without a fixed place copied into the key");
        info = normal;
        comparedInfo = normal;
        dateReader = vh_datetime_key_parameter(vh_datetime_format_elements(normal->encoding),
                                               flags->datePart);
        part->encoding = normal->encoding;
        part->dataLength = part->keyLength = part->sourceLength =
            static_cast<int32_t>(normal->length);
        part->slotLength = (part->keyLength + 1) & ~1;
      }
      part->padAllowed = flags->pad;
      part->routine = dateReader;
      *compareCode = 18;
      if (rewrittenDateIntoTheKey(info) && !computedIntoTheKey(info)) {
        // Its copy takes the longest text the mask writes.
        const auto longest =
            static_cast<int32_t>(info->valueDescriptor->slot[kDateSlotBufferLength].word);
        if (longest > part->keyLength) {
          part->dataLength = part->keyLength = part->sourceLength = longest;
          part->slotLength = (longest + 1) & ~1;
        }
      }
      vhky1in(part, info, comparedInfo, flags);
      break;
    }
    case kTypeScientific:
      // Compared by value where it lies, or over its copy in the key (a value the task computes
      // at a fixed length is written there as it is computed). One of varying length is
      // normalised by a conversion not built yet.
      if (!comparedByValueWhereItLies(info, flags) && !copiedForItsRoutine(info) &&
          !computedIntoTheKey(info))
        vh_raise_not_built(
            "not built: scientific notation keys without a fixed place copied into the key");
      part->padAllowed = flags->pad;
      *compareCode = 18;
      vhky1in(part, info, comparedInfo, flags);
      break;
    default:
      // The other decimal forms are normalised into the key by conversions not built yet.
      vh_raise_not_built("not built: keys over scientific notation and other decimal forms");
  }

  // Null indication: an indicator byte at a known place of the record is compared where it lies;
  // any other null test keeps the null state per record in the key.
  const ProcessingDescriptor* d = info->valueDescriptor;
  const auto* nulls = d != nullptr ? static_cast<const NullIndicationSpec*>(d->nullIndication)
                                   : nullptr;
  if (nulls != nullptr && nulls->kind != 0) {
    int32_t position = -1;
    if (nullindication_get_position(nulls, &position) && position >= 0) {
      part->nullKind = 1;
      part->nullSlot = position;
    } else {
      part->nullKind = 2;
    }
    std::memcpy(part->nullIndication, nulls, sizeof(NullIndicationSpec) < 16 ? sizeof(NullIndicationSpec) : 16);
  } else if (part->kind == kKeyPartThroughDescriptor && d != nullptr && !plainField(d) &&
             mayBeNull(d)) {
    // A value the task computes from a value that may be null (a conversion of a nullable
    // field) has no null test of its own: the state its evaluation gives each record is kept
    // with its copy in the key (its null indication stays clear). A join side's sort keeps it
    // too, as the join finds such a value absent.
    part->nullKind = 2;
  } else if ((part->kind == kKeyPartVariable || part->kind == kKeyPartVariableCollated) &&
             d != nullptr && !plainField(d) && d->kind != kDescDelimited &&
             d->kind != kDescEnclosed && part->dataType == kTypeCharacter &&
             part->dataLength <= 0 && mayBeNull(d, true)) {
    // So has a text the task computes without a length from a value that may be null (a
    // function of a delimited field null when blank): its state is kept with the value in the
    // record's variable section. A join side's sort keeps it too: the join finds such a value
    // absent, which pairs only with another absent value and orders before every present one,
    // as the kept state does (a null is not the empty text).
    part->nullKind = 2;
  } else if (joinSideKeepsComputedNull(part, d, flags)) {
    part->nullKind = 2;
  }
  const bool kept = (part->kind == kKeyPartVariable || part->kind == kKeyPartVariableCollated) &&
                    part->dataType == kTypeCharacter && part->dataLength <= 0;
  if (flags->comparedFilled != 0 && kept) {
    part->comparedFilled = 1;
    if (flags->filledCharacterWidth >= 1 && flags->filledCharacterWidth <= 4) {
      std::memcpy(part->comparedFill, flags->filledCharacter,
                  static_cast<size_t>(flags->filledCharacterWidth));
      part->comparedFillWidth = flags->filledCharacterWidth;
    }
  }
  if (part->comparedFilled == 0 && part->filledLength > 0 && flags->filledCharacterWidth > 1 &&
      flags->filledCharacterWidth <= 4) {
    // A text filled to its partner's length for a caller's routine, of two- or four-byte
    // characters: filled with their blank.
    std::memcpy(part->comparedFill, flags->filledCharacter,
                static_cast<size_t>(flags->filledCharacterWidth));
    part->comparedFillWidth = flags->filledCharacterWidth;
  }
  if (flags->keptFilledLength > 0 && kept) part->keptFilledLength = flags->keptFilledLength;
  if (flags->keptFilledLength > 0 && recordEndWeighedFilled(part, d))
    part->filledLength = flags->keptFilledLength;
  if (kept) part->localeCharacters = flags->localeCharacters;
  // (So is a join key the task computes of a length in the records' own text, its copy read as
  // those characters: vhikdsc's wideRecordText.)
  if (!kept && flags->joinSide != 0 && part->dataType == kTypeCharacter && part->dataLength > 0 &&
      part->encoding == nullptr && d != nullptr && d->kind == kDescArithmetic)
    part->localeCharacters = flags->localeCharacters;
  if (kept && part->localeCharacters == nullptr && flags->joinSide == 0)
    part->localeCharacters = computedRecordText(part, d);
  return part;
}

KeyNode* vhgkyin(TaskDefinition* task, KeyDefinition* first, ProcessingContext* input,
                           ProcessingContext* compared, const KeyInfoOptions* options,
                           KeyInfoResult* result) {
  int32_t keyCount = 0;
  for (KeyDefinition* key = first; key != nullptr; key = key->next) ++keyCount;
  const bool wholeRecord = keyCount == 0;
  if (wholeRecord) keyCount = 1;
  int32_t tieBreaks = 0;
  if (task->stableSetting == 1 && task->taskType != kTaskAggregate)
    tieBreaks = options->severalInputs != 0 ? 2 : 1;
  const int32_t total = keyCount + tieBreaks;
  result->infos = static_cast<FieldProcessingInfo**>(vhgtmef(total * sizeof(void*)));
  result->compareCodes = static_cast<int16_t*>(vhgtmef(total * sizeof(int16_t)));
  result->descending = static_cast<int16_t*>(vhgtmef(total * sizeof(int16_t)));
  std::memset(result->infos, 0, total * sizeof(void*));
  std::memset(result->compareCodes, 0, total * sizeof(int16_t));
  std::memset(result->descending, 0, total * sizeof(int16_t));
  result->localeFlag = 0;

  // The key fields' information on the input side.
  if (wholeRecord) {
    result->infos[0] = wholeRecordInfo(task, input);
  } else {
    int32_t i = 0;
    for (KeyDefinition* key = first; key != nullptr; key = key->next, ++i) {
      auto* field = static_cast<FieldDefinition*>(key->resolvedField != nullptr ? key->resolvedField
                                                                                : key->field);
      if (field == nullptr) vhinterr("vhgkyin", 1);
      result->infos[i] = vhflini(input, field);
      result->descending[i] = key->order == 2 ? 1 : 0;
    }
  }

  const int padFlag =
      task->padKeyGiven == 1 || (task->padByteGiven == 1 && task->keyPadAllowed != 0) ? 1 : 0;
  KeyNode* head = nullptr;
  KeyNode** tail = &head;
  int32_t nullNumber = 0;
  int32_t mergeFlag = result->mergeFlag;
  const KeyDefinition* key = wholeRecord ? nullptr : first;
  for (int32_t i = 0; i < keyCount; ++i, key = key != nullptr ? key->next : nullptr) {
    FieldProcessingInfo* info = result->infos[i];
    if (key != nullptr && (key->keyFlags & kKeyWeighedWide) != 0 &&
        key->weighedTable != nullptr && info->dataType == kTypeCharacter) {
      // Weighed by its join partner's table, which its own text takes none of.
      auto* collation = static_cast<ContextCollation*>(vhgtmef(sizeof(ContextCollation)));
      *collation = ContextCollation{};
      if (info->collation != nullptr)
        *collation = *static_cast<const ContextCollation*>(info->collation);
      collation->next = nullptr;
      collation->tableBased = 1;
      collation->table = key->weighedTable;
      collation->width = 1;
      collation->weights = nullptr;
      collation->localeFlag = 0;
      collation->callerRoutine = nullptr;
      auto* weighed = static_cast<FieldProcessingInfo*>(vhgtmef(sizeof(FieldProcessingInfo)));
      *weighed = *info;
      weighed->collation = collation;
      info = weighed;
    }
    const ProcessingDescriptor* d = info->valueDescriptor;
    const bool addressable = d != nullptr && (d->kind == kDescRecordField || d->kind == kDescDelimited);
    const bool overlapsSummary = vh_field_shares_summed_bytes(task, info->field) != 0;
    KeyPartFlags flags{};
    flags.pad = padFlag;
    flags.recordsInEntry = options->recordsInEntry;
    flags.commonFields = options->commonFields;
    flags.fieldLists = options->groupListCount > 0 ? 1 : 0;
    flags.characterPad = task->characterKeyPad;
    flags.taskType = task->taskType;
    flags.joinSide = task->joinSideTask;
    flags.datePart = key != nullptr ? key->datePart : 0;
    flags.atOwnLength = key != nullptr && (key->keyFlags & kKeyAtOwnLength) != 0 ? 1 : 0;
    flags.filledLength = key != nullptr ? key->filledLength : 0;
    flags.comparedFilled = key != nullptr && (key->keyFlags & kKeyComparedFilled) != 0 ? 1 : 0;
    flags.keptFilledLength = key != nullptr ? key->keptFilledLength : 0;
    flags.filledCharacter = key != nullptr ? key->filledCharacter : nullptr;
    flags.filledCharacterWidth = key != nullptr ? key->filledCharacterWidth : 0;
    flags.spanJoiner = key != nullptr ? key->spanJoiner : nullptr;
    flags.spanJoinerLength = key != nullptr ? key->spanJoinerLength : 0;
    flags.aggregationDimension =
        key != nullptr && (key->keyFlags & kKeyAggregationDimension) != 0 ? 1 : 0;
    flags.wideWeighed = key != nullptr && (key->keyFlags & kKeyWeighedWide) != 0 ? 1 : 0;
    flags.localeCharacters = key != nullptr ? key->localeCharacters : nullptr;
    if (options->commonFields != 0 && options->groupListCount > 0) {
      flags.convertible = !overlapsSummary && input->padByte == input->keyFillByte &&
                          inEveryList(info->field, options);
    } else if (options->commonFields != 0) {
      flags.convertible = addressable;
    } else {
      flags.convertible = addressable && !overlapsSummary;
    }
    const uint32_t type = info->dataType;
    const bool naturalAlignment = (type == 13 || type == 14 || type == 17) && info->length > 1;
    if (naturalAlignment) flags.convertible = 0;
    int16_t code = 0;
    int variable = 0;
    KeyNode* part = vhkydsc(info, input, compared, &flags, &code, &variable);
    if (naturalAlignment) part->slotLength = -1;
    if (overlapsSummary && copiedToRecordEnd(info, part)) part->copiedToRecordEnd = 1;
    // A delimited key over a summed field is compared by the value its record was read with,
    // which the key area keeps: the totals rewrite the field where it lies.
    if (overlapsSummary && part->routineSet == kDelimitedKeyRoutineSet &&
        part->routine != nullptr && delimitedKeyMeetsTotals(task, info->field))
      vh_keep_delimited_key_as_read(part->routine);
    result->compareCodes[i] = code;
    if (part->nullKind == 2) part->nullSlot = nullNumber++;
    if (part->nullKind != 0) mergeFlag = 0;
    *tail = part;
    tail = &part->next;
  }

  // Tie-break parts: the input number before the sequence number.
  int32_t i = keyCount;
  if (tieBreaks > 0 && (task->taskType == kTaskMerge || options->severalInputs != 0)) {
    *tail = tieBreakPart(kKeyPartInputNumber, kTypeUnsigned, 2, 0);
    tail = &(*tail)->next;
    ++i;
  }
  if (tieBreaks > 0 && (task->taskType != kTaskMerge || options->severalInputs != 0)) {
    *tail = options->shortSequence != 0
                ? tieBreakPart(kKeyPartSequenceNumber, kTypeUnsigned, 4, 1)
                : tieBreakPart(kKeyPartSequenceNumber, kTypeDouble, 8, 0);
    tail = &(*tail)->next;
    ++i;
  }
  result->partCount = i;
  result->tieBreakCount = i - keyCount;

  // Runs of adjacent delimited key fields would become one part; the delimited-field descriptor
  // that spans several fields is not built yet.
  if (mergeFlag != 0 && task->delimitedKeyMerge == 1)
    vh_raise_not_built("not built: adjacent delimited key fields merged into one part");
  const bool merged = false;
  if (result->mergeFlag == 0 && compared != nullptr) {
    KeyNode* part = head;
    for (int32_t k = 0; k < keyCount; ++k, part = part->next) {
      FieldProcessingInfo* info = result->infos[k];
      if (info->field == nullptr) vhinterr("vhgkyin", 2);
      part->evaluationDescriptor = comparedInfoOf(info, input, compared)->valueDescriptor;
    }
  }
  result->mergeFlag = merged ? 1 : 0;
  return head;
}
