// The reformat plan of a target's item list; see vhrfmpln.h.
#include "engine/records/vhrfmpln.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhctxfld.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/definitions/vhcktask.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhflinival.h"
#include "engine/definitions/vhsrctyp.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/CurrentRecordScope.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/TableValueField.h"
#include "engine/fields/vherrreport.h"
#include "engine/fields/SubfieldSpecIterator.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/ValueToVHInternalFieldConverter.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhirf.h"
#include "engine/records/vhopf.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/records/vhrfm1in.h"
#include "engine/records/vhrfmclone.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/files/vhXmlOutput.h"
#include "engine/layouts/OutputLayoutBinding.h"
#include "engine/layouts/ReformattedLayout.h"
#include "engine/functions/RepeatedEvaluationMap.h"
#include "engine/functions/VHFunctionNode.h"

namespace {

constexpr int32_t kValueField = 0;
constexpr int32_t kValueConstant = 1;
constexpr int32_t kValueFunctionCall = 9;
constexpr int32_t kOmitGroup = 2;  // a group's action: omit the records of its condition
constexpr int32_t kRecordNumberItem = 5;
constexpr int32_t kJoinTask = 4;  // the task type of a join
constexpr int32_t kConstantValue = 1;     // a value spec holding a constant
constexpr int32_t kBitStringConstant = 2;
constexpr int kMsgRecordNumberInvalid = 967;      // RECNUMIV
constexpr int kMsgReformatSideNotExpected = 863;          // JSIDEIV
constexpr int kMsgNotUnicode = 2425;              // INUNIVAL
constexpr int32_t kUnsignedDecimal = 1;
constexpr int32_t kRecordNumberDigits = 10;
constexpr int32_t kDelimitedPart = 2;
constexpr uintptr_t kLayoutItemDelimited = 1;  // a layout item's kind word: a delimited field
// A listed item's enclosure word: ENCLOSEDBY (2 is NOTENCLOSED, the value as it is); its fourth
// word marks the value wrapped into the enclose function.
constexpr uintptr_t kItemEnclosedBy = 1;
// An item's separator option.
constexpr uintptr_t kItemFieldSeparator = 1;
constexpr uintptr_t kItemNoFieldSeparator = 2;
constexpr uintptr_t kItemValueEnclosed = 1;

// A reformat list is a chain of unnamed items, each with a value; the LAYOUT form hangs a
// ReformatSpec in the same place, whose first word is its layout's name.
bool isItemList(const void* reformat) {
  const auto* first = static_cast<const LayoutItem*>(reformat);
  return first->itemNameLength == 0 && first->itemName == nullptr && first->itemValue != nullptr;
}

// The record number as the output shows it: ten unsigned decimal digits.
FieldDefinition* recordNumberField() {
  FieldDefinition* field = vh_new_record_number_field();
  field->value.dataType = kUnsignedDecimal;
  field->value.length = kRecordNumberDigits;
  field->value.lengthGiven = 1;
  return field;
}

// The zero bits a layout's filler between bit fields stands for (an unnamed value field of a
// constant of zero bits), else 0.
int32_t fillerBitsOf(const FieldDefinition* field) {
  if (field->kind != 3 || field->name.length > 0 || field->value.value == nullptr ||
      field->value.value->valueKind != kConstantValue) {
    return 0;
  }
  const auto* constant = static_cast<const ConditionOperand*>(field->value.value->node);
  if (constant->constantKind != kBitStringConstant) return 0;
  const auto* bits = reinterpret_cast<const char*>(constant->valueWords[0]);
  const auto count = static_cast<int32_t>(constant->valueWords[1]);
  for (int32_t i = 0; i < count; ++i) {
    if (bits[i] != '0') return 0;
  }
  return count * constant->repeatCount;
}

// Makes the item a value evaluated for each record through the field's descriptor.
FieldProcessingInfo* evaluatedItem(ProcessingContext* side, FieldDefinition* field,
                                   ReformatItem* item) {
  int32_t previous = 0;
  FieldProcessingInfo* info = vh_field_descriptor_get_or_add(side, field, &previous);
  item->sourceKind = kStepComputed;
  item->valueNode = info->valueDescriptor;
  item->dataType = static_cast<int32_t>(info->dataType);
  return info;
}

ReformatItem itemOf(ProcessingContext* side, FieldDefinition* field, int32_t* itemKind,
                    const ValueSpec* sideValue = nullptr);

// The item of a join side's field read from joined records (sideValue names it with its side).
// A side's bits and a whole positional array are copied as a plain record's are, from within
// the side's part of each joined record (see sideBytesStep); any other field of the side is a
// value evaluated for each record within that part, missing when the record lacks the side. A
// positional field keeps its length. A side's derived field is computed in its side's context
// from the side's part of each record (the side's fields it names are that side's), of its own
// length or of the length it has.
ReformatItem sideItemOf(ProcessingContext* side, FieldDefinition* field,
                        const ValueSpec* sideValue, int32_t* itemKind) {
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  const bool positional = part != nullptr && part->subKind == 1;
  const bool derived = field->kind == 3;
  if (!derived && (part == nullptr || part->subKind == 0 ||
                   (positional && part->positional.occurrenceCount > 1))) {
    return itemOf(side, field, itemKind);
  }
  // A whole delimited array is written member by member (see writtenByMembers).
  if (part != nullptr && part->subKind == kDelimitedPart && part->delimited.occurrenceCount > 1) {
    reportInternalError("vhrfmpln", 10);
  }
  ReformatItem item{};
  item.sourceCount = 1;
  const FieldProcessingInfo* info =
      create_value_for_operand(side, const_cast<ValueSpec*>(sideValue), nullptr);
  if (info == nullptr || info->valueDescriptor == nullptr) vhinterr("vhrfmpln", 8);
  item.sourceKind = kStepComputed;
  item.valueNode = info->valueDescriptor;
  item.dataType = static_cast<int32_t>(info->dataType);
  if (derived) {
    item.length = static_cast<int32_t>(info->length);
    *itemKind = info->fixedLength == 0 || info->length == 0 ? kItemFreeLength : kItemFixed;
  } else if (positional && part->positional.length > 0) {
    *itemKind = kItemFixed;
    item.length = part->positional.length;
  } else {
    *itemKind = kItemFreeLength;
    item.delimitedSource = part->subKind == kDelimitedPart && info->fieldSpan != 1 ? 1 : 0;
  }
  return item;
}

// The item of a field: a positional or bit field copied from the record as read, or a value
// field (a computed value, the record number) evaluated for each record. With sideValue, the
// field is a join side's read from joined records (sideItemOf).
ReformatItem itemOf(ProcessingContext* side, FieldDefinition* field, int32_t* itemKind,
                    const ValueSpec* sideValue) {
  ReformatItem item{};
  *itemKind = kItemFixed;
  item.sourceCount = 1;
  if (const int32_t zeros = fillerBitsOf(field); zeros > 0) {
    // Written as bits, not as the bytes a value of that many characters would take.
    item.sourceKind = kStepSourceField;
    item.dataType = kItemTypeBits;
    item.bitLength = zeros;
    return item;
  }
  if (sideValue != nullptr) return sideItemOf(side, field, sideValue, itemKind);
  if (field->kind == 3) {
    const FieldProcessingInfo* info = evaluatedItem(side, field, &item);
    item.length = static_cast<int32_t>(info->length);
    // A value whose length is not known before it is evaluated (a function's) takes the
    // length it has.
    if (info->fixedLength == 0 || info->length == 0) *itemKind = kItemFreeLength;
    return item;
  }
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  if (part == nullptr) vh_raise_not_built("not built: aggregates and report fields in a reformat");
  if (part->subKind == kDelimitedPart) {
    // A delimited field is located in each record by its descriptor: a value of its own length.
    // A whole delimited array is written member by member (see writtenByMembers). A name that
    // other sources hold as values of other types (an XML number beside a header's text) is
    // written as each record's own source holds it.
    if (part->delimited.occurrenceCount > 1) reportInternalError("vhrfmpln", 4);
    const FieldProcessingInfo* info = vhflini_written(side, field);
    item.sourceKind = kStepComputed;
    item.valueNode = info->valueDescriptor;
    item.dataType = static_cast<int32_t>(info->dataType);
    item.delimitedSource = info->fieldSpan != 1 ? 1 : 0;
    *itemKind = kItemFreeLength;
    return item;
  }
  // A field a record's counts place (engine/fields/CountedGroups.h) is read where each record's
  // counts put it: a value of the field's length, evaluated (null where the record lacks it).
  // Whole arrays the counts move are written member by member (writtenByMembers) by every list
  // that can hold them (an XML layout holds no arrays, XMLARRNA), and copybook items have a
  // length.
  if (part->subKind == 1 && vh_counted_placed(vhtask_current(), field)) {
    if (part->positional.occurrenceCount > 1 || part->positional.length <= 0) {
      vhinterr("vhrfmpln", 13);
    }
    evaluatedItem(side, field, &item);
    item.length = part->positional.length;
    return item;
  }
  // A field the task's sources place apart (engine/fields/SourceFields.h) is read in each record
  // where the record's own source places it, and a nillable value of an offset table as its
  // bytes (engine/fields/TableValueField.h): a value of the field's length, evaluated; a bit
  // field's bits from the bytes they touch there.
  const TableValuePlace* table = tablevaluefield_place(part);
  const bool apart = vhsourcefields_source_of(field) >= 0 &&
                     vhsourcefields_placed_apart(vhtask_current()) != 0;
  if ((table != nullptr && table->indicator >= 0) || apart) {
    const bool bits = part->subKind == 0 && part->bit.bitCount > 0 &&
                      part->bit.occurrenceCount <= 1;
    if (!bits && (part->subKind != 1 || part->positional.occurrenceCount > 1)) {
      vh_raise_not_built("not built: array fields that sources place apart in a reformat");
    }
    item.sourceKind = kStepComputed;
    item.valueNode = vhflini_placed_bytes(side, field);
    if (bits) {
      item.dataType = kItemTypeBits;
      item.bitOffset = part->bit.bitLocation - 1;
      item.bitLength = part->bit.bitCount;
      return item;
    }
    item.dataType = part->positional.dataType;
    item.length = part->positional.length;
    if (part->positional.length <= 0) *itemKind = kItemFreeLength;
    return item;
  }
  item.sourceKind = kStepSourceField;
  // A whole array is copied as its occurrences lie, one after the other.
  if (part->subKind == 0) {
    if (part->bit.bitCount <= 0) {
      vh_raise_not_built("not built: bit fields without a length in a reformat");
    }
    item.sourcePosition = part->bit.bytePosition - 1;
    item.dataType = kItemTypeBits;
    item.bitOffset = part->bit.bitLocation - 1;
    item.bitLength = part->bit.bitCount * std::max(part->bit.occurrenceCount, 1);
    return item;
  }
  if (part->subKind != 1) reportInternalError("vhrfmpln", 7);
  if (part->positional.length <= 0) {
    // A field without a length runs from its start to the end of each record (nothing when the
    // record ends before it): a value of its own length, located by its descriptor.
    evaluatedItem(side, field, &item);
    *itemKind = kItemFreeLength;
    return item;
  }
  // Occurrences with padding between them are written member by member (see writtenByMembers).
  if (part->positional.occurrenceCount > 1 && part->positional.occurrenceSlack != 0) {
    reportInternalError("vhrfmpln", 5);
  }
  item.sourcePosition = part->positional.startPosition - 1;
  item.length = part->positional.length * std::max(part->positional.occurrenceCount, 1);
  return item;
}

// Whether a field whose bytes hold more than one occurrence of a group that occurs as a
// record's count says (the whole group, or a group holding one) has members: its value lies in
// no one place of the record, each member lies where the record's counts put it.
bool countedApart(const FieldDefinition* field) {
  if (!vh_counted_over_groups(vhtask_current(), field)) return false;
  SubfieldSpecIterator walk(const_cast<FieldDefinition*>(field));
  return walk.next();
}

// Whether a field standing for a whole array is written member by member: a delimited array
// (each occurrence is a field of its own, separated as the target separates its items), a
// positional one with padding after each occurrence (each occurrence's bytes without it, as the
// layout's description gives the array: its element's length, repeated), or a field over groups
// that occur as a record's count says (countedApart) or an array such a group moves (each
// occurrence where the counts put it, the missing ones absent).
bool writtenByMembers(const FieldDefinition* field) {
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  if (part == nullptr) return false;
  if (part->subKind == kDelimitedPart) return part->delimited.occurrenceCount > 1;
  if (part->subKind != 1) return false;
  if (countedApart(field)) return true;
  // An array after such a group: each occurrence where the record's counts put it.
  return part->positional.occurrenceCount > 1 &&
         (part->positional.occurrenceSlack != 0 || vh_counted_placed(vhtask_current(), field));
}

// The members a whole array is written as, in order, each as one value: a positional member as
// its bytes, a delimited member as its field (a repeated group's member as the span of its
// fields, as the group itself would be written). A member over groups that occur as a count
// says (a whole counted group, a group holding one) is written as its own members, down to the
// fields one place of each record holds; one occurrence of such a group walks the sub-fields
// of its array's first, which are moved to the occurrence.
std::vector<FieldDefinition*> membersOf(FieldDefinition* field) {
  std::vector<std::pair<FieldDefinition*, int32_t>> walked;
  SubfieldSpecIterator walk(field);
  while (walk.next()) {
    FieldDefinition* sub = nullptr;
    int32_t level = 0;
    walk.get(&sub, &level);
    walked.emplace_back(sub, level);
  }
  std::vector<FieldDefinition*> members;
  if (walked.empty()) reportInternalError("vhrfmpln", 6);
  const TaskDefinition* task = vhtask_current();
  const bool counted = vh_counted_over_groups(task, field);
  int32_t moved = 0;
  if (counted && field_is_positional(walked.front().first)) {
    moved = field->layout.positionPart->positional.startPosition -
            walked.front().first->layout.positionPart->positional.startPosition;
  }
  int32_t taken = 1;  // the level members are taken at; deeper sub-fields lie in a member taken
  for (size_t i = 0; i < walked.size(); ++i) {
    auto [sub, level] = walked[i];
    if (level > taken) continue;
    taken = level;
    if (moved != 0 && field_is_positional(sub)) {
      sub = field_copy_layout_field(sub);
      field_shift_positional(sub, moved);
    }
    // A member with members of its own over such groups is taken apart.
    const bool apart = counted && i + 1 < walked.size() && walked[i + 1].second > level &&
                       vh_counted_over_groups(task, sub);
    if (apart) {
      ++taken;
    } else {
      members.push_back(sub);
    }
  }
  if (members.empty()) reportInternalError("vhrfmpln", 6);
  return members;
}

// The fields of a delimited array in order, each one field of the records: its occurrences,
// and of a repeated group the fields of each occurrence (the sub-fields that have none).
std::vector<FieldDefinition*> fieldsOfArray(FieldDefinition* field) {
  std::vector<FieldDefinition*> fields;
  SubfieldSpecIterator walk(field);
  FieldDefinition* pending = nullptr;
  int32_t pendingLevel = 0;
  while (walk.next()) {
    FieldDefinition* sub = nullptr;
    int32_t level = 0;
    walk.get(&sub, &level);
    // The field before is one of the array's fields unless this one is a sub-field of it.
    if (pending != nullptr && level <= pendingLevel) fields.push_back(pending);
    pending = sub;
    pendingLevel = level;
  }
  if (pending != nullptr) fields.push_back(pending);
  if (fields.empty()) reportInternalError("vhrfmpln", 11);
  return fields;
}

// The conversion of a target's text into its encoding when the records are read in another:
// what each converting step is set up from, once per target.
struct TargetConversion {
  int32_t source;       // the sources' encoding
  int32_t target;       // the target's settled encoding
  const char* fill;     // the fill character in the target's encoding
  int32_t fillLength;
  // The target keeps its sources' EBCDIC, UTF-16 or UTF-32 encoding: their fields are written as
  // they are, only the values the task makes (its texts, numbers, record numbers) converted.
  bool keepsSources;
};

constexpr int32_t kNoEncoding = 9;

// Data types whose bytes are characters: character data and numbers written as plain text.
bool plainText(int32_t dataType) {
  if (dataType == 0) return true;
  return unicode_is_unicode_data_type(dataType) != 0;
}

// A number whose sign is embedded in its first or last digit holds it as one of the characters
// of its sign form ('{', 'A'-'I', '}', 'J'-'R'; '0'-'9', 'p'-'y'), which a conversion of its
// text keeps. Read in EBCDIC, the digit's zone carries the sign: the zones C and D give those
// characters in most code pages but not in all ('{' and '}' lie elsewhere in some), and the
// zones A, B, E and F give no sign character at all. A converting step of such a number
// re-encodes the digit first (vhrfm1in_zoned_converting_step): as the character of its sign
// form in the record's code page, which the conversion then writes in the target's encoding.
void zonedSigns(ReformatStep* step, int32_t dataType, int32_t encoding) {
  const bool leading = dataType == 3 || dataType == 18;
  const bool secondForm = dataType == 7 || dataType == 18;
  if (!leading && dataType != 5 && dataType != 7) return;
  if (!isEbcdicCodePage(encoding)) return;
  const char* form = secondForm ? "0123456789pqrstuvwxy" : "{ABCDEFGHI}JKLMNOPQR";
  auto* signs = static_cast<unsigned char*>(vhgtmef(20));
  for (int32_t i = 0; i < 20; ++i) {
    int length = 0;
    const auto ascii = static_cast<unsigned char>(form[i]);
    const unsigned char* encoded =
        vhfileencodingspec_convert(&ascii, 1, kEncodingAscii, encoding, &length);
    if (encoded == nullptr || length != 1)
      vh_raise_not_built("not built: numbers whose sign an EBCDIC digit carries written in "
                         "another encoding, in a code page without the sign's characters");
    signs[i] = encoded[0];
  }
  step->zonedSigns = signs;
  step->zonedSignLast = leading ? 0 : 1;
  step->shortBuffer = static_cast<char*>(vhgtmef(step->outputLength > 0 ? step->outputLength : 1));
  step->stepCallback = vhrfm1in_zoned_converting_step;
}

// The encoding a character field of the records names of its own (9 none).
int32_t ownTextEncoding(const FieldDefinition* field) {
  const PositionPart* part = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                   : nullptr;
  if (part != nullptr && part->subKind == 1 && part->positional.dataType == 0)
    return part->positional.encoding;
  if (part != nullptr && part->subKind == kDelimitedPart && part->delimited.dataType == 0)
    return part->delimited.encoding;
  return kNoEncoding;
}

// Whether a character field of the task names an encoding of its own that a target of the
// encoding cannot take as it stands (an EBCDIC code page in records that name none): such a
// field is converted even where the target keeps its sources' encoding.
bool namesOtherText(const TaskDefinition* task, int32_t target) {
  for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    const int32_t own = ownTextEncoding(f);
    if (own >= 0 && own < kEncodingCount && own != kNoEncoding &&
        vhfileencodingspec_are_compatible(own, target) == 0)
      return true;
  }
  return false;
}

// Whether an XML document among the sources from first to last holds its texts in an encoding
// a target of the encoding cannot take as it stands (a UTF-16 document's into a UTF-8 target).
// The texts name no encoding id of their own, only their charset, and the chain's encoding
// leaves XML sources out.
bool documentsHoldOtherText(const InputEntry* first, const InputEntry* last, int32_t target) {
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    const FileSourcePart* file = vhinf_get_file(const_cast<InputEntry*>(e));
    if (file != nullptr && file->xmlSource != nullptr && file->encoding >= 0 &&
        file->encoding < kEncodingCount && file->encoding != kNoEncoding &&
        file->encoding != target && vhfileencodingspec_are_compatible(file->encoding, target) == 0)
      return true;
    if (e == last) break;
  }
  return false;
}

// The conversion of the target's fields, or none when the target keeps the sources' encoding
// (the same, or one the records can be read as), that encoding writes ASCII as it stands and no
// field names another of its own, or is not a file. The sources are the task's inputs, or those
// from first to last (a join side's). A target that names its encoding converts the texts of
// an XML document in another (a target naming none takes their bytes as they stand).
TargetConversion* targetConversion(TaskDefinition* task, OutputEntry* entry, uint8_t fillByte,
                                   const InputEntry* first = nullptr,
                                   const InputEntry* last = nullptr) {
  const TargetFilePart* file = vhopf_get_file(entry);
  // An XML target's document turns the values into its encoding itself.
  if (file == nullptr || vhxmloutput_is_xml_file(file)) return nullptr;
  const int32_t target = file->encoding;
  if (target < 0 || target == kNoEncoding || target >= kEncodingCount) return nullptr;
  int source = kEncodingAscii;
  int specified = 0;
  const InputEntry* head = first != nullptr ? first : task->inputList.head;
  const InputEntry* end = first == nullptr && last == nullptr ? task->inputList.tail : last;
  vhfileencodingspec_get_chain_encoding(head, last, &source, &specified, nullptr);
  if (source == kNoEncoding) source = kEncodingAscii;
  const bool keeps = source == target || vhfileencodingspec_are_compatible(source, target) != 0;
  const bool named = file->encodingFlags[0] != 0;
  if (keeps && !vh_encoding_is_foreign_text(target) && !namesOtherText(task, target) &&
      !(named && documentsHoldOtherText(head, end, target)))
    return nullptr;
  auto* conversion = static_cast<TargetConversion*>(vhgtmef(sizeof(TargetConversion)));
  conversion->source = source;
  conversion->target = target;
  conversion->keepsSources = keeps;
  int length = 0;
  unsigned char* fill = vhfileencodingspec_convert(&fillByte, 1, kEncodingAscii, target, &length);
  conversion->fill = reinterpret_cast<const char*>(fill);
  conversion->fillLength = fill != nullptr ? length : 0;
  return conversion;
}

// The data type of a field's value: a positional field's own, a value field's as evaluated.
int32_t dataTypeOf(const FieldDefinition* field, const ReformatItem& item) {
  if (field->kind == 2 && field->layout.positionPart != nullptr &&
      field->layout.positionPart->subKind == 1) {
    return field->layout.positionPart->positional.dataType;
  }
  return item.dataType;
}

// The encoding a field's bytes are in: its own when it has one (a field at a fixed place, or a
// delimited text), else the one its charset says (an XML document's text, which names no
// encoding id: a target naming none takes its bytes as they stand), else the sources'.
int32_t fieldEncoding(ProcessingContext* side, FieldDefinition* field,
                      const TargetConversion& conversion) {
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  if (part != nullptr && (part->subKind == 1 || part->subKind == kDelimitedPart)) {
    const int32_t own =
        part->subKind == 1 ? part->positional.encoding : ownTextEncoding(field);
    if (own >= 0 && own < kEncodingCount && own != kNoEncoding) return own;
    const auto* charset = static_cast<const FieldEncodingDescriptor*>(
        part->subKind == 1 ? part->positional.formatSettings : part->delimited.formatSettings);
    const int32_t dataType =
        part->subKind == 1 ? part->positional.dataType : part->delimited.dataType;
    if (dataType == 0 && charset != nullptr)
      return CharacterEncodingHelper::getEncodingOfCharset(charset->code,
                                                           charset->characterByteOrder);
  }
  if (field->kind == 3) {
    // A value field's text is in the encoding its value gives it: that of the text it copies
    // or a function answers over it (a field of UTF-16 or of an EBCDIC code page), or of a
    // join of texts; for text the engine converted or wrote out, the task's text in a derived
    // field the task names (vhflini_task_text_encoding), ASCII in one the engine makes.
    int32_t previous = 0;
    const FieldProcessingInfo* info = vh_field_descriptor_get_or_add(side, field, &previous);
    if (info->encoding != nullptr && plainText(static_cast<int32_t>(info->dataType))) {
      const int32_t own =
          getEffectiveFieldEncoding(static_cast<int32_t>(info->dataType), info->encoding);
      if (own != kEncodingAscii && own != kNoEncoding) return own;
    }
    if (const int32_t written = vhflini_written_text_encoding(field, info); written >= 0)
      return written;
  }
  // A value field holds the task's text or values read from the records: text of the sources'
  // encoding when that encoding reads ASCII text as it is (UTF-8, the locale's), else ASCII.
  if (field->kind == 3 &&
      vhfileencodingspec_are_compatible(conversion.source, kEncodingAscii) == 0) {
    return kEncodingAscii;
  }
  return conversion.source;
}

bool convertsInto(int32_t from, int32_t target) { return vh_text_converts_into(from, target); }

// The encoding a target converts a field's value from, a value of the data type an item of it
// has: the field's text (fieldEncoding) where the target reads it otherwise; -1 when the value
// goes as it stands (no conversion, the target's own encoding, bits or a number held in binary).
int32_t convertedFrom(ProcessingContext* side, FieldDefinition* field,
                      const TargetConversion* conversion, const ReformatItem& item) {
  if (conversion == nullptr || item.dataType == kItemTypeBits) return -1;
  const int32_t from = fieldEncoding(side, field, *conversion);
  if (from == conversion->target || !convertsInto(from, conversion->target) ||
      !plainText(dataTypeOf(field, item)))
    return -1;
  return from;
}

// The bytes n bytes of text in one encoding take at most in another: as many code units of the
// target's size as the source has code units, or, for a target that writes a character in
// several units (UTF-8, the locale's), the largest expansion between the two.
int32_t convertedLength(int32_t n, int32_t from, int32_t to) {
  if (to == kEncodingUtf8 || to == kEncodingLocal) {
    return n * CharacterEncodingHelper::getMaximumExpansionFactor(from, to);
  }
  return n / CharacterEncodingHelper::getCodeUnitSize(from) *
         CharacterEncodingHelper::getCodeUnitSize(to);
}

// Makes the step convert its value from the encoding into the target's: its output length is
// the value's length in the target's encoding at most, its pad the fill character there, and
// its converter is made now for values of up to limit bytes.
void convertStep(ReformatStep* step, const TargetConversion& conversion, int32_t from,
                 int32_t sourceLength, int32_t limit) {
  step->sourceLength = sourceLength;
  step->outputLength = convertedLength(step->outputLength, from, conversion.target);
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setUpByEncodings(from, 0, conversion.target, 0, limit > 0 ? limit : 1, true, 0, false);
  step->conversion = converter;
  step->stepCallback = vhrfm1in_converting_step;
  if (step->fixedLength != 0 && conversion.fill != nullptr) {
    step->padPattern = conversion.fill;
    step->padPatternLength = conversion.fillLength;
  }
}

// The values of an entry's computed steps, nested steps included.
void stepValues(ReformatStep* steps, int32_t count, std::vector<EvaluationItem>* values) {
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep& step = steps[i];
    if (step.kind == kStepComputed && step.valueNode != nullptr) {
      values->push_back(EvaluationItem{1, static_cast<ProcessingDescriptor*>(step.valueNode)});
    }
    if (step.nested == 1) stepValues(step.nestedSteps, step.nestedCount, values);
  }
}

// Whether two different values of the steps carry one result-cache key (keys are given per
// record side; a cache over such values would hand one's result to the other).
class SharedKeyCheck : public VHIntFieldInfoAction {
 public:
  void visitValue(ProcessingDescriptor* value) override {
    if (value->memoIndex > 0) {
      auto [at, added] = seen_.emplace(value->memoIndex, value);
      if (!added) {
        if (at->second != value) shared_ = true;
        return;  // its sub-tree was walked when it was first met
      }
    }
    walkValue(value);
  }
  bool shared() const { return shared_; }

 private:
  std::map<int32_t, ProcessingDescriptor*> seen_;
  bool shared_ = false;
};

// The per-record result cache of a list of values: null when no value is met more than once for
// a record, or when two different values carry one key (keys are given per record side; a cache
// over such values would hand one's result to the other).
RecordValueMemo* memoOfValues(std::vector<EvaluationItem>* values) {
  if (values->empty()) return nullptr;
  EvaluationItemTable table{static_cast<int32_t>(values->size()), values->data()};
  EvaluationItemTable* tables[1] = {&table};
  EvaluationList list{1, tables, 0, nullptr, nullptr};
  SharedKeyCheck check;
  check.visitList(&list);
  if (check.shared()) return nullptr;
  evaluationinfo_collect_list(&list);
  return repeatedevaluationmap_value_memo(list.map);
}

// Gives the entry its per-record result cache when a value of its steps is evaluated more than
// once for a record (a derived field that three items or function arguments use).
void collectEntryCache(ReformatInputDescriptor* entry) {
  std::vector<EvaluationItem> values;
  stepValues(entry->steps, entry->stepCount, &values);
  entry->valueMemo = memoOfValues(&values);
}

// The values a condition tree reads from the record.
void conditionValues(const ConditionEvalNode* node, std::vector<EvaluationItem>* values) {
  if (node == nullptr) return;
  if (node->kind == kEvalNot) {
    conditionValues(static_cast<const ConditionNegation*>(node->first)->negated, values);
    return;
  }
  if (node->kind != kEvalLeaf) {
    conditionValues(static_cast<const ConditionEvalNode*>(node->first), values);
    conditionValues(node->second, values);
    return;
  }
  const auto* comparison = static_cast<const ComparisonNode*>(node->first);
  for (const auto& [kind, value] : {std::pair{comparison->leftKind, comparison->leftValue},
                                    std::pair{comparison->rightKind, comparison->rightValue}}) {
    if (kind == kSideExtracted && value != nullptr) {
      values->push_back(EvaluationItem{
          1, static_cast<ProcessingDescriptor*>(const_cast<void*>(value))});
    }
  }
}

}  // namespace

RecordValueMemo* vhrfm_share_values_with_selection(ReformatInputDescriptor** entries,
                                                   int32_t count,
                                                   const RecordSelection* selection) {
  if (count <= 0 || selection == nullptr) return nullptr;
  std::vector<EvaluationItem> values;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i] == nullptr || entries[i]->targetDescriptor != nullptr) return nullptr;
    stepValues(entries[i]->steps, entries[i]->stepCount, &values);
  }
  if (values.empty()) return nullptr;
  for (int32_t i = 0; i < selection->groupCount; ++i) {
    conditionValues(selection->groups[i].tree, &values);
  }
  RecordValueMemo* memo = memoOfValues(&values);
  if (memo == nullptr) return nullptr;
  for (int32_t i = 0; i < count; ++i) entries[i]->valueMemo = memo;
  return memo;
}

namespace {

ReformatInputDescriptor* newEntry(ReformatStep* steps, int32_t count) {
  auto* entry = static_cast<ReformatInputDescriptor*>(vhgtmef(sizeof(ReformatInputDescriptor)));
  std::memset(entry, 0, sizeof *entry);
  entry->steps = steps;
  entry->stepCount = count;
  entry->prepare = reformat_evaluate_fields;
  entry->length = vhrfm_entry_length;
  return entry;
}

// A step of a join side's bytes (its bits, a whole positional array) over joined records: the
// step's own callback runs over the side's part of the record (the left record from byte 6 to
// the offset in bytes 0-3, the right one from there to the end); a record without the side
// (bytes 4-5) has none of its bytes, so the step fills them, or writes zero bits.
template <int32_t kSide, ReformatStepCallback kOwn>
void sideBytesStep(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state) {
  const char* data = record->data;
  const int32_t length = record->length;
  uint32_t offset = 0;
  uint16_t present = 0;
  if (length >= 6) {
    std::memcpy(&offset, data, 4);
    std::memcpy(&present, data + 4, 2);
  }
  int32_t start = length;
  int32_t end = length;
  if ((present & kSide) != 0 && offset >= 6 && offset <= static_cast<uint32_t>(length)) {
    start = kSide == 1 ? 6 : static_cast<int32_t>(offset);
    end = kSide == 1 ? static_cast<int32_t>(offset) : length;
  }
  // The record is the joined one again afterwards, also when the step raises a message.
  struct Restore {
    RecordInstance* record;
    const char* data;
    int32_t length;
    ~Restore() {
      record->data = data;
      record->length = length;
    }
  } restore{record, data, length};
  record->data = data + start;
  record->length = end - start;
  kOwn(step, record, state);
}

// The indicator byte of a side's field over joined records: a record without the side holds
// none of the side's values, so the indicator says null (0), never the fill byte.
template <int32_t kSide>
void sideIndicatorStep(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state) {
  static const char kNullIndicator = 0;
  uint16_t present = 0;
  if (record->length >= 6) std::memcpy(&present, record->data + 4, 2);
  if ((present & kSide) == 0) {
    step->value = &kNullIndicator;
    step->valueLength = 1;
    return;
  }
  sideBytesStep<kSide, vhrfm1in_source_step>(step, record, state);
}

// The callback of a step that copies a side's bytes from joined records, over its own.
ReformatStepCallback sideBytesCallback(int32_t sideNumber, ReformatStepCallback own) {
  const bool left = sideNumber == 1;
  if (own == &vhrfm1in_source_step) {
    return left ? &sideBytesStep<1, vhrfm1in_source_step> : &sideBytesStep<2, vhrfm1in_source_step>;
  }
  if (own == &vhrfm1in_bit_step) {
    return left ? &sideBytesStep<1, vhrfm1in_bit_step> : &sideBytesStep<2, vhrfm1in_bit_step>;
  }
  if (own == &vhrfm1in_value_bits_step) {
    return left ? &sideBytesStep<1, vhrfm1in_value_bits_step>
                : &sideBytesStep<2, vhrfm1in_value_bits_step>;
  }
  if (own == &vhrfm1in_converting_step) {
    return left ? &sideBytesStep<1, vhrfm1in_converting_step>
                : &sideBytesStep<2, vhrfm1in_converting_step>;
  }
  if (own == &vhrfm1in_zoned_converting_step) {
    return left ? &sideBytesStep<1, vhrfm1in_zoned_converting_step>
                : &sideBytesStep<2, vhrfm1in_zoned_converting_step>;
  }
  reportInternalError("vhrfmpln", 11);
}

// A step of an XML layout whose record descriptor builds the records from one value a step: a
// bit field's value is its bits at the start of a byte of their own (read within its side's
// part of joined records for sideNumber 1 or 2).
ReformatStep valueStep(ReformatStep step, int32_t sideNumber = 0) {
  if (step.bitLength <= 0) return step;
  if (step.stepCallback == &vhrfm1in_bit_step) {
    step.stepCallback = &vhrfm1in_value_bits_step;
  } else if (sideNumber != 0 &&
             step.stepCallback == sideBytesCallback(sideNumber, &vhrfm1in_bit_step)) {
    step.stepCallback = sideBytesCallback(sideNumber, &vhrfm1in_value_bits_step);
  }
  return step;
}

// The step of one field. A text field of a target in another encoding than the field's is
// converted into it.
ReformatStep stepOf(ProcessingContext* side, const ReformatSettings& settings,
                    FieldDefinition* field, const TargetConversion* conversion,
                    bool inTargetEncoding = false, const ValueSpec* sideValue = nullptr) {
  int32_t itemKind = kItemFixed;
  const ReformatItem item = itemOf(side, field, &itemKind, sideValue);
  ReformatStep step = *vhrfm1in_new_array(1);
  int32_t start = 0;
  int32_t end = 0;
  vhrfm1in_step_init(&item, &settings, 0, itemKind, 0, 0, &step, 0, &end, &start);
  if (fillerBitsOf(field) > 0) step.stepCallback = vhrfm1in_zero_bits_step;
  // Bits read from the bytes a record's source places them at (itemOf).
  if (item.sourceKind == kStepComputed && item.dataType == kItemTypeBits) {
    step.stepCallback = vhrfm1in_value_step;
  }
  if (conversion != nullptr && inTargetEncoding) {
    // Converted by its value already, a delimited field of the sources field by field: a span
    // of several fields takes the target's separator as it would unconverted. It takes the room
    // of the longest value converted.
    step.reseparate = 1;
    if (step.fixedLength == 0) {
      step.outputLength =
          convertedLength(step.outputLength > 0 ? step.outputLength : settings.longestValue,
                          conversion->source, conversion->target);
    }
  } else if (conversion != nullptr) {
    // A side's derived field holds the text its side's context gives it (sideItemOf).
    ProcessingContext* own =
        sideValue != nullptr && field->kind == 3
            ? side->joinSides[static_cast<const ValueNode*>(sideValue->node)->joinSide - 1]
            : side;
    const int32_t from = convertedFrom(own, field, conversion, item);
    if (from >= 0) {
      const int32_t length = item.length > 0 ? item.length : 0;
      convertStep(&step, *conversion, from, length,
                  length > 0 ? length : settings.longestValue);
      zonedSigns(&step, dataTypeOf(field, item), from);
    }
  }
  if (sideValue != nullptr && step.kind == kStepSourceField && fillerBitsOf(field) == 0) {
    // Copied from within the side's part of each joined record; never merged with a step of
    // the other side (steps merge within one layout index).
    const int32_t sideNumber = static_cast<const ValueNode*>(sideValue->node)->joinSide;
    step.stepCallback = sideBytesCallback(sideNumber, step.stepCallback);
    step.layoutIndex = sideNumber;
  }
  return step;
}

// The step that copies the indicator byte before a field that lies at a fixed place.
ReformatStep indicatorStepOf(const ReformatSettings& settings, FieldDefinition* field) {
  while (field != nullptr && field->kind == 5) field = field->aliased;
  const PositionPart* part = field != nullptr && field->kind == 2 ? field->layout.positionPart
                                                                    : nullptr;
  if (part == nullptr || part->subKind != 1 || part->positional.startPosition < 2) {
    reportInternalError("vhrfmpln", 1);
  }
  ReformatItem item{};
  item.sourceKind = kStepSourceField;
  item.sourceCount = 1;
  item.sourcePosition = part->positional.startPosition - 2;
  item.length = 1;
  ReformatStep step = *vhrfm1in_new_array(1);
  int32_t start = 0;
  int32_t end = 0;
  vhrfm1in_step_init(&item, &settings, 0, kItemFixed, 0, 0, &step, 0, &end, &start);
  return step;
}

// Adds a step to the list, merged into its neighbour where the two make one copy.
void addMadeStep(std::vector<ReformatStep>* made, const ReformatStep& step, uint8_t fillByte,
                 bool separated) {
  if (separated && !made->empty()) {
    // Items of a delimited target stay apart: the target's separator follows each but the last.
    made->back().separatorsToAppend = 1;
  } else if (!made->empty()) {
    if (ReformatStep* merged = vhrfm1in_merge(&made->back(), &step, fillByte)) {
      made->back() = *merged;
      return;
    }
  }
  made->push_back(step);
}

// Adds the step of one field to the list, merged into its neighbour where the two make one copy.
void addStep(std::vector<ReformatStep>* made, ProcessingContext* side,
             const ReformatSettings& settings, FieldDefinition* field,
             const TargetConversion* conversion, bool separated = false,
             bool inTargetEncoding = false, const ValueSpec* sideValue = nullptr) {
  addMadeStep(made, stepOf(side, settings, field, conversion, inTargetEncoding, sideValue),
              settings.fillByte, separated);
}

// Packs the bit fields of a list one after another: each starts at the running bit offset, the
// steps complete the bytes their bits fill, and the last bit field before a byte-aligned value
// (or the end) closes a byte its bits leave open. A run whose bits end on a byte boundary closes
// nothing: no byte of padding follows it.
void packBitSteps(std::vector<ReformatStep>& made) {
  int32_t offset = 0;  // the running bit offset in the open byte
  for (size_t i = 0; i < made.size(); ++i) {
    ReformatStep& step = made[i];
    if (step.bitLength <= 0) continue;
    step.targetBitBase = offset;
    step.bitsShareFirstByte = offset != 0 ? 1 : 0;
    const int32_t bits = offset + step.bitLength;
    step.outputLength = bits / 8;
    offset = bits % 8;
    const bool lastOfRun = i + 1 == made.size() || made[i + 1].bitLength <= 0;
    if (lastOfRun && offset != 0) {
      step.outputLength += 1;  // the padding bits of the open byte
      offset = 0;
    }
  }
}

ReformatInputDescriptor* entryOf(std::vector<ReformatStep>& made, int32_t* length,
                       int32_t separatorLength = 0) {
  auto count = static_cast<int32_t>(made.size());
  ReformatStep* steps = vhrfm1in_new_array(count);
  *length = 0;
  for (int32_t i = 0; i < count; ++i) {
    steps[i] = made[static_cast<size_t>(i)];
    *length += steps[i].outputLength + steps[i].separatorsToAppend * separatorLength;
  }
  return newEntry(steps, count);
}

// The items of the layout a reformat names (bound on first use), or none when the binding or
// the layout's build failed (reported then).
LayoutItem* layoutItems(OutputEntry* entry, void* reformat, FieldResolutionContext* context) {
  ReformattedLayout* layout =
      output_layout_bind(context->task, entry, static_cast<ReformatSpec*>(reformat), context);
  if (layout == nullptr || !layout->isValid()) return nullptr;
  return layout->getItems();
}

// itemWords[4] of a listed item whose value was put into its target's encoding: the encoding + 1.
constexpr size_t kItemConvertedWord = 4;

// Wraps a listed item's value in the enclose function of its ENCLOSEDBY characters, once: each
// closing character inside the value is doubled, and a value read enclosed from its input is
// taken without its own characters.
void encloseItem(LayoutItem* item) {
  const auto* enclosure = reinterpret_cast<const ReformatEnclosure*>(item->itemWords[2]);
  if (enclosure == nullptr) vhinterr("vhrfmpln", 3);
  vh_make_enclosed_value_field(enclosure->opening, enclosure->closing, &item->itemValue);
  item->itemWords[3] = kItemValueEnclosed;
}

// A character field of the sources whose bytes are in their encoding (it names none of its own,
// or names theirs), or none: a delimited field, or, for an item written ENCLOSEDBY a pair, a
// positional one too (which a step otherwise converts by itself).
FieldDefinition* sourceText(FieldDefinition* field, int32_t sources, bool enclosed) {
  while (field != nullptr && field->kind == 5) field = field->aliased;
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr) return nullptr;
  const PositionPart* part = field->layout.positionPart;
  int32_t dataType = -1;
  int32_t encoding = kNoEncoding;
  if (part->subKind == kDelimitedPart) {
    dataType = part->delimited.dataType;
    encoding = part->delimited.encoding;
  } else if (part->subKind == 1 && enclosed) {
    dataType = part->positional.dataType;
    encoding = part->positional.encoding;
  }
  if (dataType != 0 || (encoding != kNoEncoding && encoding != sources)) return nullptr;
  return field;
}

// In a target of another encoding, a listed item that writes a delimited text field of the
// sources gets the field converted into the target's encoding field by field, its enclosing
// characters with it; an item written ENCLOSEDBY a pair over a text field of the sources
// (delimited or positional, sourceText) is enclosed in the sources' encoding first (freed of
// the field's own enclosing characters there) and then converted as a whole.
// The item is converted from its value as written: the list gives it back after each layout
// (see ListedValues), so one list serves targets of different encodings.
//
// In a target that keeps its sources' encoding such a field is in it already: an item written
// ENCLOSEDBY a pair is enclosed in that encoding and written as it comes.
void putInTargetEncoding(LayoutItem* item, FieldResolutionContext* context,
                         const TargetConversion* conversion) {
  if (conversion == nullptr || item->itemValue->valueKind != kValueField) return;
  auto* node = static_cast<ValueNode*>(item->itemValue->node);
  if (node->joinSide != 0) return;
  // The names were resolved when the target was checked: this finds, and reports nothing.
  FieldDefinition* field = sourceText(
      fieldresolution_resolve_field(node->target, node->referenceKind == 1 ? 1 : 0, context,
                                    &node->nameLocation),
      conversion->source, item->itemWords[1] == kItemEnclosedBy);
  if (field == nullptr) return;
  if (conversion->keepsSources) {
    if (item->itemWords[1] == kItemEnclosedBy) {
      encloseItem(item);
      item->itemWords[kItemConvertedWord] = static_cast<uintptr_t>(conversion->target) + 1;
    }
    return;
  }
  int32_t flags = vh_input_enclosing_defined() != 0 ? kInputFieldEnclosed : 0;
  FieldDefinition* value = field;
  if (item->itemWords[1] == kItemEnclosedBy) {
    encloseItem(item);
    value = static_cast<FieldDefinition*>(static_cast<ValueNode*>(item->itemValue->node)->target);
    flags = kInputFieldEnclosed;
  } else {
    flags |= kInputFieldPerElement;
  }
  int32_t changed = 0;
  FieldDefinition* converted = vhfileencodingspec_check_input_field(
      value, flags, conversion->source, conversion->target, &changed);
  if (converted == nullptr) return;
  item->itemValue = vhgvnfld(converted, &node->nameLocation);
  item->itemWords[kItemConvertedWord] = static_cast<uintptr_t>(conversion->target) + 1;
}

// The values of a list's items as written, given back to the items when one layout of the list
// is made: the next target (a task's group serves several) encloses and converts them anew for
// its own encoding. The values made for a layout stay where its steps took them.
//
// A layout's items (their words are the layout's) get back their values alone: a target that
// converts them (convertEnclosedLayoutItem) does so for itself.
class ListedValues {
 public:
  explicit ListedValues(void* list) {
    for (auto* item = static_cast<LayoutItem*>(list); item != nullptr; item = item->next) {
      kept_.push_back({item, item->itemValue, item->itemWords[3]});
    }
  }
  ~ListedValues() {
    for (const Kept& k : kept_) {
      k.item->itemValue = k.value;
      if (k.item->itemWords[6] != 0) continue;
      k.item->itemWords[3] = k.enclosed;
      k.item->itemWords[kItemConvertedWord] = 0;
    }
  }
  ListedValues(const ListedValues&) = delete;
  ListedValues& operator=(const ListedValues&) = delete;

 private:
  struct Kept {
    LayoutItem* item;
    ValueSpec* value;
    uintptr_t enclosed;
  };
  std::vector<Kept> kept_;
};

// The field whose value an item's enclosure encloses (the enclose function's argument), or
// none when the item's value is no such enclosure.
const FieldDefinition* enclosedField(const LayoutItem* item) {
  const ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != kValueField) return nullptr;
  const auto* wrapper =
      static_cast<const FieldDefinition*>(static_cast<const ValueNode*>(value->node)->target);
  if (wrapper == nullptr || wrapper->kind != 3 || wrapper->value.value == nullptr ||
      wrapper->value.value->valueKind != kValueFunctionCall) {
    return nullptr;
  }
  const auto* function = static_cast<const VHFunctionNode*>(wrapper->value.value->node);
  const ValueSpec* argument = function->getArgumentCount() == 1 ? function->getArgument(0)
                                                                : nullptr;
  if (argument == nullptr || argument->valueKind != kValueField) return nullptr;
  const auto* node = static_cast<const ValueNode*>(argument->node);
  if (node->referenceKind != 1) return nullptr;
  const auto* field = static_cast<const FieldDefinition*>(node->target);
  while (field != nullptr && field->kind == 5) field = field->aliased;
  return field;
}

// Whether a layout's enclosed item encloses a value the task makes (a derived field): its text
// is ASCII, not the sources' encoding, and it is enclosed and converted as a text of its own. A
// header record's name is a text put into the target's encoding already.
bool enclosesTaskValue(const LayoutItem* item) {
  const FieldDefinition* field = enclosedField(item);
  if (field == nullptr || field->kind != 3) return false;
  const ValueSpec* value = field->value.value;
  if (value != nullptr && value->valueKind == kValueConstant) {
    const auto* constant = static_cast<const ConditionOperand*>(value->node);
    return constant->constantKind != 1 ||
           !vh_encoding_is_foreign_text(static_cast<int32_t>(constant->valueWords[2]));
  }
  return true;
}

// Whether an item written ENCLOSEDBY a pair is enclosed in the sources' encoding: a listed item
// before its conversion or in a target of that encoding (putInTargetEncoding); a layout's item
// (its enclosure made with the layout's items: a field of the sources, or a name of the target's
// header record, already in the target's encoding) where the target keeps that encoding or
// converts from an encoding that does not write ASCII as it stands (EBCDIC, UTF-16, UTF-32:
// enclosed there, then converted whole), unless it encloses a value the task makes.
bool enclosedInSources(const LayoutItem* item, const TargetConversion* conversion) {
  if (item->itemWords[1] != kItemEnclosedBy) return false;
  if (item->itemWords[6] != 0) {
    return conversion == nullptr ||
           ((conversion->keepsSources || vh_encoding_is_foreign_text(conversion->source)) &&
            !enclosesTaskValue(item));
  }
  return conversion == nullptr || item->itemWords[kItemConvertedWord] != 0;
}

// The encoding each item of a list writes its enclosing characters in where that is not ASCII,
// else -1: the sources' for an item enclosed in them (enclosedInSources). The names of a target's
// header record (namesEncoding not -1) are in the target's encoding already and are enclosed in
// it. Taken before a target converts the items (convertEnclosedLayoutItem), which hides their
// enclosures.
std::vector<int32_t> enclosingEncodings(LayoutItem* items, FieldResolutionContext* context,
                                        const TargetConversion* conversion,
                                        int32_t namesEncoding = -1) {
  const int32_t sources = conversion != nullptr   ? conversion->source
                          : context->task != nullptr ? vh_sources_encoding(context->task)
                                                     : -1;
  std::vector<int32_t> encodings;
  for (LayoutItem* item = items; item != nullptr; item = item->next) {
    int32_t encoding = -1;
    if (namesEncoding >= 0) {
      if (item->itemWords[1] == kItemEnclosedBy && vh_encoding_is_foreign_text(namesEncoding)) {
        encoding = namesEncoding;
      }
    } else if (enclosedInSources(item, conversion) && vh_encoding_is_foreign_text(sources)) {
      encoding = sources;
    }
    encodings.push_back(encoding);
  }
  return encodings;
}

// Checks each item of the list and puts its field into fields (see vhorfln). An item encloses
// with characters of the encoding enclosingEncodings gives it.
int32_t checkItems(LayoutItem* items, FieldResolutionContext* context,
                   const std::vector<int32_t>& encodings, FieldDefinition** fields) {
  int32_t kept = 0;
  const int32_t saved = context->defaultFieldEncoding;
  size_t i = 0;
  for (LayoutItem* item = items; item != nullptr; item = item->next, ++i) {
    LayoutItem one = *item;
    one.next = nullptr;
    if (encodings[i] >= 0) context->defaultFieldEncoding = encodings[i];
    kept += vhorfln(&one, 1, context, fields + kept);
    context->defaultFieldEncoding = saved;
  }
  return kept;
}

// A layout's item enclosed in the sources' encoding for a target that converts from it: the
// enclosed value is converted as a whole, its enclosing characters with it, as a listed item's is
// (putInTargetEncoding). The list gives the item its own value back (ListedValues).
void convertEnclosedLayoutItem(LayoutItem* item, const TargetConversion* conversion) {
  if (item->itemValue == nullptr || item->itemValue->valueKind != kValueField) return;
  const auto* node = static_cast<const ValueNode*>(item->itemValue->node);
  int32_t changed = 0;
  FieldDefinition* converted = vhfileencodingspec_check_input_field(
      static_cast<FieldDefinition*>(node->target), kInputFieldEnclosed, conversion->source,
      conversion->target, &changed);
  if (converted != nullptr) item->itemValue = vhgvnfld(converted, &node->nameLocation);
}

// The item's value when the list is laid out over joined records (side is a joined record's
// context) and the item writes a field of a join side (named with its side): the value reads it
// within the side's part of each record, a derived field computed in its side's context from
// that part. Else none: a value field named without a side reads the sides' fields it names
// through the context.
const ValueSpec* joinedSideValue(const ProcessingContext* side, const LayoutItem* item,
                                 const FieldDefinition* field) {
  if (side->joinSides[0] == nullptr) return nullptr;
  const ValueSpec* value = item->itemValue;
  if (value == nullptr || value->valueKind != kValueField) return nullptr;
  const auto* node = static_cast<const ValueNode*>(value->node);
  return node->joinSide == 1 || node->joinSide == 2 ? value : nullptr;
}

// Under an input reformat the records hold the kept fields at their new places. Fields the side
// reads (delimited fields, fields without a length) are entered there at those places already;
// a positional or bit field copied from the record, and a text of an offset-table record (kept
// as the bytes of its fixed place), is read where the records now hold it. A field they do not
// hold is entered on the side, whose check reports it (317) before the run.
void readWhereReshaped(const InputReformat* reshaped, ProcessingContext* side,
                       std::vector<FieldDefinition*>* fields) {
  for (FieldDefinition*& field : *fields) {
    const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
    if (part != nullptr && part->subKind == kDelimitedPart &&
        vh_context_find_field(side, field) == nullptr) {
      // An occurrence of a kept delimited array (a subscripted name) is no field the side has:
      // it is read where the array's fields lie in the reshaped records.
      if (FieldDefinition* moved = vh_input_reformat_moved_field(reshaped, field)) field = moved;
      continue;
    }
    if (part == nullptr || part->subKind == kDelimitedPart) continue;
    if (part->subKind == 1 && part->positional.length <= 0 &&
        tablevaluefield_place(part) == nullptr)
      continue;
    if (FieldDefinition* moved = vh_input_reformat_moved_field(reshaped, field)) {
      field = moved;
    } else {
      vh_field_descriptor_get_or_add(side, field, nullptr);
    }
  }
}

// The entry that lays out the items of one list; *length receives its records' longest length.
ReformatInputDescriptor* listEntry(FieldResolutionContext* context, ProcessingContext* side,
                         const ReformatSettings& settings, void* list,
                         const TargetConversion* conversion, int32_t separatorLength,
                         int32_t* length, bool apart = false,
                         const InputReformat* reshaped = nullptr, int32_t namesEncoding = -1) {
  if (!isItemList(list)) vh_raise_not_built("not built: a record layout as the reformat");
  const ListedValues asWritten(list);
  int32_t count = 0;
  bool positionalLayout = false;
  bool enclosed = false;
  for (auto* item = static_cast<LayoutItem*>(list); item != nullptr; item = item->next) {
    // A layout's items carry their kind; their enclosures were made into the values when the
    // layout made its items.
    if (item->itemWords[6] != 0) {
      positionalLayout = item->itemWords[6] != kLayoutItemDelimited;
      enclosed = enclosed || item->itemWords[1] == 1;
    } else if (item->itemWords[0] != 0 && item->itemWords[0] != kItemFieldSeparator &&
               item->itemWords[0] != kItemNoFieldSeparator) {
      vh_raise_not_built("not built: field separators of a reformat item");
    } else {
      putInTargetEncoding(item, context, conversion);
      if (item->itemWords[1] == kItemEnclosedBy) {
        // The value is enclosed with the item's characters, each closing character inside it
        // doubled; a value read enclosed from its input is taken without its own characters.
        if (item->itemWords[3] != kItemValueEnclosed) encloseItem(item);
        enclosed = true;
      }
    }
    ++count;
  }
  // Whether each item is in the target's encoding once its value is made (converted with its
  // enclosure, or enclosed in the sources' encoding the target keeps), taken with the encodings
  // of the enclosures before a layout's items are converted.
  const std::vector<int32_t> encodings =
      enclosingEncodings(static_cast<LayoutItem*>(list), context, conversion, namesEncoding);
  std::vector<char> inTargetEncoding;
  for (auto* item = static_cast<LayoutItem*>(list); item != nullptr; item = item->next) {
    if (item->itemWords[6] == 0) {
      inTargetEncoding.push_back(item->itemWords[kItemConvertedWord] != 0 ? 1 : 0);
    } else if (conversion != nullptr && enclosedInSources(item, conversion)) {
      inTargetEncoding.push_back(1);
      if (!conversion->keepsSources) convertEnclosedLayoutItem(item, conversion);
    } else {
      inTargetEncoding.push_back(0);
    }
  }
  std::vector<FieldDefinition*> fields(static_cast<size_t>(count));
  const int32_t kept = checkItems(static_cast<LayoutItem*>(list), context, encodings,
                                  fields.data());
  if (kept < count) vhperr_raise_pending();
  if (reshaped != nullptr) readWhereReshaped(reshaped, side, &fields);
  std::vector<ReformatStep> made;
  // The fields of a positional layout lie side by side whatever the target's separator.
  const bool separated = separatorLength > 0 && !positionalLayout;
  auto* item = static_cast<LayoutItem*>(list);
  // An item's own separator option: NOFIELDSEPARATOR joins it to the next item (no separator
  // between them), FIELDSEPARATOR puts the target's separator after it, the last item too.
  uintptr_t previousOption = 0;
  size_t itemIndex = 0;
  for (FieldDefinition* field : fields) {
    const bool inTarget = inTargetEncoding[itemIndex++] != 0;
    const bool apartFromPrevious = separated && previousOption != kItemNoFieldSeparator;
    previousOption = item->itemWords[6] == 0 ? item->itemWords[0] : 0;
    if (side->joinSides[0] != nullptr && field->kind == 2 &&
        joinedSideValue(side, item, field) == nullptr) {
      // Bytes at the field's place in a joined record are no field's value: the item check
      // gives every field of a join's item its side or drops the item (464).
      vhinterr("vhrfmpln", 12);
    }
    if (const ValueSpec* sideValue = joinedSideValue(side, item, field)) {
      // Over joined records a side's field is read within its side's part of the record.
      if (apart || item->itemWords[7] == kItemWithNullIndicator) {
        // An XML layout's value: with its indicator byte in front where its field brings one,
        // one step each when a record descriptor builds the records from the steps' values.
        const int32_t sideNumber = static_cast<const ValueNode*>(sideValue->node)->joinSide;
        const bool withIndicator = item->itemWords[7] == kItemWithNullIndicator;
        if (withIndicator) {
          // The indicator keeps a step of its own (merged with the value's copy, a record
          // without the side would fill it and show a blank value in place of null).
          ReformatStep indicator = indicatorStepOf(settings, field);
          indicator.stepCallback = sideNumber == 1 ? &sideIndicatorStep<1> : &sideIndicatorStep<2>;
          indicator.layoutIndex = sideNumber;
          if (!apart && apartFromPrevious && !made.empty()) made.back().separatorsToAppend = 1;
          made.push_back(indicator);
        }
        ReformatStep step = stepOf(side, settings, field, conversion, false, sideValue);
        if (apart) {
          made.push_back(valueStep(step, sideNumber));
        } else if (withIndicator) {
          made.push_back(step);
        } else {
          addMadeStep(&made, step, settings.fillByte, apartFromPrevious);
        }
      } else if (writtenByMembers(field)) {
        // A side's whole array member by member, each read within the side's part.
        const auto* node = static_cast<const ValueNode*>(sideValue->node);
        bool first = true;
        for (FieldDefinition* member : membersOf(field)) {
          ValueSpec* memberValue = vhgvnfld(member, &node->nameLocation);
          static_cast<ValueNode*>(memberValue->node)->joinSide = node->joinSide;
          addStep(&made, side, settings, member, conversion, first ? apartFromPrevious : separated,
                  false, memberValue);
          first = false;
        }
      } else {
        addStep(&made, side, settings, field, conversion, apartFromPrevious, inTarget, sideValue);
      }
    } else if (apart) {
      // One step per value of the record descriptor that builds the records.
      if (item->itemWords[7] == kItemWithNullIndicator) {
        made.push_back(indicatorStepOf(settings, field));
      }
      made.push_back(valueStep(stepOf(side, settings, field, conversion)));
    } else if (writtenByMembers(field)) {
      bool first = true;
      for (FieldDefinition* member : membersOf(field)) {
        // Under an input reformat each member of a delimited array is read where the reshaped
        // records hold it (a positional array was read there already: readWhereReshaped).
        if (reshaped != nullptr && member->layout.positionPart->subKind == kDelimitedPart) {
          if (FieldDefinition* moved = vh_input_reformat_moved_field(reshaped, member))
            member = moved;
        }
        addStep(&made, side, settings, member, conversion, first ? apartFromPrevious : separated);
        first = false;
      }
    } else if (item->itemWords[7] == kItemWithNullIndicator) {
      // The indicator goes before the value as one item of the record.
      addMadeStep(&made, indicatorStepOf(settings, field), settings.fillByte, apartFromPrevious);
      addMadeStep(&made, stepOf(side, settings, field, conversion), settings.fillByte, false);
    } else {
      addStep(&made, side, settings, field, conversion, apartFromPrevious, inTarget);
    }
    item = item->next;
  }
  if (separated && previousOption == kItemFieldSeparator && !made.empty()) {
    made.back().separatorsToAppend = 1;
  }
  if (!separated && !apart) packBitSteps(made);
  // A value of no given length is at most as long as the longest record; enclosed, each of its
  // characters may be doubled between the two enclosing characters. The output length of a
  // free-length step only bounds the record.
  for (ReformatStep& step : made) {
    if (step.kind != kStepComputed || step.fixedLength != 0 || step.bitLength > 0) continue;
    int32_t bound = step.outputLength > 0 ? step.outputLength : settings.longestValue;
    if (enclosed) bound = 2 * bound + 2;
    step.outputLength = std::max(step.outputLength, bound);
  }
  return entryOf(made, length, separatorLength);
}

// Hands the building of the entry's records to the set-of-values record descriptor whose
// values its steps give, one each and in order.
void useRecordBuilder(ReformatInputDescriptor* entry, RecordDescriptor* builder, int32_t* length) {
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(builder);
  const auto* definition = dynamic_cast<const SetOfValuesRecordDescriptorImpCommon*>(builder);
  if (set == nullptr || definition == nullptr ||
      definition->definitionIds().size() != static_cast<size_t>(entry->stepCount)) {
    reportInternalError("vhrfmpln", 2);
  }
  entry->targetDescriptor = set;
  entry->length = vhrfm_descriptor_entry_length;
  entry->descriptorOverhead = static_cast<int32_t>(set->getMinimumLength());
  const std::vector<ValueFormat*>& formats = definition->definitionFormats();
  for (int32_t i = 0; i < entry->stepCount; ++i) {
    const ValueFormat* format = formats[static_cast<size_t>(i)];
    entry->steps[i].spareWords[1] =
        format->isFixedLength() ? 0 : static_cast<int32_t>(format->getByteLength());
  }
  *length = static_cast<int32_t>(set->getMaximumLength());
}

// The entry of a group without a reformat of its own: the whole record as it is.
// In a target of another encoding the record is converted into it as one text.
ReformatInputDescriptor* wholeRecordEntry(ProcessingContext* side, const ReformatSettings& settings,
                                int32_t longest, const TargetConversion* conversion,
                                int32_t* length) {
  std::vector<ReformatStep> made;
  ReformatStep step = *vhrfm1in_new_array(1);
  step.kind = kStepSourceField;
  step.stepCallback = vhrfm1in_source_step;
  const bool converts = conversion != nullptr && !conversion->keepsSources;
  if (converts) convertStep(&step, *conversion, conversion->source, 0, longest);
  made.push_back(step);
  ReformatInputDescriptor* entry = entryOf(made, length);
  *length += converts
                 ? convertedLength(longest, conversion->source, conversion->target)
                 : longest;
  return entry;
}

// The automatic record number of a target, with the step builder's settings and the target's
// conversion (see vhrnauto).
void prependRecordNumber(ReformatInputDescriptor* entry, ProcessingContext* side,
                         const ReformatSettings& settings, int32_t separatorLength,
                         const TargetConversion* conversion, int32_t* longestAdded,
                         int32_t* shortestAdded) {
  if (entry == nullptr || entry->targetDescriptor != nullptr || entry->stepCount < 0) {
    vhinterr("vhrnauto", 1);  // only a list of reformat steps takes the number in front
  }
  ReformatStep step = stepOf(side, settings, recordNumberField(), conversion);
  // Items of a delimited target stay apart: the target's separator follows the number.
  const bool separated = separatorLength > 0 && entry->stepCount > 0;
  if (separated) step.separatorsToAppend = 1;
  ReformatStep* steps = vhrfm1in_new_array(entry->stepCount + 1);
  steps[0] = step;
  for (int32_t i = 0; i < entry->stepCount; ++i) steps[i + 1] = entry->steps[i];
  void* old = entry->steps;
  entry->steps = steps;
  entry->stepCount += 1;
  if (old != nullptr) vhfrmef(&old);
  const int32_t added = step.outputLength + (separated ? separatorLength : 0);
  *longestAdded = added;
  *shortestAdded = step.fixedLength != 0 ? added : (separated ? separatorLength : 0);
}

}  // namespace

void vhrnauto(ReformatInputDescriptor* entry, ProcessingContext* side, uint8_t fillByte,
              int32_t longest, int32_t separatorLength, const void* conversion,
              int32_t* longestAdded, int32_t* shortestAdded) {
  ReformatSettings settings{};
  settings.fillByte = fillByte;
  settings.recordLength = longest;
  settings.longestValue = longest;
  prependRecordNumber(entry, side, settings, separatorLength,
                      static_cast<const TargetConversion*>(conversion), longestAdded,
                      shortestAdded);
}

bool vhorfln_needs_reduced_value(const ValueAttributes* result) {
  return result->occurrence == 3 && result->occurrenceCount == 1;
}

namespace {

// The target's field separator, when one is given as a text: its bytes and length.
const SeparatorText* givenSeparator(const OutputEntry* entry) {
  const SeparatorText* separator = entry->fieldSeparator;
  if (entry->separatorMode != 1 || separator == nullptr || separator->separatorKind != 1 ||
      separator->length <= 0) {
    return nullptr;
  }
  return separator;
}

// The target's separator as its items are separated by: a separator given as a text, in the
// encoding the target writes its characters in (its fields' when they are converted into it,
// else an EBCDIC, UTF-16 or UTF-32 target's own, which its sources' records are in), else as it
// stands (not in an address output). Null, with *length 0, when none is given or the encoding
// cannot write it (the target's check reports that).
const char* targetSeparator(OutputEntry* entry, const TargetConversion* conversion,
                            int32_t* length) {
  *length = 0;
  const SeparatorText* separator = givenSeparator(entry);
  if (separator == nullptr) return nullptr;
  const int32_t encoding =
      conversion != nullptr ? conversion->target : vhorfmi_own_characters_target(entry);
  if (encoding == 0) {
    *length = separator->length;
    return separator->bytes;
  }
  int converted = 0;
  const unsigned char* bytes =
      vhfileencodingspec_convert(reinterpret_cast<const unsigned char*>(separator->bytes),
                                 separator->length, kEncodingAscii, encoding, &converted);
  if (bytes == nullptr || converted <= 0) return nullptr;
  *length = converted;
  return reinterpret_cast<const char*>(bytes);
}

int32_t itemSeparatorLength(OutputEntry* entry, const TargetConversion* conversion) {
  int32_t length = 0;
  targetSeparator(entry, conversion, &length);
  return length;
}

bool targetSeparatorConverts(TaskDefinition* task, OutputEntry* entry) {
  const SeparatorText* separator = givenSeparator(entry);
  if (separator == nullptr) return true;
  int32_t length = 0;
  if (targetSeparator(entry, targetConversion(task, entry, ' '), &length) != nullptr) return true;
  vhperr(kMsgNotUnicode, 32, nullptr, 2, kInsertText, separator->bytes, separator->length,
         kInsertText, "ASCII", 5);
  return false;
}

}  // namespace

int32_t vhorfln(LayoutItem* items, int32_t recordNumberAllowed,
                FieldResolutionContext* context, FieldDefinition** fields) {
  int32_t kept = 0;
  for (LayoutItem* item = items; item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    FieldDefinition* field = nullptr;
    const TextPosition* at = nullptr;
    if (value->valueKind == kRecordNumberItem) {
      field = recordNumberField();
    } else if (value->valueKind == kValueField) {
      auto* node = static_cast<ValueNode*>(value->node);
      // A side's field is the join's to locate in its joined records; other tasks have no
      // sides (863 at the qualifier, the item dropped).
      if (node->joinSide != 0 &&
          (context->task == nullptr || context->task->taskType != kJoinTask)) {
        vhck_report(kMsgReformatSideNotExpected, 32, &node->sideLocation);
        continue;
      }
      at = &node->nameLocation;
      field = fieldresolution_resolve_field(node->target, node->referenceKind == 1 ? 1 : 0,
                                            context, at);
      while (field != nullptr && field->kind == 5) field = field->aliased;
      if (field == nullptr) continue;  // reported by the resolution
      // A join target's field named without its side is read from the side whose sources alone
      // hold its name (464 when both sides' do).
      if (node->joinSide == 0 && field->kind == 2 && context->task != nullptr &&
          context->task->taskType == kJoinTask) {
        node->joinSide = vhsourcefields_unqualified_join_side(context->task, field);
        if (node->joinSide == 0) continue;
      }
    } else {
      vhinterr("VHORFLN", 1);  // the grammar makes only plain references
    }
    if (vh_is_record_number_field(field) != 0 && recordNumberAllowed == 0) {
      vhperr(kMsgRecordNumberInvalid, 32, nullptr, 0);
      continue;
    }
    if (value->valueKind == kValueField) {
      // The field is checked as any other use of it is (a value field's own references are
      // resolved here, under the side it is named with); the check reports its faults.
      ValueAttributes attributes{};
      vh_init_field_attributes(&attributes);
      vhchkfl_with_side(field, static_cast<const ValueNode*>(value->node)->joinSide, context,
                        &attributes);
      if (attributes.valid != 1) continue;
    }
    fields[kept++] = field;
  }
  return kept;
}

int vh_check_output_reformats(OutputEntry* entry, FieldResolutionContext* context) {
  bool valid = true;
  const TargetConversion* conversion =
      context->task != nullptr ? targetConversion(context->task, entry, ' ') : nullptr;
  auto check = [&](void* list) {
    if (list == nullptr) return;
    if (!isItemList(list)) {
      // A layout: bound (and built) once here, its items checked as a list's.
      list = layoutItems(entry, list, context);
      if (list == nullptr) {
        valid = false;
        return;
      }
    }
    int32_t count = 0;
    for (auto* item = static_cast<LayoutItem*>(list); item != nullptr; item = item->next) ++count;
    std::vector<FieldDefinition*> fields(static_cast<size_t>(count));
    // A layout's enclosed items are checked in the encoding they are enclosed in.
    if (checkItems(static_cast<LayoutItem*>(list), context,
                   enclosingEncodings(static_cast<LayoutItem*>(list), context, conversion),
                   fields.data()) < count) {
      valid = false;
    }
  };
  if (entry->reformatItemCount > 0) check(entry->reformat);
  for (SelectionItem* g = entry->selections; g != nullptr; g = g->nextSelection) {
    if (g->reformatItemCount > 0) check(g->reformatItems);
  }
  // The reformats of the groups given before the targets, checked with the first target.
  TaskDefinition* task = context->task;
  if (task != nullptr && task->outputList.head == entry) {
    for (OutputSelection* g = task->taskSelections; g != nullptr; g = g->next) {
      if (g->action != kOmitGroup) check(g->reformat);
    }
  }
  // A target whose fields are converted into its encoding writes its separator in it, read as
  // ASCII (a byte a character): one that encoding cannot write (a byte above 127 in a LOCAL
  // target of a 7-bit locale) refuses the task (2425 with its bytes).
  if (task != nullptr && !targetSeparatorConverts(task, entry)) valid = false;
  // An XML target takes its layout's document now that the reformats are bound.
  if (valid && !vhxmloutput_setup_target(entry, context)) valid = false;
  return valid ? 1 : 0;
}

int32_t vhorfmi_own_characters_target(OutputEntry* entry) {
  if (vhgtotyp(entry) == 4) return 0;
  const TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) return 0;
  switch (file->encoding) {
    case kEncodingUtf16BE:
    case kEncodingUtf16LE:
    case kEncodingUtf32BE:
    case kEncodingUtf32LE:
      return file->encoding;
    default:
      return isEbcdicCodePage(file->encoding)
                 ? file->encoding
                 : 0;
  }
}

OutputReformatPlan* vh_header_reformat_plan(TaskDefinition* task, OutputEntry* entry,
                                            ProcessingContext* side, int32_t* length) {
  *length = 0;
  const TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr || file->headerRecord == nullptr) return nullptr;
  auto* header = static_cast<const TargetHeaderRecord*>(file->headerRecord);
  if (header->items == nullptr) return nullptr;
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  const int32_t lengths[1] = {vh_task_longest_record(task)};
  context.recordLengths = lengths;
  ReformatSettings settings{};
  settings.fillByte = ' ';
  settings.recordLength = 0;
  settings.longestValue = 0;
  // The names are in the target's encoding already.
  const TargetConversion* conversion = targetConversion(task, entry, settings.fillByte);
  auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  std::memset(plan, 0, sizeof *plan);
  plan->entries = static_cast<ReformatInputDescriptor**>(vhgtmef(8));
  plan->entryCount = 1;
  plan->numberStart = 1.0;
  plan->encoding = conversion != nullptr ? conversion->target : kNoEncoding;
  plan->entries[0] = listEntry(&context, side, settings, header->items, nullptr,
                               itemSeparatorLength(entry, conversion), length, false, nullptr,
                               conversion != nullptr ? conversion->target : kNoEncoding);
  return plan;
}

namespace {

// The bytes in front of the sides' records in a joined record: the right side's offset and the
// sides present.
constexpr int32_t kJoinedHeaderLength = 6;

// The plan of a join's target whose writer is handed the joined records: for each of its
// groups the join's build of a record over the joined record, else the sides' records as they
// stand behind the joined record's header; the target's own number in front, as vhorfmi puts
// it. A record is laid out by the entry of the group its trailer names.
OutputReformatPlan* joinedRecordsPlan(TaskDefinition* task, OutputEntry* entry,
                                      const JoinedTargetWriter& joined, ProcessingContext* side,
                                      int32_t longest, int32_t* length) {
  ReformatSettings settings{};
  settings.fillByte = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  settings.recordLength = longest;
  settings.longestValue = longest;
  // Converted as the join's other targets take their laid-out records: whole, into the
  // target's encoding only behind the target's own number.
  const auto* numbering = static_cast<const RecordNumberRecord*>(entry->recordNumber);
  const TargetConversion* conversion =
      numbering != nullptr ? targetConversion(task, entry, settings.fillByte) : nullptr;
  auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  std::memset(plan, 0, sizeof *plan);
  const int32_t count = joined.layoutCount > 0 ? joined.layoutCount : 1;
  plan->entries = static_cast<ReformatInputDescriptor**>(vhgtmef(8LL * count));
  plan->entryCount = count;
  plan->numberStart = numbering != nullptr ? numbering->start : 1.0;
  plan->numberEachPartition = numbering != nullptr ? numbering->eachPartition : 0;
  plan->encoding = conversion != nullptr ? conversion->target : kNoEncoding;
  plan->joinedTrailer = kJoinedWriterTrailer;
  int32_t made = 0;
  ReformatInputDescriptor* whole = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    ReformatInputDescriptor* built = i < joined.layoutCount ? joined.layouts[i] : nullptr;
    if (built != nullptr) {
      // Made by the join, its number in front (vhorfmi_joined_writer_entry).
      made = std::max(made, joined.layoutLength);
      plan->entries[i] = built;
      continue;
    }
    if (whole == nullptr) {
      int32_t wholeLength = 0;
      whole = wholeRecordEntry(side, settings, longest, conversion, &wholeLength);
      whole->steps[0].sourcePosition = kJoinedHeaderLength;
      collectEntryCache(whole);
      if (numbering != nullptr) {
        // In front of the sides' records, no separator between.
        int32_t longestAdded = 0;
        int32_t shortestAdded = 0;
        vhrnauto(whole, side, settings.fillByte, longest, 0, conversion, &longestAdded,
                 &shortestAdded);
        wholeLength += longestAdded;
      }
      vhrfm_settle_copy(whole);
      made = std::max(made, wholeLength);
    }
    plan->entries[i] = whole;
  }
  *length = made;
  vhrfm_plan_enable_clones(plan);
  return plan;
}

}  // namespace

OutputReformatPlan* vhorfmi(TaskDefinition* task, OutputEntry* entry,
                            ProcessingContext* side, int32_t longest,
                            int32_t* length, const InputReformat* reshaped) {
  *length = 0;
  if (const JoinedTargetWriter* joined = vhorfmi_joined_writer(entry)) {
    return joinedRecordsPlan(task, entry, *joined, side, longest, length);
  }
  void* own = entry->reformatItemCount > 0 ? entry->reformat : nullptr;
  int32_t groups = 0;
  bool anyGroupReformat = false;
  for (const SelectionItem* g = entry->selections; g != nullptr; g = g->nextSelection, ++groups) {
    if (g->reformatItemCount > 0 && g->reformatItems != nullptr) anyGroupReformat = true;
  }
  // Groups given before the targets that reformat their records lay every target's records out
  // by the group that took each (its number travels with the record).
  int32_t taskGroups = 0;
  bool taskGroupReformat = false;
  for (const OutputSelection* g = task->taskSelections; g != nullptr; g = g->next, ++taskGroups) {
    if (g->reformat != nullptr && g->action != kOmitGroup) taskGroupReformat = true;
  }
  // A target with groups of its own after them: a record one of its groups takes is laid out by
  // that group's list, else by the task's group that took it (entries behind the target's).
  const bool bothGroups = taskGroupReformat && entry->selections != nullptr;
  const auto* numbering = static_cast<const RecordNumberRecord*>(entry->recordNumber);
  if (own == nullptr && !anyGroupReformat && !taskGroupReformat && numbering == nullptr) {
    return nullptr;
  }
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  const int32_t lengths[1] = {vh_task_longest_record(task)};
  context.recordLengths = lengths;
  ReformatSettings settings{};
  settings.fillByte = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  settings.recordLength = longest;
  settings.longestValue = longest;
  const TargetConversion* conversion = targetConversion(task, entry, settings.fillByte);
  // One entry, or one per group when groups have reformats of their own: a record taken by a
  // group is laid out by the group's list, else by the target's, else as it is.
  const int32_t count = bothGroups         ? groups + taskGroups
                        : anyGroupReformat ? groups
                        : taskGroupReformat ? taskGroups
                                            : 1;
  auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  std::memset(plan, 0, sizeof *plan);
  plan->entries = static_cast<ReformatInputDescriptor**>(vhgtmef(8LL * count));
  plan->entryCount = count;
  plan->numberStart = numbering != nullptr ? numbering->start : 1.0;
  plan->numberEachPartition = numbering != nullptr ? numbering->eachPartition : 0;
  plan->encoding = conversion != nullptr ? conversion->target : kNoEncoding;
  // A delimited target (its separator given as a text, written as it stands: not in a target
  // converted into another encoding) gets its separator between the items of a list.
  const int32_t separatorLength = itemSeparatorLength(entry, conversion);
  const SelectionItem* g = entry->selections;
  const OutputSelection* taskGroup = task->taskSelections;
  for (int32_t i = 0; i < count; ++i) {
    void* list = own;
    if (g != nullptr && (anyGroupReformat || bothGroups)) {
      if (g->reformatItemCount > 0 && g->reformatItems != nullptr) list = g->reformatItems;
      g = g->nextSelection;
    } else if (taskGroupReformat) {
      if (taskGroup->reformat != nullptr) list = taskGroup->reformat;
      taskGroup = taskGroup->next;
    }
    if (list != nullptr && !isItemList(list)) {
      // A layout's fields are read where the records hold them, as listed items are: under an
      // input reformat at their places in the reshaped records (listEntry).
      list = layoutItems(entry, list, &context);
      if (list == nullptr) vhperr_raise_pending();
    }
    int32_t made = 0;
    // An XML target whose layout has values of varying length, and a caller's target given a
    // record builder, get their records built by that record descriptor from the steps' values.
    RecordDescriptor* builder = list != nullptr ? vhxmloutput_record_builder(entry) : nullptr;
    if (list != nullptr && entry->recordBuilder != nullptr) {
      builder = static_cast<RecordDescriptor*>(entry->recordBuilder);
    }
    plan->entries[i] = list != nullptr
                           ? listEntry(&context, side, settings, list, conversion,
                                       separatorLength, &made, builder != nullptr, reshaped)
                           : wholeRecordEntry(side, settings, longest, conversion, &made);
    if (builder != nullptr) useRecordBuilder(plan->entries[i], builder, &made);
    if (numbering != nullptr) {
      // The record's number goes in front of what the entry builds.
      int32_t longestAdded = 0;
      int32_t shortestAdded = 0;
      vhrnauto(plan->entries[i], side, settings.fillByte, longest,
               list != nullptr ? separatorLength : 0, conversion, &longestAdded,
               &shortestAdded);
      made += longestAdded;
    }
    collectEntryCache(plan->entries[i]);
    vhrfm_settle_copy(plan->entries[i]);
    if (made > *length) *length = made;
  }
  // Whether workers may have copies of the plan is settled once, here.
  vhrfm_plan_enable_clones(plan);
  return plan;
}

namespace {

// The step of a text of the offset table kept by an input reformat: its value, evaluated for
// each record, as wide as the place the records' fixed form gives it (which is what the value
// reads: the text filled with its encoding's blanks). A name the task's sources place apart is
// read where each record's own source places it.
ReformatStep tableTextStepOf(ProcessingContext* side, const ReformatSettings& settings,
                             FieldDefinition* field) {
  ReformatItem item{};
  item.sourceCount = 1;
  if (vhsourcefields_source_of(field) >= 0 &&
      vhsourcefields_placed_apart(vhtask_current()) != 0) {
    item.sourceKind = kStepComputed;
    item.valueNode = vhflini_placed_bytes(side, field);
    item.dataType = field->layout.positionPart->positional.dataType;
  } else {
    evaluatedItem(side, field, &item);
  }
  item.length = kTableTextWidth;
  ReformatStep step = *vhrfm1in_new_array(1);
  int32_t start = 0;
  int32_t end = 0;
  vhrfm1in_step_init(&item, &settings, 0, kItemFixed, 0, 0, &step, 0, &end, &start);
  // A text filled with one-byte blanks is copied from where the record holds it and filled
  // here, without its value's evaluation.
  const auto* node = static_cast<const ProcessingDescriptor*>(item.valueNode);
  int32_t entry = 0;
  int32_t lastEntry = 0;
  if (node != nullptr && node->kind == kDescCodeBaseValue &&
      XmlSourceRecordDescriptor::tableTextEntries(
          static_cast<const ValueDescriptor*>(node->slot[kCodeValueSlotValue].pointer), &entry,
          &lastEntry)) {
    step.stepCallback = vhrfm1in_table_text_step;
    step.sourcePosition = entry;
    step.sourceLength = lastEntry;
    step.fillByte = ' ';
    step.padPattern = nullptr;
    step.padPatternLength = 0;
  }
  return step;
}

}  // namespace

ReformatInputDescriptor* vhgrfmi(ProcessingContext* side, uint8_t fillByte,
                                 int32_t longest, FieldDefinition** fields,
                                 int32_t count, int32_t* length, bool separateDelimited) {
  ReformatSettings settings{};
  settings.fillByte = fillByte;
  settings.recordLength = longest;
  settings.longestValue = longest;
  std::vector<ReformatStep> made;
  bool delimitedBefore = false;
  for (int32_t i = 0; i < count; ++i) {
    const FieldDefinition* f = fields[i];
    const bool delimited = f->kind == 2 && f->layout.positionPart != nullptr &&
                           f->layout.positionPart->subKind == 2;
    if (f->kind == 2 && tablevaluefield_value(f->layout.positionPart) != nullptr) {
      addMadeStep(&made, tableTextStepOf(side, settings, fields[i]), fillByte, false);
      continue;
    }
    if (delimited && writtenByMembers(f)) {
      // A whole delimited array: every field of it, one after another, each as it stands (an
      // enclosed field with its enclosing characters), so that the records built hold every
      // field of the array as the records read do.
      bool apart = separateDelimited && delimitedBefore;
      for (FieldDefinition* member : fieldsOfArray(fields[i])) {
        addStep(&made, side, settings, member, nullptr, apart);
        apart = separateDelimited;
      }
    } else if (!delimited && countedApart(f)) {
      // An occurrence of a group that holds a group occurring as a record's count says: its
      // fields one after another as the record expanded to its largest counts holds them, each
      // read where the record's counts put it (blanks where the record lacks it).
      for (FieldDefinition* member : membersOf(fields[i])) {
        addStep(&made, side, settings, member, nullptr, false);
      }
    } else {
      addStep(&made, side, settings, fields[i], nullptr,
              separateDelimited && delimited && delimitedBefore);
    }
    delimitedBefore = delimitedBefore || delimited;
  }
  packBitSteps(made);
  return entryOf(made, length);
}

ProcessingDescriptor* vhgrfmi_item_value(const ReformatItemValue& item, int32_t* length,
                                         int32_t* fixedLength) {
  FunctionValue* value = item.newItemValue(item.itemArgument());
  runcontext_get_object_collector()->add(value);
  ProcessingDescriptor* record = valuerecord_from_function_value(value);
  ValueInfo info;
  info.describeValue(*value);
  const bool bits = vhdtclas(info.getDataType()) == kTypeClassBit;
  *length = bits ? (info.getLength() + 7) / 8 : info.getLength();
  *fixedLength = info.getFixedLength() == 0 ? 0 : bits ? info.getLength() / 8 : info.getLength();
  return record;
}

namespace {

// The separator as the target writes it between items; only for a target whose
// itemSeparatorLength is above 0.
const char* separatorBytes(OutputEntry* entry, const TargetConversion* conversion) {
  int32_t length = 0;
  return targetSeparator(entry, conversion, &length);
}

}  // namespace

// The build of a join target's records through its layout: the entry over joined records, the
// record instance it evaluates them in and the target's separator between its items.
struct JoinedLayoutBuild {
  ReformatInputDescriptor* entry;
  RecordInstance* record;
  ValueEvaluationState* state;
  const char* separator;
  int32_t separatorLength;
  char* scratch;  // a record longer than the target's longest is built here
  int32_t scratchSize;
  JoinedTargetNumbers* numbers;  // the records given to the target so far
  double firstNumber;            // the number of the target's first record
};

JoinedLayoutBuild* vhorfmi_joined(TaskDefinition* task, OutputEntry* entry, LayoutItem* items,
                                  ProcessingContext* joined, int32_t longest, uint8_t fillByte,
                                  int32_t* length, JoinedTargetNumbers* numbers) {
  if (items == nullptr || joined == nullptr || joined->joinSides[0] == nullptr ||
      numbers == nullptr || numbers->partitionSize < 0 ||
      (numbers->partitions > 0 && (numbers->amount <= 0 || numbers->byPartition == nullptr))) {
    reportInternalError("vhrfmpln", 9);
  }
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  const int32_t lengths[1] = {longest};
  context.recordLengths = lengths;
  ReformatSettings settings{};
  // Where a side is missing or its value short, in the target's encoding already; the values
  // the conversion writes are filled with the task's fill character converted.
  settings.fillByte = fillByte;
  settings.recordLength = longest;
  settings.longestValue = longest;
  const TargetConversion* conversion = targetConversion(
      task, entry, static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' '));
  const int32_t separatorLength = itemSeparatorLength(entry, conversion);
  auto* build = static_cast<JoinedLayoutBuild*>(vhgtmef(sizeof(JoinedLayoutBuild)));
  std::memset(build, 0, sizeof *build);
  build->numbers = numbers;
  const auto* numbering = static_cast<const RecordNumberRecord*>(entry->recordNumber);
  build->firstNumber = numbering != nullptr ? numbering->start : 1.0;
  *length = 0;
  // An XML layout with values of varying length has its records built by its record descriptor
  // from the steps' values, as a plain record's are.
  RecordDescriptor* builder = vhxmloutput_record_builder(entry);
  build->entry = listEntry(&context, joined, settings, items, conversion, separatorLength, length,
                           builder != nullptr);
  if (builder != nullptr) useRecordBuilder(build->entry, builder, length);
  collectEntryCache(build->entry);
  build->record = static_cast<RecordInstance*>(vhgtmef(sizeof(RecordInstance)));
  recordinstance_init(build->record);
  build->record->errorRoutine = vherrreport_value_error;
  build->state = static_cast<ValueEvaluationState*>(vhgtmef(sizeof(ValueEvaluationState)));
  if (separatorLength > 0) {
    build->separator = separatorBytes(entry, conversion);
    build->separatorLength = separatorLength;
  }
  return build;
}

ReformatInputDescriptor* vhorfmi_joined_writer_entry(JoinedLayoutBuild* build,
                                                     TaskDefinition* task, OutputEntry* entry,
                                                     ProcessingContext* joined, int32_t* length) {
  ReformatInputDescriptor* made = build->entry;
  if (entry->recordNumber != nullptr) {
    // In front of the record as the join's other targets take it: the laid-out record whole,
    // no separator between, converted into the target's encoding.
    const uint8_t fill = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
    int32_t longestAdded = 0;
    int32_t shortestAdded = 0;
    vhrnauto(made, joined, fill, joined->maximumRecordLength, 0,
             targetConversion(task, entry, fill), &longestAdded, &shortestAdded);
    *length += longestAdded;
  }
  vhrfm_settle_copy(made);
  return made;
}

const JoinedTargetWriter* vhorfmi_joined_writer(const OutputEntry* entry) {
  return reinterpret_cast<const JoinedTargetWriter*>(entry->outputSetupData);
}

void vhorfmi_set_joined_writer(OutputEntry* entry, const JoinedTargetWriter* writer) {
  entry->outputSetupData = reinterpret_cast<uintptr_t>(writer);
}

int32_t vhorfmi_joined_items(TaskDefinition* task, OutputEntry* entry, const char** separator) {
  *separator = nullptr;
  const uint8_t fill = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  const TargetConversion* conversion = targetConversion(task, entry, fill);
  const int32_t length = itemSeparatorLength(entry, conversion);
  if (length > 0) *separator = separatorBytes(entry, conversion);
  return length;
}

int64_t vhorfmi_joined_build(JoinedLayoutBuild* build, const unsigned char* joined,
                             int32_t length, uint16_t sources, char* out, int64_t room) {
  RecordInstance* record = build->record;
  ReformatInputDescriptor* entry = build->entry;
  record->data = reinterpret_cast<const char*>(joined);
  record->length = length;
  // Each side's values are read where the input its record came from puts them.
  record->inputIndex = sources;
  // The record's number: the records given to the target (or to the partition it is dealt to)
  // before it, from the first number.
  JoinedTargetNumbers* numbers = build->numbers;
  double before = numbers->given;
  if (numbers->partitions > 0) {
    const auto turn = static_cast<int64_t>(numbers->given) / numbers->amount;
    double& dealt = numbers->byPartition[turn % numbers->partitions];
    before = dealt;
    dealt += 1;
  } else if (numbers->partitionSize > 0) {
    before = static_cast<double>(static_cast<int64_t>(numbers->given) % numbers->partitionSize);
  }
  record->counters[0] = before;
  record->counters[1] = 0;
  record->counters[2] = build->firstNumber;
  numbers->given += 1;
  {
    // The record is the thread's current one while its values are evaluated, so that a value
    // that fails to convert is reported with its bytes and the record, and the run goes on.
    const CurrentRecordScope current(record, build->state);
    valueevaluationstate_init(build->state);
    entry->prepare(entry, record, build->state, nullptr, 0);
  }
  const int32_t needed = entry->length(entry, build->separator, build->separatorLength, 0);
  char* at = out;
  if (needed > room) {
    // Longer than the target's longest record: built aside (the area grows only for a longer
    // record) and cut to it.
    if (needed > build->scratchSize) {
      if (build->scratch != nullptr) vhfrmef(reinterpret_cast<void**>(&build->scratch));
      build->scratch = static_cast<char*>(vhgtmef(needed));
      build->scratchSize = needed;
    }
    at = build->scratch;
  }
  char* cursor = at;
  if (entry->targetDescriptor != nullptr) {
    const int64_t built = vhrfm_build_through_descriptor(entry, at, needed > room ? needed : room);
    if (built < 0) return 0;
    cursor = at + built;
  } else {
    vhDoReformat(&cursor, needed > room ? needed : room, entry->steps, entry->stepCount, nullptr,
                 build->separator, build->separatorLength, 0);
  }
  if (cursor == nullptr) return 0;
  if (at == out) return cursor - out;
  std::memcpy(out, at, static_cast<size_t>(room));
  return room;
}

namespace {

// The value of an offset table the descriptor reads, or none: a value never null (*indicator
// -1), or null by an indicator byte at a fixed place (*indicator its offset from the data).
const ValueDescriptor* tableValueOf(const ProcessingDescriptor* d, int32_t* indicator) {
  *indicator = -1;
  if (d == nullptr || d->kind != kDescCodeBaseValue) return nullptr;
  const auto* null = static_cast<const NullIndicationSpec*>(d->nullIndication);
  if (null != nullptr && null->kind != kNullNever &&
      (!nullindication_get_position(null, indicator) || *indicator < 0)) {
    return nullptr;
  }
  const auto* value = static_cast<const ValueDescriptor*>(d->slot[kCodeValueSlotValue].pointer);
  return XmlSourceRecordDescriptor::readsTableValue(value) ? value : nullptr;
}

// The copy in the area of the value the step evaluates, or none. *indicator: the offset of the
// value's indicator byte when the step or the copy reads it as nillable (the copy of a null
// holds what the key compares), else -1.
const KeyAreaCopySlot* copyOfStep(const ReformatStep& s, const KeyAreaPlan* area,
                                  int32_t* indicator) {
  *indicator = -1;
  if (s.kind != kStepComputed || s.stepCallback != vhrfm1in_value_step || s.nested != 0 ||
      s.conversion != nullptr || s.finishCallback != nullptr || s.reseparate != 0 ||
      s.bitLength > 0) {
    return nullptr;
  }
  const auto* node = static_cast<const ProcessingDescriptor*>(s.valueNode);
  int32_t read = -1;
  const ValueDescriptor* value = tableValueOf(node, &read);
  if (value == nullptr || node->length <= 0) return nullptr;
  for (int32_t i = 0; i < area->copyCount; ++i) {
    const KeyAreaCopySlot& copy = area->copies[i];
    int32_t copied = -1;
    // The same value, copied whole: a table value is always its full length, so the copy is
    // never padded with the key's pad byte. A copy kept as weights (of a table, a transform or
    // the locale) holds no bytes of the value.
    if (copy.weights == nullptr && copy.width == 1 && copy.locale == nullptr &&
        copy.transform == nullptr &&
        tableValueOf(copy.value, &copied) == value && copy.length == node->length &&
        copy.value->length == node->length && (read < 0 || copied < 0 || read == copied)) {
      *indicator = read >= 0 ? read : copied;
      return &copy;
    }
  }
  return nullptr;
}

}  // namespace

int32_t vhrfm_read_key_copies(OutputReformatPlan* plan, const KeyAreaPlan* area, int32_t areaAt) {
  if (plan == nullptr || area == nullptr || area->copyCount == 0) return 0;
  int32_t changed = 0;
  for (int32_t e = 0; e < plan->entryCount; ++e) {
    ReformatInputDescriptor* entry = plan->entries[e];
    if (entry == nullptr || entry->copiedLength > 0) continue;
    for (int32_t i = 0; i < entry->stepCount; ++i) {
      ReformatStep& s = entry->steps[i];
      int32_t indicator = -1;
      const KeyAreaCopySlot* copy = copyOfStep(s, area, &indicator);
      if (copy == nullptr) continue;
      s.stepCallback = indicator >= 0 ? vhrfm1in_key_copy_nillable_step : vhrfm1in_key_copy_step;
      s.copyIndicator = indicator;
      s.sourcePosition = areaAt + copy->target;
      s.sourceLength = copy->length;
      ++changed;
    }
  }
  return changed;
}

int32_t vh_listed_text_converted_from(TaskDefinition* task, OutputEntry* entry,
                                      const InputEntry* first, const InputEntry* last,
                                      ProcessingContext* side, FieldDefinition* field,
                                      int32_t dataType) {
  ReformatItem item{};
  item.dataType = dataType;
  return convertedFrom(side, field, targetConversion(task, entry, ' ', first, last), item);
}

int32_t vh_text_converted_length(int32_t n, int32_t from, int32_t to) {
  return convertedLength(n, from, to);
}

bool vh_text_converts_into(int32_t from, int32_t target) {
  if (from == kEncodingLocal && target == kEncodingAscii) return true;
  return vhfileencodingspec_are_compatible(from, target) == 0;
}
