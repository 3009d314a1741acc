// The join set-up: the control of a join run, its two sides with their keys and value contexts,
// the sides' own tasks, and the outputs with their items; see vhjpath.h.
#include "engine/tasks/vhjpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <initializer_list>
#include <utility>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtaskcur.h"
#include "engine/api/varninternal.h"
#include "engine/conversions/IcuUtilityCreatorOfVarnholt.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/vhvarkey.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/sort/vh2to2.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhflini.h"
#include "engine/definitions/vhflinival.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/definitions/vhjnflt.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/fields/vhrnbyrf.h"
#include "engine/fields/vhrecorddescriptorcreator.h"
#include "engine/files/vhXmlOutput.h"
#include "engine/layouts/OutputLayoutBinding.h"
#include "engine/layouts/ReformattedLayout.h"
#include "engine/partitions/ConditionBasedOutputPartitioner.h"
#include "engine/records/vhdlminf.h"
#include "engine/records/vhgenirl.h"
#include "engine/records/vhopf.h"
#include "engine/records/vhrecproc.h"
#include "engine/records/vhrfmpln.h"
#include "engine/tasks/vhrpini.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhlenhdl.h"
#include "engine/records/vhinf.h"
#include "engine/tasks/vhppctl.h"
#include "talvane/tlv.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

constexpr int32_t kSortTask = 1;
constexpr int32_t kMergeTask = 2;
constexpr int32_t kCopyTask = 3;
constexpr int32_t kLongestRecord = 65535;
constexpr int64_t kPutAreaBytes = 256 << 10;  // an output's records gathered for one release
constexpr int32_t kValueFieldItem = 0;  // a reformat item's value kind: a field
// Join keys computed without a length that the sides' sorts cannot give one order.
constexpr const char* kWholeValuesNotBuilt =
    "not built: join keys the task computes without a length collated alike, one of them "
    "compared by a routine of its own";
constexpr int32_t kRecordNumberItem = 5;  // a reformat item's value kind: RECORDNUMBER
constexpr int kJpathMsgQuit = 77;       // QUIT: a sub-invocation ended with a terminating error
constexpr int kJpathMsgTooManyStreams = 873;  // JTOOMANYSTREAMS: too many input streams for join
constexpr int kJpathMsgDifferentSequences = 840;  // JDIFFSEQUENCE: conflicting sequences for join

void* zeroed(int64_t bytes) {
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// TLV_HIGH_SPEED_JOIN: unset, every means; 1 the hash join; 2 the output leg; 3 both; other
// values none. Sides run in threads of their own only while it is unset.
void readSpeedSwitch(JoinControl* control) {
  const char* text = std::getenv("TLV_HIGH_SPEED_JOIN");
  if (text == nullptr) {
    control->parallelSides = 1;
    control->hashAllowed = 1;
    control->legAllowed = 1;
    return;
  }
  const long value = std::strtol(text, nullptr, 10);
  control->parallelSides = 0;
  control->hashAllowed = value == 1 || value == 3 ? 1 : 0;
  control->legAllowed = value == 2 || value == 3 ? 1 : 0;
}

FieldDefinition* resolve(TaskDefinition* task, void* reference, int32_t referenceKind,
                         const TextPosition* at) {
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  context.task = task;
  FieldDefinition* field =
      fieldresolution_resolve_field(reference, referenceKind == 1 ? 1 : 0, &context, at);
  while (field != nullptr && field->kind == 5 && field->aliased != nullptr) field = field->aliased;
  if (field == nullptr) {
    // The resolution reported the name.
    if (vhmsg_first_pending() != nullptr) vhperr_raise_pending();
    vhinterr("vhcetij_new_side", 1);
  }
  return field;
}

constexpr int32_t kNullIfEmpty = 2;

// The byte a side's sort fills a short key with: the /PADKEY character, else a blank.
uint8_t keyFill(const TaskDefinition* task) {
  return static_cast<uint8_t>(task->padKeyGiven != 0 ? task->padKeyByte : ' ');
}

// The display decimals with a sign: leading or trailing, separate or embedded, and both zoned
// forms.
bool signDisplayDecimal(uint32_t type) {
  return type == 2 || type == 3 || type == 4 || type == 5 || type == 7 || type == 18;
}

// Keys read by value pair when both sides read them so: datetimes whatever their masks, numbers
// in scientific notation, display decimals of one type and length.
bool pairedByValue(const JoinKeyItem& a, const JoinKeyItem& b) {
  if (a.valueRoutine == nullptr || a.valueRoutine != b.valueRoutine || a.dataType != b.dataType)
    return false;
  return !signDisplayDecimal(a.dataType) || a.length == b.length;
}

// A number whose value can be written as plain numeric text: the decimal, packed and binary
// integer types (floating-point numbers, scientific notation and literals cannot).
bool writtenAsNumericText(uint32_t type) {
  return type != kTypeFloat && type != kTypeDouble && type != kTypeAlternateFloat &&
         type != kTypeScientific && (type == kTypeEditedNumeric ||
                                     vh_numeric_text_routine(static_cast<int32_t>(type)) != nullptr);
}

// Keys that are numbers of different types (a packed key against a binary or an edited one, a
// display decimal of another length) pair by value: each value that is not already numeric text
// is written as such when it is extracted, and both compare as edited numerics. Each side's
// sort orders its own values by value, so the merge join meets them in one order. False, with
// nothing changed, when a key is no such number.
bool pairByNumericText(JoinControl* control, JoinKeyItem* a, JoinKeyItem* b) {
  if (!writtenAsNumericText(a->dataType) || !writtenAsNumericText(b->dataType)) return false;
  NumericTextWorkArea* area = a->numberText != nullptr   ? a->numberText
                              : b->numberText != nullptr ? b->numberText
                                                         : vh_new_numeric_text_area();
  for (auto [item, side] : {std::pair{a, control->left}, std::pair{b, control->right}}) {
    item->numberText = area;
    item->valueRoutine = nullptr;
    item->compare = nullptr;
    if (item->dataType == kTypeEditedNumeric) continue;
    item->textRoutine = vh_numeric_text_routine(static_cast<int32_t>(item->dataType));
    // The text of a value takes at most two bytes a source byte (packed), a sign and a point.
    if (side->numberWork == nullptr) {
      side->numberWork = static_cast<char*>(vhgtmef(2 * static_cast<int64_t>(side->longest) + 64));
    }
  }
  return true;
}

// Keys of which one is a floating-point number or a number in scientific notation and the other
// a number of another type pair by value as doubles: each value is read as the nearest double
// when it is extracted (decimal, packed and binary values through their numeric text). The
// readings keep each side's order, so the merge join meets both sides in one order. False, with
// nothing changed, when a key is no such number (alternate floats are not read as doubles). An
// edited numeric is read by its digits as its side's sort compares them
// (vh_edited_numeric_plain), which keeps that order.
bool pairByDouble(JoinControl* control, JoinKeyItem* a, JoinKeyItem* b) {
  const auto floating = [](uint32_t type) {
    return type == kTypeFloat || type == kTypeDouble || type == kTypeScientific;
  };
  const auto readable = [&](uint32_t type) {
    return floating(type) || type == kTypeEditedNumeric ||
           (type != kTypeAlternateFloat &&
            vh_numeric_text_routine(static_cast<int32_t>(type)) != nullptr);
  };
  if (!readable(a->dataType) || !readable(b->dataType)) return false;
  if (!floating(a->dataType) && !floating(b->dataType)) return false;
  for (auto [item, side] : {std::pair{a, control->left}, std::pair{b, control->right}}) {
    item->byDouble = 1;
    // An edited numeric keeps the characters its digits are read by.
    if (item->dataType != kTypeEditedNumeric) item->numberText = nullptr;
    item->valueRoutine = nullptr;
    item->compare = nullptr;
    item->textRoutine = nullptr;
    if (floating(item->dataType)) continue;
    if (item->dataType != kTypeEditedNumeric)
      item->textRoutine = vh_numeric_text_routine(static_cast<int32_t>(item->dataType));
    if (side->numberWork == nullptr) {
      side->numberWork = static_cast<char*>(vhgtmef(2 * static_cast<int64_t>(side->longest) + 64));
    }
  }
  return true;
}

// The comparison of a key's values as they stand in the record, by their type; none for
// character data and for types whose values must be converted before they compare.
int (*comparisonOf(uint32_t type))(const void*, int32_t, const void*, int32_t) {
  switch (type) {
    case kTypeUnsignedDecimal: return vh_compare_digit_strings;
    case kTypePacked: return vh_compare_packed;
    case kTypeSignedInteger: return vhcmpsi;
    case kTypeUnsignedInteger: return vhcmpui;
    default: return nullptr;
  }
}

// A positional field's place, or false. A field a record's counts place lies at no one place
// of every record: it is read where each record's counts put it (engine/fields/CountedGroups.h).
bool fixedPlace(const FieldDefinition* field, int32_t* position, int32_t* length) {
  if (field->kind != 2 || field->layout.positionPart == nullptr) return false;
  const PositionPart* part = field->layout.positionPart;
  if (part->subKind != 1 || part->positional.length <= 0 ||
      part->positional.occurrenceCount > 1 || field->layout.nullIndication > 1 ||
      vh_counted_placed(vhtask_current(), field)) {
    return false;
  }
  *position = part->positional.startPosition - 1;
  *length = part->positional.length;
  return true;
}

uint32_t dataTypeOf(ProcessingContext* context, FieldDefinition* field,
                    ProcessingDescriptor** value) {
  FieldProcessingInfo* info = vhflini(context, field);
  if (info == nullptr || info->valueDescriptor == nullptr) vhinterr("vhcetij_new_side", 2);
  *value = info->valueDescriptor;
  return info->dataType;
}

// A binary integer field of big-endian byte order (its encoding's byte-order code 1).
bool bigEndianInteger(ProcessingContext* context, FieldDefinition* field) {
  constexpr int32_t kBigEndianOrder = 1;
  const FieldProcessingInfo* info = vhflini(context, field);
  return (info->dataType == kTypeSignedInteger || info->dataType == kTypeUnsignedInteger) &&
         info->encoding != nullptr && info->encoding->code == kBigEndianOrder;
}

int32_t inputCount(const JoinSide* side) {
  int32_t n = 0;
  for (const InputEntry* e = side->inputs.head; e != nullptr; e = e->next) {
    ++n;
    if (e == side->inputs.tail) break;
  }
  return n;
}

// The side's size in bytes from its files; a source that is no plain file makes it unknown.
void vhjoin_estimate(JoinSideRun* side) {
  double bytes = 0;
  for (InputEntry* e = side->definition->inputs.head; e != nullptr; e = e->next) {
    const FileSourcePart* file = vhinf_get_file(e);
    struct stat st{};
    if (file != nullptr && file->name != nullptr && file->nameLength > 0) {
      char name[4096];
      const size_t n = static_cast<size_t>(file->nameLength) < sizeof name - 1
                           ? static_cast<size_t>(file->nameLength)
                           : sizeof name - 1;
      std::memcpy(name, file->name, n);
      name[n] = '\0';
      if (::stat(name, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes += static_cast<double>(st.st_size);
      } else {
        side->unknownSize = 1;
      }
    } else {
      side->unknownSize = 1;
    }
    if (e == side->definition->inputs.tail) break;
  }
  side->estimate = side->unknownSize != 0 && bytes == 0 ? 104857600.0 : bytes;
}

ProcessingContext* joinedContext(JoinControl* control);

// Whether a listed reformat names a value computed from the joined record (a derived field over
// the sides' fields, the number of the record in its target), which no side holds as it is.
bool listsComputedValue(TaskDefinition* task, void* reformat) {
  for (auto* item = static_cast<LayoutItem*>(reformat); item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value != nullptr && value->valueKind == kRecordNumberItem) return true;
    if (value == nullptr || value->valueKind != kValueFieldItem) continue;
    auto* node = static_cast<ValueNode*>(value->node);
    if (node->joinSide != 0) continue;
    if (resolve(task, node->target, node->referenceKind, &node->nameLocation)->kind == 3) {
      return true;
    }
  }
  return false;
}

// Whether a listed reformat names a side's field that no one place of each record holds: a
// whole array after a group that occurs as a record's count says, or a field over such groups
// (a whole counted group, an occurrence of a group holding one). It is laid out over the joined
// record as a plain record's reformat writes it, member by member, each where the side's record's
// counts put it.
bool listsCountedMembers(TaskDefinition* task, void* reformat) {
  for (auto* item = static_cast<LayoutItem*>(reformat); item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != kValueFieldItem) continue;
    auto* node = static_cast<ValueNode*>(value->node);
    if (node->joinSide != 1 && node->joinSide != 2) continue;
    const FieldDefinition* field =
        resolve(task, node->target, node->referenceKind, &node->nameLocation);
    if (!vh_counted_placed(task, field)) continue;
    if (field->layout.positionPart->positional.occurrenceCount > 1 ||
        vh_counted_over_groups(task, field)) {
      return true;
    }
  }
  return false;
}

// The join builds a target's records before the target's partitioner places them. A target
// that numbers its records within each partition (RECORDNUMBER EACHPARTITION) is told the
// partition each record goes to where its partitioner places records by a count of them alone
// (RANDOM: PARTITIONCOUNT dealing a whole number of records a turn, PARTITIONSIZE of a whole
// number of records), which depends on nothing but the record's place among those the target
// is given. A scheme by sizes in bytes places a record by its bytes as the target writes them,
// after the join has laid it out: partitionUnknown is set for it, and such a target's writer lays
// its records out (laidOutByWriter). A target's checks refuse a scheme by field values for a task
// that is neither a sort nor a merge (the target's writer is a copy).
struct TargetCount {
  JoinedTargetNumbers numbers;
  bool partitionUnknown;  // numbered within partitions the join cannot tell
};

void targetNumbers(TaskDefinition* task, OutputEntry* entry, TargetCount* count) {
  const auto* numbering = static_cast<const RecordNumberRecord*>(entry->recordNumber);
  TargetFilePart* file = vhopf_get_file(entry);
  const PartitionScheme* scheme = file != nullptr ? vhopf_scheme(file, task) : nullptr;
  if (numbering == nullptr || numbering->eachPartition == 0 || scheme == nullptr) return;
  const PartitionSizeOption* option = scheme->sizeOption;
  const auto whole = [](double n) { return n == static_cast<double>(static_cast<int64_t>(n)); };
  JoinedTargetNumbers* numbers = &count->numbers;
  if (scheme->distribution == 0 && option != nullptr && option->sizeKind == 2 &&
      option->sizeValue.count > 0) {
    // One record a turn when the scheme gives no amount.
    const auto* amount = static_cast<const RandomChunkSize*>(scheme->distributionDetails);
    const bool given = amount != nullptr && amount->chunkSize > 0;
    if (!given || (amount->chunkUnit != 0 && whole(amount->chunkSize))) {
      numbers->partitions = option->sizeValue.count;
      numbers->amount = given ? static_cast<int64_t>(amount->chunkSize) : 1;
      numbers->byPartition = static_cast<double*>(
          zeroed(static_cast<int64_t>(sizeof(double)) * numbers->partitions));
      return;
    }
  }
  if (scheme->distribution == 0 && option != nullptr && option->sizeKind == 1 &&
      option->sizeValue.size != nullptr && option->sizeValue.size->chunkUnit == 2 &&
      option->sizeValue.size->chunkSize >= 1 && whole(option->sizeValue.size->chunkSize)) {
    numbers->partitionSize = static_cast<int64_t>(option->sizeValue.size->chunkSize);
    return;
  }
  if (scheme->distribution == 1) return;  // refused by the target's checks (INTSKFLD)
  count->partitionUnknown = true;
}

// Points each listed item at the field it names, as a layout's items are made: the joined
// record's context reads a side's field through its item's reference.
void resolveListed(TaskDefinition* task, void* reformat) {
  for (auto* item = static_cast<LayoutItem*>(reformat); item != nullptr; item = item->next) {
    const ValueSpec* value = item->itemValue;
    if (value == nullptr || value->valueKind != kValueFieldItem) continue;
    auto* node = static_cast<ValueNode*>(value->node);
    if (node->referenceKind == 1) continue;
    FieldResolutionContext context{};
    fieldresolutioncontext_init(&context);
    context.task = task;
    FieldDefinition* field = fieldresolution_resolve_field(node->target, 0, &context,
                                                           &node->nameLocation);
    if (field == nullptr) vhinterr("vhcetij_new_side", 2);  // resolved when it was checked
    node->target = field;
    node->referenceKind = 1;
    node->resolutionState = 1;
  }
}

}  // namespace

int32_t sideBlank(const JoinSideRun* side, uint8_t blank[4]) {
  return vhinf_wide_records(&side->definition->inputs, blank);
}

namespace {

// The blank that fills a character item where its value is null, short or on the missing side,
// when it is wider than a byte: that of the field's own encoding, else that of its side's
// records in UTF-16 or UTF-32 of a given byte order.
void itemBlank(const JoinSideRun* side, const FieldProcessingInfo* info, JoinOutputItem* item) {
  int32_t width = 0;
  space_in_encoding(kTypeCharacter, info->encoding, item->blank, &width);
  if (width == 0 && info->encoding == nullptr) width = sideBlank(side, item->blank);
  item->blankWidth = width > 1 ? width : 0;
}

// The byte that fills a target's items where their blank is one byte: the join's fill byte in
// the target's encoding, as the target pads its records (a blank is X'40' in an EBCDIC code
// page).
uint8_t targetFillByte(OutputEntry* entry, uint8_t fill) {
  unsigned char* converted = nullptr;
  int32_t length = 0;
  vhrpini_output_pad(vhgtotyp(entry), entry, &fill, &converted, &length);
  return fill;
}

// A side's value written into a target that reads its text otherwise, converted as a plain
// record's listed reformat converts it (vh_listed_text_converted_from): text of the side's
// records' encoding, of a field's own, or that the engine holds in the task's characters (a
// derived CHARACTER field over text of another encoding; vhflini_written_text_encoding). A fixed
// length takes the room the converted text may need, filled with the target's blank.
void textIntoTarget(TaskDefinition* task, OutputEntry* entry, const JoinControl* control,
                    JoinSideRun* side, FieldDefinition* field, const FieldProcessingInfo* info,
                    JoinOutputItem* item) {
  const TargetFilePart* file = vhopf_get_file(entry);
  if (file == nullptr) return;
  const int32_t from = vh_listed_text_converted_from(
      task, entry, side->definition->inputs.head, side->definition->inputs.tail, side->context,
      field, static_cast<int32_t>(info->dataType));
  if (from < 0) return;
  const int32_t target = file->encoding;
  const int32_t limit = item->fixedLength > 0 ? item->fixedLength : control->joinedRecordLength;
  UnicodeConverterOfVarnholt* converter = unicode_converter_new();
  converter->setUpByEncodings(static_cast<EncodingEnum>(from), 0,
                              static_cast<EncodingEnum>(target), 0, limit > 0 ? limit : 1, true,
                              0, false);
  item->conversion = converter;
  if (item->fixedLength > 0)
    item->fixedLength = vh_text_converted_length(item->fixedLength, from, target);
  if (task->padByteGiven != 0) return;
  FieldEncodingDescriptor* descriptor = nullptr;
  makeCharEncodingDescriptor(static_cast<EncodingEnum>(target), &descriptor);
  int32_t width = 0;
  space_in_encoding(kTypeCharacter, descriptor, item->blank, &width);
  item->blankWidth = width > 1 ? width : 0;
}

// The length every value of a side's field has in the records of the side's input (0-based
// among the side's), read as that input's own source places it; 0 when it varies or the input
// lacks the name. A name other sources hold too stands for one value per source, of no one
// length, but each source's own field may have one (an XML text of the offset table).
int32_t heldLength(JoinSideRun* run, FieldDefinition* field, const JoinKeyItem& own,
                   int32_t input) {
  if (own.kind == kJoinValueFixed) return own.length;
  int32_t missing = 0;
  if (own.kind != kJoinValueEvaluated || vhsourcefields_source_of(field) < 0 ||
      vhsourcefields_field_of_source(vhtask_current(), field, run->firstInput + input,
                                     &missing) == nullptr) {
    return 0;
  }
  return vhflini_own_fixed_length(run->context, own.field);
}

// The items of a reformat: its side fields, or both whole records without one. *longest grows
// to the longest record they can make. count counts the records given to the target, which
// its record numbers count from (one count for all the target's reformats).
JoinOutputItem* reformatItems(TaskDefinition* task, JoinControl* control, OutputEntry* entry,
                              void* reformat, int32_t itemCount, int64_t* longest,
                              TargetCount* count) {
  JoinOutputItem* items = nullptr;
  JoinOutputItem** tail = &items;
  const uint8_t fillByte = targetFillByte(entry, control->fillByte);
  const auto add = [&](int32_t side, FieldDefinition* field) {
    auto* item = static_cast<JoinOutputItem*>(zeroed(sizeof(JoinOutputItem)));
    JoinSideRun* run = side == 1 ? control->left : control->right;
    item->side = side;
    item->field = field;
    item->fillByte = fillByte;
    if (field != nullptr) {
      vhcetij_value_source(run, field, &item->source);
      if (item->source.kind == kJoinValueFixed) item->fixedLength = item->source.length;
      if (item->source.kind == kJoinValueEvaluated) {
        // A value of one length (a derived field, a field that may be null) keeps it where the
        // record lacks the side, as a field at a fixed place does: filled.
        int32_t previousMaximum = 0;
        const FieldProcessingInfo* info =
            vh_field_descriptor_get_or_add(run->context, field, &previousMaximum);
        if (info->fixedLength != 0 && info->length > 0) {
          item->fixedLength = static_cast<int32_t>(info->length);
        } else if (run->inputsApart == 0) {
          item->fixedLength = heldLength(run, field, item->source, 0);
        }
      }
      const FieldProcessingInfo* info = vhflini(run->context, field);
      if (task->padByteGiven == 0 && info->dataType == kTypeCharacter) {
        itemBlank(run, info, item);
      }
      if (run->inputsApart != 0) {
        // Each input of the side holds the field where its own header or delimiters put it.
        item->bySource = static_cast<JoinKeyItem*>(
            zeroed(static_cast<int64_t>(sizeof(JoinKeyItem)) * run->inputCount));
        for (int32_t input = 0; input < run->inputCount; ++input) {
          vhcetij_value_source(run, field, &item->bySource[input], input);
        }
        // A fixed length holds only where every input holds the field at one length.
        item->fixedLength = heldLength(run, field, item->bySource[0], 0);
        for (int32_t input = 1; input < run->inputCount; ++input) {
          if (heldLength(run, field, item->bySource[input], input) != item->fixedLength)
            item->fixedLength = 0;
        }
      }
      textIntoTarget(task, entry, control, run, field, info, item);
    }
    *tail = item;
    tail = &item->next;
    return item;
  };
  if (itemCount > 0 && reformat != nullptr) {
    if (const ReformattedLayout* layout = output_layout_bound(reformat)) {
      // A layout writes the sides' fields it names, each as the side holds it, or lays its
      // converted, enclosed or delimited values out over the joined record.
      std::vector<SideFieldAsRead> fields;
      if (!output_layout_join_fields(layout, &fields)) {
        auto* item = static_cast<JoinOutputItem*>(zeroed(sizeof(JoinOutputItem)));
        int32_t length = 0;
        item->laidOut = vhorfmi_joined(task, entry, layout->getItems(), joinedContext(control),
                                       control->joinedRecordLength, fillByte, &length,
                                       &count->numbers);
        if (length > *longest) *longest = length;
        return item;
      }
      for (const SideFieldAsRead& field : fields) add(field.side, field.field);
      reformat = nullptr;
    }
    if (reformat != nullptr &&
        (listsComputedValue(task, reformat) || listsCountedMembers(task, reformat))) {
      // Computed over each joined record as a layout's values are (each side's field read
      // within its side's part), the listed fields with it.
      resolveListed(task, reformat);
      auto* item = static_cast<JoinOutputItem*>(zeroed(sizeof(JoinOutputItem)));
      int32_t length = 0;
      item->laidOut = vhorfmi_joined(task, entry, static_cast<LayoutItem*>(reformat),
                                     joinedContext(control), control->joinedRecordLength,
                                     fillByte, &length, &count->numbers);
      if (length > *longest) *longest = length;
      return item;
    }
    // Listed fields go out separated by a delimited target's separator, as a copy's do.
    const char* separator = nullptr;
    const int32_t separatorLength =
        reformat != nullptr ? vhorfmi_joined_items(task, entry, &separator) : 0;
    for (auto* item = static_cast<LayoutItem*>(reformat); item != nullptr; item = item->next) {
      const ValueSpec* value = item->itemValue;
      // The grammar makes a reformat item of a field or of RECORDNUMBER, which is laid out
      // above with the values computed over the joined record.
      if (value == nullptr || value->valueKind != kValueFieldItem) vhinterr("vhcetij_items", 1);
      auto* node = static_cast<ValueNode*>(value->node);
      // The target's check names the side of every field named without it (464 when both
      // sides' sources hold the name; a place-based item without its side is such a name);
      // derived fields are laid out above.
      if (node->joinSide != 1 && node->joinSide != 2) vhinterr("vhcetij_items", 2);
      FieldDefinition* field =
          resolve(task, node->target, node->referenceKind, &node->nameLocation);
      JoinOutputItem* added = add(node->joinSide, field);
      if (item != reformat) {
        added->separator = separator;
        added->separatorLength = separatorLength;
      }
    }
  } else {
    add(1, nullptr);
    add(2, nullptr);
  }
  const JoinOutputLists lists = vhcetij_output_lists(control, items);
  const int64_t length = vhcetij_fixed_output_length(control, &lists);
  if (length > *longest) *longest = length;
  return items;
}

// The context of the joined records a target's selection reads: each field named with its side
// is read in that side's context within the side's part of the record.
ProcessingContext* joinedContext(JoinControl* control) {
  if (control->joinedContext != nullptr) return control->joinedContext;
  auto* context = static_cast<ProcessingContext*>(zeroed(sizeof(ProcessingContext)));
  context->maximumRecordLength = control->joinedRecordLength;
  context->padByte = control->fillByte;
  // Its comparisons fill short values as the sides' contexts do (the key fill byte).
  context->keyFillByte = control->keyFillByte;
  context->joinSides[0] = control->left->context;
  context->joinSides[1] = control->right->context;
  context->joinSideScans[0] = control->left->scanInfo;
  context->joinSideScans[1] = control->right->scanInfo;
  context->joinedLeftSlots = control->leftSlots;
  for (const JoinSideRun* side : {control->left, control->right}) {
    context->joinSideFirstInput[side->sideNumber - 1] = side->firstInput;
    context->joinSideInputScans[side->sideNumber - 1] = side->inputScans;
  }
  control->joinedContext = context;
  return context;
}

// How a side's sources lie in a source test's range: 0 none of them, 1 all, 2 some.
int32_t sideInRange(const JoinSideRun* side, const SourceNumberRange& range) {
  int32_t in = 0;
  int32_t out = 0;
  for (const InputEntry* e = side->definition->inputs.head; e != nullptr; e = e->next) {
    if (e->number >= range.low && e->number <= range.high) {
      ++in;
    } else {
      ++out;
    }
    if (e == side->definition->inputs.tail) break;
  }
  return in == 0 ? 0 : out == 0 ? 1 : 2;
}

struct JoinedSourceTests {
  JoinControl* control;
  std::vector<const ComparisonNode*> mapped;  // a test reached twice is mapped once
};

// A source test's table over the slots of a joined record's sources: the left side's slot count
// (4 bytes), then a byte per left slot and a byte per right slot, 1 where the slot holds a
// source of the test.
constexpr int32_t kSourceTableHeader = 4;

// The routine of a source test of joined records: whether the record's left or right slot
// (vhjoin_joined_sources) holds a source of the test, from the test's table of both sides' slots.
int joinedSourceRoutine(const void* number, int32_t length, const void* table, int32_t) {
  if (length != 2) vhinterr("vhjoin_source_test", 1);
  uint16_t sources = 0;
  std::memcpy(&sources, number, sizeof sources);
  int32_t leftSlots = 0;
  std::memcpy(&leftSlots, table, sizeof leftSlots);
  const auto* holds = static_cast<const uint8_t*>(table) + kSourceTableHeader;
  return holds[vhjoin_side_slot(sources, 1, leftSlots)] |
         holds[leftSlots + vhjoin_side_slot(sources, 2, leftSlots)];
}

// Maps a source test's range of source numbers onto the slots of a joined record's sources: a
// record of a named source is in every joined record that holds it. A test that holds for some
// sources of one side and not for others numbers that side's records.
void mapJoinedSourceTest(ComparisonNode* test, void* argument) {
  auto* tests = static_cast<JoinedSourceTests*>(argument);
  for (const ComparisonNode* done : tests->mapped) {
    if (done == test) return;
  }
  tests->mapped.push_back(test);
  const JoinControl* control = tests->control;
  const auto* range = static_cast<const SourceNumberRange*>(test->rightValue);
  // Slot 0 stands for a missing side, slot 1 + n for the side's input n.
  const int64_t bytes =
      kSourceTableHeader + control->leftSlots + control->right->inputCount + 1;
  auto* table = static_cast<uint8_t*>(zeroed(bytes));
  std::memcpy(table, &control->leftSlots, sizeof control->leftSlots);
  for (JoinSideRun* side : {control->left, control->right}) {
    if (sideInRange(side, *range) == 2) side->numbered = 1;
    uint8_t* slots = table + kSourceTableHeader + (side->sideNumber - 1) * control->leftSlots;
    int32_t input = 0;
    for (const InputEntry* e = side->definition->inputs.head; e != nullptr; e = e->next) {
      slots[input + 1] = e->number >= range->low && e->number <= range->high ? 1 : 0;
      ++input;
      if (e == side->definition->inputs.tail) break;
    }
  }
  test->routine = reinterpret_cast<void*>(&joinedSourceRoutine);
  test->rightValue = table;
  test->rightLength = static_cast<int32_t>(bytes);
}

void mapJoinedSourceTests(JoinControl* control) {
  JoinedSourceTests tests{control, {}};
  for (const JoinOutputPlan* plan = control->outputs; plan != nullptr; plan = plan->next) {
    // The conditions of a scheme the target's writer places the joined records by.
    for (int32_t c = 0; plan->writer != nullptr && c < plan->writer->conditionCount; ++c) {
      vhcondition_visit_source_tests(plan->writer->conditions[c], &mapJoinedSourceTest, &tests);
    }
    if (plan->testsSides == 0) continue;
    for (int32_t g = 0; g < plan->selection->groupCount; ++g) {
      vhcondition_visit_source_tests(plan->selection->groups[g].tree, &mapJoinedSourceTest,
                                     &tests);
    }
  }
}

// Whether the target's reformat, or a reformat of one of its groups, writes a value of the
// record's number.
bool writesRecordNumbers(TaskDefinition* task, const OutputEntry* entry) {
  const auto numbered = [task](void* reformat, int32_t count) {
    return count > 0 && reformat != nullptr && output_layout_bound(reformat) == nullptr &&
           vhrnbyrf_written(static_cast<LayoutItem*>(reformat), task) != 0;
  };
  if (numbered(entry->reformat, entry->reformatItemCount)) return true;
  for (const SelectionItem* g = entry->selections; g != nullptr; g = g->nextSelection) {
    if (numbered(g->reformatItems, g->reformatItemCount)) return true;
  }
  return false;
}

// A target whose partitions the join cannot tell its records apart by: a scheme by conditions,
// which read the sides' fields of the joined record, or partitions taking records by their bytes
// as the target writes them while the records number themselves within each. Its writer is
// handed the joined records: its partitioner places each, and the writer lays it out, numbered
// within its partition, as a plain record's writer does.
bool laidOutByWriter(TaskDefinition* task, OutputEntry* entry, const TargetCount& count) {
  TargetFilePart* file = vhopf_get_file(entry);
  const PartitionScheme* scheme = file != nullptr ? vhopf_scheme(file, task) : nullptr;
  if (scheme == nullptr) return false;
  return scheme->distribution == 2 || (count.partitionUnknown && writesRecordNumbers(task, entry));
}

// Whether group i of a target's selection takes the records it selects: an include (the one a
// record is taken by), or the first group when there are omits only (the records no omit
// drops).
bool groupTakes(const RecordSelection* selection, int32_t i) {
  constexpr int32_t kIncludeMatching = 0;
  constexpr int32_t kIncludeAll = 1;
  const int32_t action = selection->groups[i].action;
  return selection->anyInclude != 0 ? action == kIncludeMatching || action == kIncludeAll
                                    : i == 0;
}

// The build over the joined records of a reformat list (none writes both sides' records as they
// stand), the target's own number in front; *length grows to its longest record.
ReformatInputDescriptor* writerLayout(TaskDefinition* task, JoinControl* control,
                                      OutputEntry* entry, void* reformat, TargetCount* count,
                                      int32_t* length) {
  auto* items = static_cast<LayoutItem*>(reformat);
  if (const ReformattedLayout* layout = output_layout_bound(reformat)) {
    items = layout->getItems();
  } else {
    resolveListed(task, reformat);
  }
  int32_t made = 0;
  JoinedLayoutBuild* build =
      vhorfmi_joined(task, entry, items, joinedContext(control), control->joinedRecordLength,
                     targetFillByte(entry, control->fillByte), &made, &count->numbers);
  ReformatInputDescriptor* layout =
      vhorfmi_joined_writer_entry(build, task, entry, joinedContext(control), &made);
  *length = std::max(*length, made);
  return layout;
}

// The writer's set-up of such a target: for each of its groups that takes records the build of
// the group's reformat over the joined records, else of the target's (none writes both sides'
// records as they stand), a list two groups share built once; the scheme's conditions over
// them, their source tests reading the sources the join puts behind each record.
const JoinedTargetWriter* targetWriter(TaskDefinition* task, JoinControl* control,
                                       OutputEntry* entry, const RecordSelection* selection,
                                       TargetCount* count) {
  TargetFilePart* file = vhopf_get_file(entry);
  auto* writer = static_cast<JoinedTargetWriter*>(zeroed(sizeof(JoinedTargetWriter)));
  const int32_t groups = selection != nullptr ? selection->groupCount : 0;
  writer->layoutCount = groups > 0 ? groups : 1;
  writer->layouts = static_cast<ReformatInputDescriptor**>(
      zeroed(static_cast<int64_t>(sizeof(ReformatInputDescriptor*)) * (writer->layoutCount + 1)));
  void* own = entry->reformatItemCount > 0 ? entry->reformat : nullptr;
  std::vector<std::pair<void*, ReformatInputDescriptor*>> built;
  const SelectionItem* g = groups > 0 ? entry->selections : nullptr;
  for (int32_t i = 0; i < writer->layoutCount; ++i, g = g != nullptr ? g->nextSelection : nullptr) {
    void* list = own;
    if (g != nullptr && g->reformatItemCount > 0 && g->reformatItems != nullptr) {
      list = g->reformatItems;
    }
    if (list == nullptr || (groups > 0 && !groupTakes(selection, i))) continue;
    for (const auto& [made, layout] : built) {
      if (made == list) writer->layouts[i] = layout;
    }
    if (writer->layouts[i] == nullptr) {
      writer->layouts[i] = writerLayout(task, control, entry, list, count, &writer->layoutLength);
      built.emplace_back(list, writer->layouts[i]);
    }
  }
  const PartitionScheme* scheme = vhopf_scheme(file, task);
  if (scheme->distribution == 2) {
    std::vector<ConditionEvalNode*> conditions;
    vh_partition_condition_trees(scheme, task, joinedContext(control), &conditions);
    writer->conditionCount = static_cast<int32_t>(conditions.size());
    writer->conditions = static_cast<ConditionEvalNode**>(
        zeroed(static_cast<int64_t>(sizeof(ConditionEvalNode*)) * (writer->conditionCount + 1)));
    std::copy(conditions.begin(), conditions.end(), writer->conditions);
  }
  return writer;
}

// The items of one output: its reformat's side fields, or both whole records; with record
// selections left to the joined records, the selection and the items of each of its groups (an
// include with a reformat of its own writes that one). A target whose writer lays its records
// out (laidOutByWriter) is handed the joined records as they are.
JoinOutputPlan* outputPlan(TaskDefinition* task, JoinControl* control, OutputEntry* entry) {
  auto* plan = static_cast<JoinOutputPlan*>(zeroed(sizeof(JoinOutputPlan)));
  int64_t longest = 0;
  auto* count = static_cast<TargetCount*>(zeroed(sizeof(TargetCount)));
  targetNumbers(task, entry, count);
  const bool byWriter = laidOutByWriter(task, entry, *count);
  if (!byWriter) {
    plan->items = reformatItems(task, control, entry, entry->reformat, entry->reformatItemCount,
                                &longest, count);
  }
  if (entry->selections != nullptr) {
    plan->selection = vh_new_output_selection(joinedContext(control), entry->selections, -1.0,
                                              nullptr);
    // Its source tests read the sides a joined record holds (mapJoinedSourceTests).
    if (plan->selection != nullptr && plan->selection->testsSource != 0) plan->testsSides = 1;
    plan->groupItems = static_cast<JoinOutputItem**>(
        zeroed(static_cast<int64_t>(sizeof(JoinOutputItem*)) * (plan->selection->groupCount + 1)));
    int32_t i = 0;
    for (SelectionItem* g = entry->selections; !byWriter && g != nullptr;
         g = g->nextSelection, ++i) {
      plan->groupItems[i] = g->reformatItemCount > 0 && g->reformatItems != nullptr
                                ? reformatItems(task, control, entry, g->reformatItems,
                                                g->reformatItemCount, &longest, count)
                                : plan->items;
    }
  }
  if (byWriter) {
    plan->writer = targetWriter(task, control, entry, plan->selection, count);
    longest = static_cast<int64_t>(control->joinedRecordLength) + kJoinedWriterTrailer;
  }
  plan->longest = static_cast<int32_t>(longest < 1 ? 1 : longest > kLongestRecord ? kLongestRecord
                                                                                    : longest);
  plan->record = static_cast<unsigned char*>(zeroed(plan->longest + 1));
  plan->putRoom = std::max<int64_t>(kPutAreaBytes, 2 + static_cast<int64_t>(plan->longest));
  plan->putArea = static_cast<char*>(vhgtmef(plan->putRoom));
  plan->putRecords = static_cast<char**>(vhgtmef(sizeof(char*) * kJoinPutRecords));
  return plan;
}

// The copy task that writes one output's records, released to it by the join: laid out, or the
// joined records for a writer that lays them out (writer), within memory bytes.
TaskDefinition* outputTask(const TaskDefinition* task, const OutputEntry* entry, int32_t longest,
                           const JoinedTargetWriter* writer, double memory) {
  auto* copy = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  std::memcpy(copy, task, sizeof(TaskDefinition));
  copy->taskType = kCopyTask;
  // Its share of the join memory, not the join's whole memory.
  copy->memoryLimit = memory;
  copy->inputList = InputList{};
  copy->outputList = OutputList{};
  copy->keys = nullptr;
  copy->layoutFields = copy->layoutFieldsTail = nullptr;
  copy->valueFields = copy->valueFieldsTail = nullptr;
  copy->namedConditions = copy->namedConditionsTail = nullptr;
  copy->taskSelections = copy->taskSelectionsTail = nullptr;
  copy->joinSides = copy->joinSidesTail = copy->currentJoinSide = nullptr;
  copy->joinSpec = nullptr;
  copy->summarizedFields = nullptr;
  copy->notSortedOutput = 0;
  copy->joinSideCount = 0;
  InputEntry* input = nullptr;
  vh_new_caller_input(&input);
  input->maxRecordLength = longest;
  input->minRecordLength = 0;
  vhaddinf_link_input(input, copy);
  auto* output = static_cast<OutputEntry*>(vhgtmef(sizeof(OutputEntry)));
  std::memcpy(output, entry, sizeof(OutputEntry));
  output->next = nullptr;
  // The join lays the records out; an XML target's copy keeps its layout's reference without
  // items, for the document that writes the laid-out records (vhxmloutput_setup_target).
  output->reformat = nullptr;
  if (vhxmloutput_is_xml_file(vhopf_get_file(output))) {
    if (entry->reformatItemCount > 0) {
      output->reformat = entry->reformat;
    } else if (entry->selections != nullptr && entry->selections->reformatItemCount > 0) {
      output->reformat = entry->selections->reformatItems;
    }
  }
  output->reformatItemCount = 0;
  if (writer != nullptr) vhorfmi_set_joined_writer(output, writer);
  // The join has selected the records: the writer takes every one.
  output->selections = output->lastSelection = nullptr;
  vhaddinf_link_output(output, copy);
  return copy;
}

// Makes, sets up and prepares an invocation for the task; 77 when a step fails.
int32_t newInvocation(JoinControl* control, TaskDefinition* task) {
  int runMode = 0;
  vhctx_get_run_mode(&runMode);
  int handle = 0;
  const int made = tlv_new_invocation_internal(&handle, 0, 0, "");
  vhjoin_attach_back(control);
  if (made == -1 || handle == 0) vhjoin_quit(control);
  // The sides and the outputs are parts of the join's run: their messages escalate as the
  // join's own do, so that a warning of a side run from the command (a last line without its
  // terminator) stays a warning there, as it is for a sort of the same input.
  if (runMode != 0) {
    int part = handle;
    vhinvocation_attach(&part);
    vhctx_set_run_mode(runMode, 2);
    vhjoin_attach_back(control);
  }
  const int setUp = tlv_preparsed_setup_internal(task, handle, 0);
  vhjoin_attach_back(control);
  if (setUp == -1) {
    vhjoin_take_own_failure(control);
    int ended = handle;
    varn_end_internal(&ended);
    vhjoin_attach_back(control);
    vhperr_raise(kJpathMsgQuit, 1024, 0);
  }
  return handle;
}

// The field a name of a source's header stands for in the records of the side's input (0-based
// among the side's): the field of that name where that input's header puts it. Null, *missing 1,
// when that header lacks the name.
FieldDefinition* sideSourceField(const JoinSideRun* side, FieldDefinition* field,
                                 int32_t* missing, int32_t input = 0) {
  *missing = 0;
  const TaskDefinition* task = vhtask_current();
  if (vhsourcefields_source_of(field) < 0 || vhsourcefields_placed_apart(task) == 0) return field;
  return vhsourcefields_field_of_source(task, field, side->firstInput + input, missing);
}

// The side's input (0-based among the side's).
InputEntry* sideInput(const JoinSideRun* side, int32_t input) {
  InputEntry* e = side->definition->inputs.head;
  for (int32_t n = 0; n < input && e != nullptr && e != side->definition->inputs.tail; ++n) {
    e = e->next;
  }
  return e;
}

// The side's inputs are told apart for their fields: their headers place a name apart, or their
// delimiters differ (each input's descriptor kept in side->inputScans).
bool inputsApart(TaskDefinition* task, JoinSideRun* side) {
  if (side->inputCount < 2) return false;
  const JoinSide* definition = side->definition;
  bool apart = vhsourcefields_placed_apart_among(task, definition->inputs.head,
                                                 definition->inputs.tail) != 0;
  if (side->scanInfo == nullptr) return apart;
  auto** scans = static_cast<const DelimitedScanInfo**>(
      zeroed(static_cast<int64_t>(sizeof(DelimitedScanInfo*)) * side->inputCount));
  bool delimitedApart = false;
  for (int32_t input = 0; input < side->inputCount; ++input) {
    const InputEntry* e = sideInput(side, input);
    const DelimitedScanInfo* own = e->separatorMode == 1 ? vhdlmini_input_descriptor(e) : nullptr;
    scans[input] = own != nullptr && own->scanner != nullptr ? own : side->scanInfo;
    if (scans[input] != side->scanInfo) delimitedApart = true;
  }
  if (delimitedApart) side->inputScans = scans;
  return apart || delimitedApart;
}

}  // namespace

JoinOutputLists vhcetij_output_lists(const JoinControl* control, const JoinOutputItem* items) {
  JoinOutputLists lists{items, 0, 0, 0};
  int64_t leftOnly = 0, rightOnly = 0, paired = 0;
  for (const JoinOutputItem* item = items; item != nullptr; item = item->next) {
    if (item->laidOut != nullptr) continue;  // its build gave its longest record
    leftOnly += item->separatorLength;
    rightOnly += item->separatorLength;
    paired += item->separatorLength;
    if (item->fixedLength > 0) {
      // The missing side's fixed items are filled.
      leftOnly += item->fixedLength;
      rightOnly += item->fixedLength;
      paired += item->fixedLength;
      continue;
    }
    const int64_t longest = item->side == 1 ? control->left->longest : control->right->longest;
    (item->side == 1 ? leftOnly : rightOnly) += longest;
    paired += longest;
  }
  const auto capped = [](int64_t n) {
    return static_cast<int32_t>(n > kLongestRecord ? kLongestRecord : n);
  };
  lists.leftOnlyLength = capped(leftOnly);
  lists.rightOnlyLength = capped(rightOnly);
  lists.pairedLength = capped(paired);
  return lists;
}

int32_t vhcetij_fixed_output_length(const JoinControl* control, const JoinOutputLists* lists) {
  int32_t longest = 0;
  if (control->left->keepsUnpaired != 0) longest = lists->leftOnlyLength;
  if (control->right->keepsUnpaired != 0 && lists->rightOnlyLength > longest)
    longest = lists->rightOnlyLength;
  if (control->onlyUnpaired == 0 && lists->pairedLength > longest) longest = lists->pairedLength;
  return longest;
}

void vhjoin_attach_back(const JoinControl* control) {
  int handle = control->callerInvocation;
  if (vhinvocation_is_valid(handle)) vhinvocation_attach(&handle);
}

// A side's join key checked in the side's records, which resolves the fields it names there.
ValueAttributes sideKeyAttributes(TaskDefinition* task, FieldDefinition* field,
                                  int32_t sideNumber) {
  FieldResolutionContext context{};
  fieldresolutioncontext_setup(&context, task);
  context.currentSide = sideNumber;
  ValueAttributes attributes{};
  vh_init_field_attributes(&attributes);
  vhchkfl(field, &context, &attributes);
  return attributes;
}

// A value (a derived field) as a side's join key: a fault its check finds stops the run with
// its message.
void checkValueKey(TaskDefinition* task, FieldDefinition* field, int32_t sideNumber) {
  const ValueAttributes attributes = sideKeyAttributes(task, field, sideNumber);
  if (attributes.valid == 1) return;
  if (vhmsg_first_pending() != nullptr) vhperr_raise_pending();
  vhinterr("vhcetij_new_side", 3);  // an invalid key reports why
}

// The value field the join check wrapped around a key, none: a key without a collating sequence
// of its own joined to one with a sequence takes the other's, and a character key joined to one
// in another encoding is read in that one's encoding (or, of two EBCDIC code pages, both as
// ISO-8859-1 text).
FieldDefinition* checkedWrapper(const JoinField* f, const FieldDefinition* resolved) {
  FieldDefinition* checked = f->checkedField;
  if (checked == nullptr || checked == resolved || checked->kind != 3 ||
      static_cast<void*>(checked) != f->field) {
    return nullptr;
  }
  return checked;
}

// 1 when the join check's wrapper carries a collating sequence; the other wrappers read the key
// in another encoding (ISO-8859-1's has no format of its own).
bool sequencedWrapper(const FieldDefinition* checked) {
  return checked->value.collatingSequence != nullptr || checked->value.collationKind != 0;
}

// The key as the join check made it compare, which the side's sort orders by and the pairing
// compares: the wrapper that carries a sequence or an encoding, else the resolved field.
FieldDefinition* comparedField(const JoinField* f, FieldDefinition* resolved) {
  FieldDefinition* checked = checkedWrapper(f, resolved);
  return checked != nullptr ? checked : resolved;
}

// 1 when a field's value is text in an EBCDIC code page.
int ebcdicField(const JoinSideRun* side, FieldDefinition* field) {
  const FieldProcessingInfo* info = vhflini(side->context, field);
  return unicode_field_is_ebcdic(kTypeCharacter, info->encoding);
}

// 1 when two fields' texts are in one encoding: the same charset in the same byte order, or
// neither field naming one of its own beside text that is not Unicode.
bool sameText(const FieldEncodingDescriptor* a, const FieldEncodingDescriptor* b) {
  if (a != nullptr && b != nullptr)
    return a->code == b->code && a->characterByteOrder == b->characterByteOrder;
  return unicode_field_is_utf(kTypeCharacter, a) == unicode_field_is_utf(kTypeCharacter, b);
}

// A key read in its partner's encoding: its values are the wrapper's, converted as each record's
// key is extracted (an EBCDIC key's wrapper may carry its partner's sequence too, which weighs
// the converted text); a key that only takes a sequence is read where it lies.
FieldDefinition* readField(const JoinSideRun* side, const JoinField* f,
                           FieldDefinition* resolved) {
  FieldDefinition* checked = checkedWrapper(f, resolved);
  if (checked == nullptr) return resolved;
  // A key converted into the task's characters beside a derived field held in them may keep
  // its sequence (a caller's routine) on the converted text: read through its wrapper too.
  const bool converts = !sequencedWrapper(checked) ||
                        ebcdicField(side, checked) != ebcdicField(side, resolved) ||
                        !sameText(vhflini(side->context, checked)->encoding,
                                  vhflini(side->context, resolved)->encoding);
  return converts ? checked : resolved;
}


// A blank fill of a key compared by a caller's routine in records of two- or four-byte
// characters is their blank, as the other join forms fill such keys ("ab" pairs with "ab  ").
void callerFillOfRecords(const JoinSideRun* side, CallerPadding* padding) {
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(side, blank);
  padding->width = 0;
  if (width <= 1 || padding->fill != ' ') return;
  padding->width = width;
  std::memcpy(padding->character, blank, sizeof padding->character);
}

// A character key compared by a collating sequence is weighed as the side's sort weighs it: each
// byte by its weights in the sequence's table, or the whole value through the sequence's
// transform. The locale's order has no such form; a caller's compare routine compares the
// values themselves.
void collateKey(JoinSideRun* side, FieldDefinition* field, JoinKeyItem* key) {
  if (key->dataType != kTypeCharacter) return;
  const FieldProcessingInfo* info = vhflini(side->context, field);
  const auto* collation = static_cast<const ContextCollation*>(info->collation);
  if (collation == nullptr) return;
  // Text of records of two- or four-byte characters that its side's sort compares as it would
  // without the sequence pairs so too: by its bytes.
  uint8_t blank[4] = {};
  if (vh_wide_key_ignores_sequence(info) && sideBlank(side, blank) > 1) {
    // (A delimited key keeps the table for a partner weighed by it: weighByPartnersTable; so
    // does a text the task holds in its own characters: weighHeldByTable.)
    if ((key->kind == kJoinValueDelimited || key->kind == kJoinValueEvaluated) &&
        collation->table != nullptr &&
        collation->weights == nullptr && collation->localeFlag == 0 &&
        collation->callerRoutine == nullptr) {
      key->wideTable = collation->table;
      key->wideTableWidth = collation->width > 0 ? collation->width : 1;
    }
    return;
  }
  if (collation->callerRoutine != nullptr) {
    // Compared by the routine, as the side's sort orders them: the routine reads a value of the
    // key's length (the set-up lengthens it to a longer partner's), a record ending inside its
    // key has the rest filled with the pad byte.
    auto* c = static_cast<CallerPadding*>(zeroed(sizeof(CallerPadding)));
    c->routine = reinterpret_cast<int (*)(const void*, const void*)>(collation->callerRoutine);
    c->length = key->length;
    c->fill = side->context->padByte;
    callerFillOfRecords(side, c);
    key->valueRoutine = &vh_compare_caller_sequence_padded;
    key->valueParameter = c;
    return;
  }
  int32_t width = 0;
  if (collation->localeFlag != 0) {
    // The locale's weights; the 0 bytes behind the last part are what the hash leaves out.
    width = 1;
    key->byLocale = 1;
    key->localeChanges = collation->weights;
    key->weightWidth = 1;
    key->padWeights[0] = 0;
  } else if (collation->weights != nullptr) {
    // Weight strings of the key's length; the fill after them is what the hash leaves out.
    width = collation->weights->width;
    key->transform = collation->weights;
    key->weights = collation->weights->weights;
    key->weightWidth = 1;
    key->padWeights[0] = 0;
  } else if (collation->table != nullptr) {
    width = collation->width > 0 ? collation->width : 1;
    if (width > static_cast<int32_t>(sizeof key->padWeights)) vhinterr("vhcetij_new_side", 4);
    key->weights = collation->table;
    key->weightWidth = width;
    // The rest of a longer value compares against the weights of the key fill byte.
    std::memcpy(key->padWeights, collation->table + side->context->keyFillByte * width,
                static_cast<size_t>(width));
  } else {
    return;  // plain byte order
  }
  key->weighed = 1;
  // Room for the weights of the side's longest value, and for a value filled to its key's length.
  const int64_t room = static_cast<int64_t>(side->longest) * (width + 1) + 1;
  if (side->weighRoom < room) {
    side->weighWork = static_cast<unsigned char*>(vhgtmef(room));
    side->weighRoom = room;
  }
}

namespace {

// A key weighed as a whole (by the locale, as it stands or changed by the task one byte a byte,
// or through a sequence's transform) compared in place of its weights by the collating routine
// over its values at their own lengths; false, the key left as it is, for changes of more than
// one weight a byte.
bool collateAtOwnLength(JoinKeyItem* key) {
  if (key->byLocale != 0 && key->localeChanges == nullptr) {
    key->valueRoutine = &vh_locale_compare_lengths;
  } else if (key->byLocale != 0 && key->localeChanges->width == 1) {
    key->valueRoutine = &vh_locale_compare_weighted;
    key->valueParameter = const_cast<CollationTable*>(key->localeChanges);
  } else if (key->byLocale == 0) {
    key->valueRoutine = &vh_compare_weight_strings;
    key->valueParameter = const_cast<CollationTable*>(key->transform);
  } else {
    return false;
  }
  key->byLocale = 0;
  key->localeChanges = nullptr;
  key->transform = nullptr;
  key->weights = nullptr;
  key->weightWidth = 0;
  key->weighed = 0;
  key->weighLength = 0;
  return true;
}

// A delimited key running to its field's end (no length of its own) collated by the locale (as it
// stands or changed by the task one byte a byte) or through a sequence's transform: its values
// are compared at their own lengths by the collating routine, as the side's sort compares them
// (vh_setup_delimited_key_part), in place of their weights. Any other key is left as it is.
// With givenLength a key of a given length within one field is collated so too: its value
// within that length at its own length. With acrossFields a key running over several whole
// fields is collated so too, as the bytes from its first field's start to its last one's end
// (separators included), and its side's sort orders it so (kKeyAtOwnLength).
void collateToFieldEnd(JoinKeyItem* key, bool givenLength = false, bool acrossFields = false) {
  const int32_t* words = key->delimitedPosition;
  const bool several = words[3] > words[0];
  if ((words[4] >= 0 && !givenLength && !(several && acrossFields)) ||
      (several && !acrossFields))
    return;
  if (!collateAtOwnLength(key)) return;
  if (several) key->atOwnLength = 1;
}

// 1 when a side's delimited key running over several fields is found as the bytes it spans
// (one-byte characters of inputs that share their delimiters, without enclosing characters: an
// opening character of the first field would be taken for the value's; two- or four-byte ones
// so collated by the locale, which reads them as its characters), or is built from the fields
// it spans (JoinKeyItem::joiner), as its side's sort finds it.
bool foundAcrossFields(const JoinSideRun* side, const JoinKeyItem& key) {
  return key.joiner != nullptr ||
         (side->scanner != nullptr && side->scanner->enclosedScanner() == nullptr &&
          side->inputScans == nullptr && side->keysBySource == nullptr &&
          (side->scanInfo == nullptr || side->scanInfo->width <= 1 ||
           (key.byLocale != 0 && key.transform == nullptr)));
}

}  // namespace

namespace {
FieldDefinition* unwrapped(FieldDefinition* field);
}  // namespace

// A key weighed as a whole value (by the locale, through a sequence's transform) that is found in
// each record is weighed filled with blanks to a length of its own: a delimited field's within
// one field at given offsets, or the longest text a conversion into its partner's encoding gives
// (read: the field it is read through; converted: read converts it). A delimited field without a
// length of its own, as it stands or so converted, is collated at its own length instead. Else
// none: such a key cannot be weighed.
void wholeLength(JoinSideRun* side, FieldDefinition* read, bool converted, JoinKeyItem* key) {
  if (key->kind == kJoinValueFixed || (key->transform == nullptr && key->byLocale == 0)) return;
  key->weighLength = 0;
  if (key->kind == kJoinValueDelimited) {
    const FieldProcessingInfo* own = vhflini(side->context, read);
    if (own->fixedLength != 0) key->weighLength = static_cast<int32_t>(own->length);
    if (key->weighLength == 0) collateToFieldEnd(key, false, foundAcrossFields(side, *key));
  } else if (converted && key->value != nullptr && key->value->kind == kDescTextRoutine) {
    // A delimited field without a length of its own read so is collated at its own length, as
    // its side's sort keeps its weights whole and as a delimited partner is collated.
    const FieldProcessingInfo* own = vhflini(side->context, unwrapped(read));
    if (own != nullptr && own->fixedLength == 0 && collateAtOwnLength(key)) return;
    key->weighLength = static_cast<int32_t>(key->value->length);
  } else if (vh_is_length_handled_text(key->value)) {
    // A text its length handling shortens (COMPRESSED, TRUNCATE) is weighed filled to its
    // field's length, as its side's sort weighs it.
    key->weighLength = static_cast<int32_t>(key->value->length);
  }
}

// 1 when a key is a value the task names over a field of a length at a fixed place (a derived
// field naming it): its side's sort reads it where it lies, as it reads the field.
bool namedAtFixedPlace(const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && key.value != nullptr &&
         key.value->kind == kDescRecordField && key.value->slot[kFieldSlotFixed].word != 0;
}

// A character key compared as it stands in an encoding whose blank is not the byte ' ': a shorter
// value is filled with that encoding's blank, as the side's records are (under a key fill other
// than a blank, with that byte in each of a character's bytes, as its side's sort fills it).
void encodedBlank(JoinSideRun* side, FieldDefinition* field, JoinKeyItem* key) {
  if (key->dataType != kTypeCharacter) return;
  const FieldProcessingInfo* info = vhflini(side->context, field);
  uint8_t blank[4] = {};
  int32_t width = 0;
  // A field at a fixed place of its records' own text (vh_holds_records_text) in records of two-
  // or four-byte characters: the blank of their encoding.
  uint8_t recordBlank[4] = {};
  // (So does a value the task names over such a field weighed by the locale.)
  const bool fixed =
      key->kind == kJoinValueFixed || (namedAtFixedPlace(*key) && key->byLocale != 0);
  const int32_t recordWidth =
      fixed && vh_holds_records_text(vhtask_current(), info->encoding)
          ? sideBlank(side, recordBlank)
          : 0;
  if (key->weighed != 0) {
    // Weighed by the locale filled with that blank to a longer partner's length (a sequence's
    // weights have no such fill, see vhcetij_setup).
    if (recordWidth > 1) {
      key->fillWidth = recordWidth;
      std::memcpy(key->fillCharacter, recordBlank, sizeof recordBlank);
    }
    return;
  }
  if (key->kind == kJoinValueDelimited && side->scanInfo != nullptr && side->scanInfo->width > 1) {
    // A delimited field of two- or four-byte characters: the blank of its file's encoding.
    width = side->scanInfo->width;
    std::memcpy(blank, side->scanInfo->blank, static_cast<size_t>(width));
  } else if (recordWidth > 1) {
    width = recordWidth;
    std::memcpy(blank, recordBlank, sizeof recordBlank);
  } else {
    space_in_encoding(kTypeCharacter, info->encoding, blank, &width);
  }
  // A key fill other than a blank fills each character with that byte, as the side's sort
  // fills such a key.
  if (width > 0 && side->context->keyFillByte != ' ')
    std::memset(blank, side->context->keyFillByte, static_cast<size_t>(width));
  if (width <= 0 || (width == 1 && blank[0] == ' ')) return;
  key->encodedBlank = 1;
  key->weightWidth = width;
  std::memcpy(key->padWeights, blank, static_cast<size_t>(width));
}

namespace {

// A key over a span of several fields read with enclosing characters, or of inputs whose
// separators are not the join's, is built as the side's sort builds it (JoinKeyItem::joiner):
// its fields parted by the join's separator in every record of both sides.
void buildAcrossFields(const JoinSideRun* side, JoinKeyItem* key) {
  const int32_t* words = key->delimitedPosition;
  if (key->kind != kJoinValueDelimited || words[3] <= words[0] || side->scanInfo == nullptr ||
      side->spanJoiner == nullptr ||
      !vh_delimited_span_built(side->scanInfo, side->inputScans,
                               side->inputScans != nullptr ? side->inputCount : 0,
                               key->value != nullptr && key->value->kind == kDescEnclosed,
                               nullptr, side->spanJoiner, side->spanJoinerLength))
    return;
  key->joiner = side->spanJoiner;
  key->joinerLength = side->spanJoinerLength;
  key->builtWork = static_cast<unsigned char*>(
      zeroed(vh_built_span_room(side->longest, key->joinerLength)));
}

// The delimited-record descriptor of a side's first delimited input (an XML source before it
// reads its fields through its own values), none when it has none.
DelimitedScanInfo* firstDelimitedScan(JoinSide* definition) {
  for (InputEntry* e = definition->inputs.head; e != nullptr; e = e->next) {
    if (e->separatorMode == 1) return vhdlmini_input_descriptor(e);
    if (e == definition->inputs.tail) break;
  }
  return nullptr;
}

// Whether the task defines fields by their position among delimiters (its inputs' records are
// then read with a delimited-record descriptor each, blank-separated where none is given).
bool findsFieldsAmongBlanks(const TaskDefinition* task) {
  for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (f->layout.positionPart != nullptr && f->layout.positionPart->subKind == 2) return true;
  }
  return false;
}

}  // namespace

JoinSideRun* vhcetij_new_side(int32_t sideNumber, int32_t firstInput, TaskDefinition* task,
                              JoinSide* definition, const char* spanJoiner,
                              int32_t spanJoinerLength) {
  auto* side = static_cast<JoinSideRun*>(zeroed(sizeof(JoinSideRun)));
  side->sideNumber = sideNumber;
  side->definition = definition;
  side->firstInput = firstInput;
  side->inputCount = inputCount(definition);
  side->keepsUnpaired = definition->keepUnpaired != 0 ? 1 : 0;
  side->sorted = definition->sorted != 0 ? 1 : 0;
  int32_t longest = task->joinSideLengths[sideNumber - 1];
  if (longest <= 0 || longest > kLongestRecord) longest = kLongestRecord;
  side->longest = longest;
  // The side's records as its values are read: the inputs' generated layouts tell how delimited
  // fields are cut.
  auto* context = static_cast<ProcessingContext*>(zeroed(sizeof(ProcessingContext)));
  context->maximumRecordLength = longest;
  context->minimumRecordLength = 0;
  context->padByte = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  // Its keys are filled as its sort fills them.
  context->keyFillByte = keyFill(task);
  side->context = context;
  // Delimited fields are found by the scanner of the side's first delimited input; in a task
  // that finds fields by position among blanks, a side none of whose inputs gives delimiters
  // has its fields parted by runs of blanks, as its sort reads them.
  DelimitedScanInfo* scan = firstDelimitedScan(definition);
  if (scan == nullptr && definition->inputs.head != nullptr &&
      definition->inputs.head->separatorMode == 0 && findsFieldsAmongBlanks(task))
    scan = vhdlmini_input_descriptor(definition->inputs.head);
  if (scan != nullptr && scan->scanner != nullptr) {
    side->scanner = scan->scanner;
    side->scanInfo = scan;
    side->enclosedWork = static_cast<unsigned char*>(zeroed(longest + 1));
    // Spans of several fields are parted by the join's separator, or by the side's own.
    const std::string& own = scan->scanner->separatorScanner().getSeparator();
    side->spanJoiner = spanJoiner != nullptr ? spanJoiner : own.data();
    side->spanJoinerLength =
        spanJoiner != nullptr ? spanJoinerLength : static_cast<int32_t>(own.size());
  }
  // Inputs whose headers or delimiters place fields apart: each record is read by its own
  // input, whose number the side's run hands over beside it.
  if (inputsApart(task, side)) side->inputsApart = side->numbered = 1;
  for (JoinField* f = definition->firstJoinField; f != nullptr; f = f->next) ++side->keyCount;
  side->keys = static_cast<JoinKeyItem*>(zeroed(sizeof(JoinKeyItem) * (side->keyCount + 1)));
  if (side->inputsApart != 0) {
    side->keysBySource = static_cast<JoinKeyItem*>(zeroed(
        static_cast<int64_t>(sizeof(JoinKeyItem)) * side->keyCount * side->inputCount));
  }
  int32_t i = 0;
  for (JoinField* f = definition->firstJoinField; f != nullptr; f = f->next, ++i) {
    FieldDefinition* field = f->resolvedField;
    if (field == nullptr) field = resolve(task, f->field, f->referenceKind, &f->location);
    f->resolvedField = field;
    f->resolution = 1;
    // The side's sort orders by the field as the key check made it compare (with its partner's
    // sequence or in its partner's encoding); its values are read where the field lies, or
    // converted to that encoding.
    FieldDefinition* compared = comparedField(f, field);
    FieldDefinition* read = readField(side, f, field);
    if (field->kind == 3) checkValueKey(task, field, sideNumber);
    // The side's run sorts its records by the key of each input's own header; an input whose
    // header lacks the name holds the key empty in every record, as a sort of the input orders
    // it (vhcetij_value_source), and pairs with empty keys.
    for (int32_t input = 0; input < side->inputCount; ++input) {
      if (side->keysBySource != nullptr) {
        JoinKeyItem* own =
            &side->keysBySource[static_cast<int64_t>(input) * side->keyCount + i];
        vhcetij_value_source(side, read, own, input);
        buildAcrossFields(side, own);
        // Only a wrapper the key check made stands for the field: a plain key keeps the field
        // of the input's own header that vhcetij_value_source placed.
        if (compared != field) own->field = compared;
        collateKey(side, compared, own);
        wholeLength(side, read, read != field, own);
        encodedBlank(side, compared, own);
      }
    }
    vhcetij_value_source(side, read, &side->keys[i]);
    buildAcrossFields(side, &side->keys[i]);
    if (compared != field) side->keys[i].field = compared;
    collateKey(side, compared, &side->keys[i]);
    wholeLength(side, read, read != field, &side->keys[i]);
    encodedBlank(side, compared, &side->keys[i]);
  }
  return side;
}

void vhcetij_value_source(JoinSideRun* side, FieldDefinition* field, JoinKeyItem* source,
                          int32_t input) {
  int32_t missing = 0;
  if (FieldDefinition* placed = sideSourceField(side, field, &missing, input)) {
    field = placed;
  } else {
    // The side's header lacks the name: every record of the side holds the field empty.
    source->field = field;
    source->dataType = dataTypeOf(side->context, field, &source->value);
    source->compare = comparisonOf(source->dataType);
    source->value = vhsourcefields_missing_value(field);
    source->kind = kJoinValueEvaluated;
    return;
  }
  source->field = field;
  source->dataType = dataTypeOf(side->context, field, &source->value);
  source->compare = comparisonOf(source->dataType);
  source->bigEndian = bigEndianInteger(side->context, field) ? 1 : 0;
  if (source->dataType == kTypeEditedNumeric) source->numberText = vh_new_numeric_text_area();
  if (source->dataType == kTypeDatetime) {
    if (const DateMaskElement* mask = vh_field_date_mask(field)) {
      source->valueRoutine = &vh_compare_datetime_key;
      source->valueParameter = vh_datetime_key_parameter(mask, 0);
    }
  } else if (source->dataType == kTypeScientific) {
    source->valueRoutine = &vh_compare_scientific_key;
  }
  if (fixedPlace(field, &source->position, &source->length)) {
    source->kind = kJoinValueFixed;
    uint8_t blank[4];
    const int32_t width = sideBlank(side, blank);
    // A datetime of records of two- or four-byte characters is read as their characters, as
    // the side's sort reads it.
    if (width > 1 && source->valueRoutine == &vh_compare_datetime_key)
      vh_datetime_key_reads_wide(source->valueParameter, width, blank);
    if (signDisplayDecimal(source->dataType)) {
      source->valueRoutine = &vh_compare_sign_decimal;
      source->valueParameter =
          vh_sign_decimal_parameter(static_cast<int32_t>(source->dataType), source->length);
    }
    return;
  }
  const PositionPart* part = field->kind == 2 ? field->layout.positionPart : nullptr;
  // A derived field that only names a delimited field is that field as each record holds it (its
  // value descriptor finds it, with its position words): found where it lies, by each input's
  // delimiters, as its side's sort finds it (vh_setup_delimited_key_part). Of a field the inputs'
  // headers place apart, each input's key is the delimited field its header places.
  constexpr int32_t kValueField = 3;
  const ProcessingDescriptor* named = source->value;
  if (field->kind == kValueField && named != nullptr && named->kind == kDescBySource) {
    ProcessingDescriptor* bundle = const_cast<ProcessingDescriptor*>(named);
    const auto count = static_cast<int32_t>(bundle->slot[kSourceCountSlot].word);
    const int32_t number = side->firstInput + input;
    ProcessingDescriptor* const* entries = sourceDescriptors(bundle);
    if (entries != nullptr && number >= 0 && number < count && entries[number] != nullptr &&
        (entries[number]->kind == kDescDelimited || entries[number]->kind == kDescEnclosed))
      named = entries[number];
  }
  const auto* namedNulls =
      named != nullptr ? static_cast<const NullIndicationSpec*>(named->nullIndication) : nullptr;
  const bool namesDelimited =
      field->kind == kValueField && named != nullptr &&
      (named->kind == kDescDelimited || named->kind == kDescEnclosed) &&
      side->scanner != nullptr &&
      (namedNulls == nullptr || namedNulls->kind == 0);
  if (namesDelimited ||
      (part != nullptr && part->subKind == 2 && part->delimited.occurrenceCount <= 1 &&
       side->scanner != nullptr)) {
    if (side->inputScans != nullptr) source->scanner = side->inputScans[input]->scanner;
    if (namesDelimited) {
      for (int k = 0; k < 6; ++k)
        source->delimitedPosition[k] = static_cast<int32_t>(named->slot[k].word);
    } else {
      const auto& d = part->delimited;
      const int32_t words[6] = {d.startField - 1, d.startOffset - 1 > 0 ? d.startOffset - 1 : 0,
                                d.startNoBlank == 1 ? 1 : 0, d.endField - 1, d.endOffset - 1,
                                d.endNoBlank == 1 ? 1 : 0};
      std::memcpy(source->delimitedPosition, words, sizeof words);
    }
    // Character positions in a field of two- or four-byte characters are found as bytes.
    const DelimitedScanInfo* scan =
        side->inputScans != nullptr ? side->inputScans[input] : side->scanInfo;
    const int32_t width = scan != nullptr ? scan->width : 1;
    if (width > 1) {
      vh_widen_delimited_position(source->delimitedPosition, width);
      // Numbers compare as the characters they spell, as the side's sort compares them.
      if (source->dataType == kTypeEditedNumeric) {
        source->wideNumbers =
            vh_foreign_number_text(scan->encoding, &vh_compare_edited_numeric, nullptr);
      }
      // So are datetimes read, where the records are UTF-16 or UTF-32.
      uint8_t blank[4];
      const int32_t recordWidth = sideBlank(side, blank);
      if (recordWidth > 1 && source->valueRoutine == &vh_compare_datetime_key)
        vh_datetime_key_reads_wide(source->valueParameter, recordWidth, blank);
    }
    source->nullIfEmpty = !namesDelimited && field->layout.nullIndication == kNullIfEmpty ? 1 : 0;
    // Text null when blank: blank values are absent too, as the side's sort orders them.
    const NullIndicationSpec* nulls = nullptr;
    if (source->value != nullptr)
      nulls = static_cast<const NullIndicationSpec*>(source->value->nullIndication);
    if (source->nullIfEmpty != 0 && nulls != nullptr && nulls->kind == kNullIfBlank) {
      source->nullIfBlank = 1;
      source->blanks = static_cast<const NullBlankValue*>(nulls->datum.pointer);
    }
    source->kind = kJoinValueDelimited;
    return;
  }
  source->kind = kJoinValueEvaluated;
}

namespace {

// 1 when a key at a fixed place is weighed through a sequence's transform filled with blanks to
// its longer partner's length: its side's sort compares its values so filled too, as the pairing
// does (filled, values may weigh in another order than alone: with '-' ignored, "a-" orders
// before "a\t", "a- " after "a\t ").
bool filledAtFixedPlace(const JoinKeyItem& key) {
  return key.kind == kJoinValueFixed && key.transform != nullptr && key.byLocale == 0 &&
         key.weighLength > key.length;
}

// 1 when a side's key the task computes is the same computed value in every input's records:
// a side without inputs told apart, or whose inputs' delimiters differ or whose headers place a
// name apart, each input's own key that value over the fields its input's delimiters find or its
// header places, as its side's sort computes it for each record by the record's input.
bool computedAlikeByInput(const JoinSideRun* side, const JoinKeyItem& key) {
  if (side->keysBySource == nullptr) return true;
  const auto index = static_cast<int64_t>(&key - side->keys);
  if (index < 0 || index >= side->keyCount) return false;
  for (int32_t input = 0; input < side->inputCount; ++input) {
    const JoinKeyItem& own = side->keysBySource[input * side->keyCount + index];
    if (own.kind != kJoinValueEvaluated || own.field != key.field) return false;
  }
  return true;
}

// 1 when a key the task computes of one length of its own (a derived field of a length, or a
// text converted into its partner's encoding, weighed at the longest text the conversion gives)
// is weighed through a sequence's transform filled with the key fill byte to its longer
// partner's length: its side's sort weighs the computed or converted values so filled too
// (vhkydsc).
bool computedFilled(const JoinSideRun* side, const JoinKeyItem& key, int32_t length) {
  if (key.kind != kJoinValueEvaluated || key.transform == nullptr || key.byLocale != 0 ||
      key.field == nullptr || !computedAlikeByInput(side, key) ||
      (key.value != nullptr && key.value->kind == kDescConverted))
    return false;
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 && length > static_cast<int32_t>(own->length);
}

// 1 when a key is a text the task computes without a length in records of two- or four-byte
// characters or of an EBCDIC code page weighed as the locale's characters
// (computedByLocaleCharacters), which its side's sort weighs so too. (Text running to the
// record's end read as such characters, collateRecordEndAtOwnLength, is a field of the record,
// which its side's sort collates where it lies through the changes.)
bool keptAsLocaleCharacters(const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && vh_wide_locale_reads(key.wideLocale) &&
         (key.value == nullptr || key.value->kind != kDescRecordField);
}

// 1 when a text the task computes without a length is weighed as a whole filled to its partner's
// length at a fixed place (weighFilledToFixed): its side's sort weighs the values it keeps whole
// so filled (KeyDefinition::keptFilledLength), not as a key of a length of its own.
bool keptWholeFilled(const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && key.filledToPartner != 0;
}

// 1 when a key at a fixed place of two- or four-byte characters, or of an EBCDIC code page, is
// weighed by the locale through the task's changes to its order filled with the encoding's
// blanks to its longer partner's length (weighWideThroughChanges, and so as the code page's
// characters): its side's sort weighs its values so filled too.
bool filledWideAtFixedPlace(const JoinKeyItem& key) {
  return key.kind == kJoinValueFixed && key.byLocale != 0 && key.localeChanges != nullptr &&
         (key.fillWidth > 1 || key.wideLocale.codePage != nullptr) &&
         key.weighLength > key.length;
}

// 1 when a delimited key of a given length within one field, weighed through a sequence's
// transform, is weighed filled with the key fill byte to a length beyond its own (a longer
// partner's) where its side's sort weighs its values so filled too (vh_setup_delimited_key_part):
// in one-byte characters of one input's delimiters and without a null test. A field read with
// enclosing characters is so weighed as the piece of its text, a doubled closing character once
// (its offsets count the text's characters, as its sort and the pairing cut it). Filled, values
// may weigh in another order than alone.
bool filledWithinField(const JoinSideRun* side, const JoinKeyItem& key, int32_t length) {
  const auto* nulls = key.value != nullptr
                          ? static_cast<const NullIndicationSpec*>(key.value->nullIndication)
                          : nullptr;
  if (key.kind != kJoinValueDelimited || key.transform == nullptr || key.byLocale != 0 ||
      key.filledToPartner != 0 || key.delimitedPosition[4] < 0 || key.nullIfEmpty != 0 ||
      (nulls != nullptr && nulls->kind != 0) || side->scanInfo == nullptr ||
      side->scanInfo->width > 1 || side->scanner == nullptr) {
    return false;
  }
  // Inputs whose delimiters differ: each input's key a piece of one field of one-byte
  // characters at the same offsets, found by its own input's delimiters (as its sort finds it)
  // and weighed filled as the side's key is (vhcetij_setup gives it the side's length).
  for (int32_t input = 0; side->inputScans != nullptr && input < side->inputCount; ++input) {
    const DelimitedScanInfo* scan = side->inputScans[input];
    if (scan == nullptr || scan->width > 1 || scan->scanner == nullptr) return false;
  }
  const auto index = static_cast<int32_t>(&key - side->keys);
  for (int32_t input = 0; side->keysBySource != nullptr && input < side->inputCount; ++input) {
    const JoinKeyItem& source =
        side->keysBySource[static_cast<int64_t>(input) * side->keyCount + index];
    if (source.kind != kJoinValueDelimited || source.transform == nullptr ||
        source.nullIfEmpty != 0 ||
        std::memcmp(source.delimitedPosition, key.delimitedPosition,
                    sizeof key.delimitedPosition) != 0)
      return false;
  }
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 && length > static_cast<int32_t>(own->length);
}

bool filledWideDelimited(const JoinSideRun* side, const JoinKeyItem& key);

// The length a key compared by a caller's routine is handed to it filled to, else 0: at a fixed
// place when its partner is longer (the partner's), not at a fixed place always (the longer
// one's of the pair). Its side's sort hands the routine its values so filled.
int32_t callerFilledLength(const JoinKeyItem& key) {
  if (key.valueRoutine != &vh_compare_caller_sequence_padded) return 0;
  const auto* padding = static_cast<const CallerPadding*>(key.valueParameter);
  if (key.kind != kJoinValueFixed) return padding->length;
  return padding->length > key.length ? padding->length : 0;
}

// The length of its own a key compared by a caller's routine has: at a fixed place its length, a
// delimited field its given length within one field, a value the task computes the length of
// its field (a derived field's); 0 for one running to its field's end.
int32_t callerReadLength(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.kind == kJoinValueFixed) return key.length;
  if (key.kind == kJoinValueDelimited && key.delimitedPosition[4] < 0) return 0;
  if (key.field == nullptr) return 0;
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 ? static_cast<int32_t>(own->length) : 0;
}

bool computedWithoutLength(const JoinSideRun* side, const JoinKeyItem& key);

}  // namespace

TaskDefinition* vhcetij_side_task(TaskDefinition* task, const JoinSideRun* side, int32_t sort) {
  auto* copy = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  std::memcpy(copy, task, sizeof(TaskDefinition));
  copy->taskType = sort != 0 ? kSortTask : side->inputCount > 1 && side->sorted != 0 ? kMergeTask
                                                                                       : kCopyTask;
  copy->inputList = side->definition->inputs;
  if (copy->inputList.tail != nullptr) copy->inputList.tail->next = nullptr;
  copy->joinSides = copy->joinSidesTail = copy->currentJoinSide = nullptr;
  copy->joinSpec = nullptr;
  copy->outputList = OutputList{};
  copy->summarizedFields = nullptr;
  // What the target's selection lets this side decide is the side's own input selection.
  copy->taskSelections = side->definition->selections;
  copy->taskSelectionsTail = side->definition->selectionsTail;
  copy->notSortedOutput = 0;
  copy->joinSideTask = side->sideNumber;
  // The join reads each record's input beside it.
  copy->joinSideSources = side->numbered;
  // Each side's task takes its share of the join memory.
  if (side->memory > 0) copy->memoryLimit = side->memory;
  copy->keys = nullptr;
  if (copy->taskType != kCopyTask) {
    // Records of one key keep their input order, as the pairing writes them.
    copy->stableSetting = 1;
    KeyDefinition** tail = &copy->keys;
    for (int32_t i = 0; i < side->keyCount; ++i) {
      auto* key = static_cast<KeyDefinition*>(zeroed(sizeof(KeyDefinition)));
      key->field = side->keys[i].field;
      key->resolvedField = side->keys[i].field;
      key->fieldReferenceKind = 1;
      key->order = 1;
      if (side->keys[i].atOwnLength != 0) key->keyFlags = kKeyAtOwnLength;
      if (side->keys[i].wideWeighed != 0) {
        key->keyFlags |= kKeyWeighedWide;
        if (side->keys[i].kind == kJoinValueEvaluated) key->weighedTable = side->keys[i].wideTable;
      }
      if (side->keys[i].comparedFilled != 0) {
        key->keyFlags |= kKeyComparedFilled;
        // Text of two- or four-byte characters, or of an EBCDIC code page compared with one at a
        // fixed place (collateFilledOwnEncoding), is filled with its encoding's fill character.
        if (side->keys[i].encodedBlank != 0 &&
            (side->keys[i].weightWidth > 1 || computedWithoutLength(side, side->keys[i]))) {
          std::memcpy(key->filledCharacter, side->keys[i].padWeights,
                      sizeof key->filledCharacter);
          key->filledCharacterWidth = side->keys[i].weightWidth;
        } else if (side->keys[i].wideWeighed != 0 && side->keys[i].fillWidth > 1) {
          // Weighed a byte at a time: filled with the character whose weights it is compared
          // against (weighFilledWide).
          std::memcpy(key->filledCharacter, side->keys[i].fillCharacter,
                      sizeof key->filledCharacter);
          key->filledCharacterWidth = side->keys[i].fillWidth;
        }
      }
      // Text of two- or four-byte characters or of a code page weighed by the locale as its
      // characters.
      if (keptAsLocaleCharacters(side->keys[i])) {
        auto* form = static_cast<WideLocaleForm*>(zeroed(sizeof(WideLocaleForm)));
        *form = side->keys[i].wideLocale;
        key->localeCharacters = form;
      }
      if (keptWholeFilled(side->keys[i])) {
        key->keptFilledLength = side->keys[i].weighLength;
      } else {
        if (side->keys[i].filledToPartner != 0 || filledAtFixedPlace(side->keys[i]) ||
            filledWideAtFixedPlace(side->keys[i]))
          key->filledLength = side->keys[i].weighLength;
        if (filledWithinField(side, side->keys[i], side->keys[i].weighLength) ||
            computedFilled(side, side->keys[i], side->keys[i].weighLength) ||
            filledWideDelimited(side, side->keys[i]))
          key->filledLength = side->keys[i].weighLength;
        if (callerFilledLength(side->keys[i]) > 0) {
          key->filledLength = callerFilledLength(side->keys[i]);
          // Filled with the records' blank as the pairing fills it.
          const auto* padding = static_cast<const CallerPadding*>(side->keys[i].valueParameter);
          if (padding->width > 1) {
            std::memcpy(key->filledCharacter, padding->character, sizeof key->filledCharacter);
            key->filledCharacterWidth = padding->width;
          }
        }
      }
      // Its spans of several delimited fields are built as the pairing builds them.
      key->spanJoiner = side->spanJoiner;
      key->spanJoinerLength = side->spanJoinerLength;
      *tail = key;
      tail = &key->next;
    }
  }
  OutputEntry* output = nullptr;
  vh_new_caller_output(&output);
  vhaddinf_link_output(output, copy);
  return copy;
}

namespace {

// 1 when a character key's values are compared at their own lengths by a collating routine
// (collateToFieldEnd).
bool collatedValues(const JoinKeyItem& key) {
  return key.dataType == kTypeCharacter && (key.valueRoutine == &vh_locale_compare_lengths ||
                                            key.valueRoutine == &vh_locale_compare_weighted ||
                                            key.valueRoutine == &vh_compare_weight_strings);
}

// A key of a delimited field of a given length weighed as a whole, whose partner has no length
// of its own: compared as its partner is, by the collating routine at the values' own lengths,
// its value the field's bytes within that length as they stand ("ab" pairs with "ab", not with
// "ab  ", as keys of sort -k and join compare). Its side's sort then orders it so
// (kKeyAtOwnLength); a field of two- or four-byte characters is compared so too, its length
// counted in them. Only for fields without null indication, of one-byte characters where they
// are read with enclosing characters (a piece of an enclosed field is the piece of its text);
// of a side whose inputs' delimiters differ, each input's key is collated so too, found by its
// own input's delimiters in one-byte characters (its side's sort finds it so).
// False, the key left alone, otherwise.
bool collateAsPartner(JoinSideRun* side, JoinKeyItem* key, const JoinKeyItem& partner) {
  // (A piece of one field of two- or four-byte characters read with enclosing characters is
  // found in its text, its offsets counted in its characters, on its side's sort and here alike;
  // over several fields it is not.)
  if (key->kind != kJoinValueDelimited || key->weighLength <= 0 || key->nullIfEmpty != 0 ||
      side->scanInfo == nullptr || side->scanner == nullptr ||
      (side->scanInfo->width > 1 && side->scanner->enclosedScanner() != nullptr &&
       key->delimitedPosition[3] > key->delimitedPosition[0])) {
    return false;
  }
  for (int32_t input = 0; side->inputScans != nullptr && input < side->inputCount; ++input) {
    const DelimitedScanInfo* scan = side->inputScans[input];
    if (scan == nullptr || scan->scanner == nullptr || scan->width > 1) return false;
  }
  const int32_t index = static_cast<int32_t>(key - side->keys);
  JoinKeyItem* owns = side->keysBySource;
  for (int32_t input = 0; owns != nullptr && input < side->inputCount; ++input) {
    const JoinKeyItem& own = owns[static_cast<int64_t>(input) * side->keyCount + index];
    if (own.kind != kJoinValueDelimited || own.weighLength <= 0 || own.nullIfEmpty != 0)
      return false;
  }
  JoinKeyItem collated = *key;
  collateToFieldEnd(&collated, true);
  if (!collatedValues(collated) || collated.valueRoutine != partner.valueRoutine) return false;
  *key = collated;
  key->atOwnLength = 1;
  // (Each input's own key takes the side's routine in vhcetij_setup.)
  for (int32_t input = 0; owns != nullptr && input < side->inputCount; ++input) {
    JoinKeyItem* own = &owns[static_cast<int64_t>(input) * side->keyCount + index];
    collateToFieldEnd(own, true);
    own->atOwnLength = 1;
  }
  return true;
}

// A key of a delimited field of two- or four-byte characters to be filled to its partner's
// length: collated by the locale, on a side whose inputs share their delimiters. As it stands, a
// field of a given length is compared at its own length within it, as its side's sort can order
// it filled (without enclosing characters, which its given offsets would count); through the
// task's changes to the locale's order only a field running to its end, whose characters the
// changes weigh as the locale writes them (weighWideThroughChanges) on its side's sort and in the
// pairing alike (one of a given length is weighed filled to its own length: wideWhole). False
// otherwise; key may have been changed.
bool wideFilled(const JoinSideRun* side, JoinKeyItem* key, const JoinKeyItem& partner) {
  // Text of such characters is sorted filled without a null test or null when blank (its
  // encoding's blanks and tabs only, or nothing, a null before every value).
  const auto* nulls = key->value != nullptr
                          ? static_cast<const NullIndicationSpec*>(key->value->nullIndication)
                          : nullptr;
  if (key->kind != kJoinValueDelimited ||
      (partner.localeChanges != nullptr && key->weighLength > 0) ||
      (key->nullIfEmpty != 0 && key->nullIfBlank == 0) ||
      (nulls != nullptr && nulls->kind != 0 && nulls->kind != kNullIfBlank)) {
    return false;
  }
  // Inputs whose delimiters differ: a field running to its end, each input's found by its own
  // delimiters in one encoding (its sort reads every input's characters by it).
  if (side->inputScans != nullptr || side->keysBySource != nullptr) {
    if (key->weighLength > 0 || side->inputScans == nullptr) return false;
    for (int32_t input = 0; input < side->inputCount; ++input) {
      const DelimitedScanInfo* scan = side->inputScans[input];
      if (scan == nullptr || scan->scanner == nullptr || scan->width != side->scanInfo->width ||
          std::memcmp(scan->blank, side->scanInfo->blank, sizeof scan->blank) != 0)
        return false;
    }
  }
  if (key->weighLength > 0) {
    if (side->scanner->enclosedScanner() != nullptr) return false;
    collateToFieldEnd(key, true);
    key->atOwnLength = 1;
  }
  return key->valueRoutine == &vh_locale_compare_lengths ||
         (partner.localeChanges != nullptr && key->valueRoutine == &vh_locale_compare_weighted);
}

// A key of two- or four-byte characters weighed by the locale through the task's changes to its
// order: the changes weigh the characters the locale writes as one byte (WideLocaleForm::changes)
// as its side's sort weighs them, not the bytes that encode them. A key at a fixed place shorter
// than its partner is weighed filled with the encoding's blanks to the partner's length, and its
// side's sort weighs it so filled too (filledWideAtFixedPlace): filled, a value whose ignored
// characters are left out may weigh in another order than alone.
void weighWideThroughChanges(const JoinSideRun* side, JoinKeyItem* key) {
  if (key->byLocale == 0) vhinterr("vhcetij_setup", 8);  // only the locale's keys keep changes
  // The changes to the locale's order fold and leave characters out, one weight a byte: a
  // collation of the locale is made of no other table.
  if (key->localeChanges->width != 1) vhinterr("vhcetij_setup", 10);
  const bool fixed = key->kind == kJoinValueFixed || namedAtFixedPlace(*key);
  key->wideLocale = fixed ? vh_wide_locale_form(key->fillWidth, key->fillCharacter)
                          : vh_wide_locale_form(side->scanInfo->width, side->scanInfo->blank);
  key->wideLocale.changes = key->localeChanges;
}

// 1 when two tables of contractions give every byte and every pair of bytes the same weights
// and marks (each side builds its own table from the task's sequence, in one order).
bool sameContractions(const TwoToTwoTable* a, const TwoToTwoTable* b) {
  if (std::memcmp(a->lengths, b->lengths, sizeof a->lengths) != 0) return false;
  for (int32_t first = 0; first < 256; ++first) {
    const TwoToTwoEntry& x = a->entries[first];
    const TwoToTwoEntry& y = b->entries[first];
    if (std::memcmp(x.weight, y.weight, sizeof x.weight) != 0) return false;
    const int32_t xCount = x.list != nullptr ? x.list->count : 0;
    const int32_t yCount = y.list != nullptr ? y.list->count : 0;
    if (xCount != yCount) return false;
    if (xCount == 0) continue;
    const auto count = static_cast<size_t>(xCount);
    if (std::memcmp(x.list->second, y.list->second, count) != 0 ||
        std::memcmp(x.list->lengths, y.list->lengths, count) != 0 ||
        std::memcmp(x.list->weights, y.list->weights, 4 * count) != 0)
      return false;
  }
  return true;
}

// 1 when two transforms weigh every byte alike (each field holds its own table of the sequence):
// the same table, or the same transform over the same weights and lengths at each level, or over
// tables of contractions that weigh alike.
bool sameWeights(const CollationTable* a, const CollationTable* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b) return true;
  if (a->levelCount != b->levelCount || a->width != b->width || a->transform != b->transform)
    return false;
  for (int32_t level = 0; level < a->levelCount; ++level) {
    if (!sameWeights(a->levels[level], b->levels[level])) return false;
  }
  if (a->levelCount > 0) return true;
  if (a->twoToTwo != nullptr && b->twoToTwo != nullptr)
    return sameContractions(a->twoToTwo, b->twoToTwo);
  if (a->twoToTwo != nullptr || b->twoToTwo != nullptr || a->width > 2 || a->weights == nullptr ||
      b->weights == nullptr || (a->lengths == nullptr) != (b->lengths == nullptr)) {
    return false;
  }
  return std::memcmp(a->weights, b->weights, 256 * static_cast<size_t>(a->width)) == 0 &&
         (a->lengths == nullptr || std::memcmp(a->lengths, b->lengths, 256) == 0);
}

// The fill of a key of two- or four-byte characters (width) as its side's sort fills it: the
// side's fill byte, a character of that many bytes (the encoding's blank for a blank fill byte).
void fillWithSidesCharacter(const JoinSideRun* side, JoinKeyItem* key, int32_t width) {
  key->fillByte = side->context->keyFillByte;
  key->fillWidth = width;
  for (int32_t k = 0; width > 1 && k < width; ++k) {
    key->fillCharacter[k] = key->fillByte == ' ' ? side->scanInfo->blank[k] : key->fillByte;
  }
}

// A key of a delimited field without a length of its own collated by the locale (as it stands or
// changed by the task one byte a byte, ignored bytes dropped) or, in one-byte characters, through
// a sequence's transform (ignored bytes dropped, several levels, two weights a byte), whose
// partner has a length (at a fixed place, or a computed value of one length) and is weighed by
// the locale or that transform the same way:
// weighed as its partner is, filled with the fill byte to the partner's length, bytes beyond that
// length that weigh as the fill byte left out, so that trailing blanks do not count ("ab" pairs
// with "ab  ", as the two compare filled to the longer one's length). Its side's sort orders it so
// (KeyDefinition::filledLength), and the merge join's order and the pairing agree. A value read
// with enclosing characters is weighed without them, a value null when blank is absent (it pairs
// with no value of the fixed key), and each input of a side whose inputs' delimiters differ finds
// the field by its own. A field of two- or four-byte characters is filled with whole fill
// characters where wideFilled allows it. A value longer than the partner's length (after the fill
// beyond it is left out) is weighed whole: with ignored bytes dropped it may weigh as a value of
// the partner's, and pairs with it ("ab-" with a key "ab" of two bytes where '-' is ignored), as
// its side's sort and the partner's order them alike. Through a transform of several levels or of
// more than one weight byte a byte, such a longer value's levels would not line up with the
// partner's in the transform's output: both keys are weighed so that they do (levelWeighed; the
// set-up marks the partner), which orders as the side's sort compares the filled values by their
// levels and as the partner's sort compares its values of one length. False, the key left alone,
// otherwise.
bool fillToPartner(const JoinSideRun* side, JoinKeyItem* key, const JoinKeyItem& partner) {
  // The partner's length: at a fixed place, or a computed value's of one length.
  const int32_t partnerLength = partner.kind == kJoinValueFixed       ? partner.length
                                : partner.kind == kJoinValueEvaluated ? partner.weighLength
                                                                      : 0;
  if (side->scanInfo == nullptr || side->scanner == nullptr) return false;
  const int32_t width = side->scanInfo->width > 1 ? side->scanInfo->width : 1;
  JoinKeyItem filled = *key;
  if (width > 1 && !wideFilled(side, &filled, partner)) return false;
  // Weighed by the locale, or in one-byte characters through the partner's transform.
  const auto* table = static_cast<const CollationTable*>(filled.valueParameter);
  const bool transformed = filled.valueRoutine == &vh_compare_weight_strings;
  if (filled.kind != kJoinValueDelimited || !collatedValues(filled) || filled.weighLength != 0 ||
      partner.dataType != kTypeCharacter || partnerLength <= 0 ||
      (transformed ? width > 1 || !sameWeights(table, partner.transform)
                   : partner.byLocale == 0)) {
    return false;
  }
  // (What wideFilled allows passes every test below.)
  *key = filled;
  // A null test other than null when blank is not the one the side's sort compares filled
  // values with.
  const auto* nulls = key->value != nullptr
                          ? static_cast<const NullIndicationSpec*>(key->value->nullIndication)
                          : nullptr;
  if ((key->nullIfEmpty != 0 && key->nullIfBlank == 0) ||
      (nulls != nullptr && nulls->kind != 0 && nulls->kind != kNullIfBlank)) {
    return false;
  }
  // Inputs whose delimiters differ: each input's key is a delimited field of the side's
  // characters (one-byte, or two- or four-byte ones of its encoding: wideFilled), found by its
  // own input's delimiters and filled as the side's key is.
  for (int32_t input = 0; side->inputScans != nullptr && input < side->inputCount; ++input) {
    const DelimitedScanInfo* scan = side->inputScans[input];
    if (scan == nullptr || scan->scanner == nullptr || (scan->width > 1 ? scan->width : 1) != width)
      return false;
  }
  const int32_t index = static_cast<int32_t>(key - side->keys);
  for (int32_t input = 0; side->keysBySource != nullptr && input < side->inputCount; ++input) {
    const JoinKeyItem& own =
        side->keysBySource[static_cast<int64_t>(input) * side->keyCount + index];
    if (own.kind != kJoinValueDelimited || own.weighLength != 0 ||
        (own.nullIfEmpty != 0 && own.nullIfBlank == 0)) {
      return false;
    }
  }
  const bool changed = key->valueRoutine == &vh_locale_compare_weighted;
  if (!transformed && (partner.localeChanges != nullptr) != changed) return false;
  // Weighed through the transform as the partner is, the fill after its weights what the hash
  // leaves out (collateKey).
  key->transform = transformed ? table : nullptr;
  key->weights = transformed ? table->weights : nullptr;
  key->levelWeighed = transformed && (table->levelCount > 0 || table->width > 1) ? 1 : 0;
  key->byLocale = transformed ? 0 : 1;
  key->localeChanges = changed ? table : nullptr;
  key->valueRoutine = nullptr;
  key->valueParameter = nullptr;
  key->weightWidth = 1;
  key->padWeights[0] = 0;
  key->weighed = 1;
  key->weighLength = partnerLength;
  key->filledToPartner = 1;
  fillWithSidesCharacter(side, key, width);
  return true;
}

// 1 when a key is a value the task computes of a length by + over text of its records of two- or
// four-byte characters, weighed as the locale's characters at that length
// (weighComputedAsCharacters): a key of a length of its own.
bool computedAsCharacters(const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && key.value != nullptr &&
         key.value->kind == kDescArithmetic && key.byLocale != 0 && key.weighLength > 0 &&
         key.fillWidth > 1 && vh_wide_locale_reads(key.wideLocale);
}

// A delimited key of two- or four-byte characters of a given length weighed by the locale as it
// stands, whose partner is a key of a length of its own (delimited, at a fixed place, or a
// concatenation of fields at fixed places: computedAsCharacters) weighed by the locale too: its
// value is weighed filled with whole blanks of its encoding to its length counted in bytes (or the
// partner's, when longer), as its side's sort weighs it filled to its own length; the same blanks
// added behind values of one length keep the order the locale gives them (each input of a side
// found by its own delimiters; every source is in one encoding). Through the task's changes to the
// locale's order, which leave characters out, a key shorter than its partner is weighed filled to
// the partner's length by its side's sort too (filledWideDelimited): filled, values may weigh in
// another order than alone. False, the key left alone, otherwise (another partner the task
// computes).
bool wideWhole(const JoinSideRun* side, JoinKeyItem* key, const JoinKeyItem& partner) {
  const int32_t width = side->scanInfo->width;
  if (key->byLocale == 0 || key->transform != nullptr || key->weighLength <= 0 ||
      partner.byLocale == 0 ||
      (partner.localeChanges != nullptr) != (key->localeChanges != nullptr) ||
      (partner.kind != kJoinValueDelimited && partner.kind != kJoinValueFixed &&
       !namedAtFixedPlace(partner) && !computedAsCharacters(partner))) {
    return false;
  }
  // (The field's length counts its characters.)
  key->weighLength *= width;
  fillWithSidesCharacter(side, key, width);
  return true;
}

// 1 when a delimited key of two- or four-byte characters of a given length is weighed by the
// locale through the task's changes to its order filled with the encoding's blanks to its longer
// partner's length (wideWhole): its side's sort weighs its values so filled too
// (vh_setup_delimited_key_part).
bool filledWideDelimited(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.kind != kJoinValueDelimited || key.byLocale == 0 || key.localeChanges == nullptr ||
      key.fillWidth <= 1 || key.filledToPartner != 0 || key.delimitedPosition[4] < 0 ||
      key.field == nullptr) {
    return false;
  }
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 &&
         key.weighLength > static_cast<int32_t>(own->length) * key.fillWidth;
}

// A key the task computes (kJoinValueEvaluated) weighed as a whole, of character data of one
// given length (a derived field of a length): weighed at that length, a shorter value filled
// with blanks to it (weighByLocale, weigh), as its side's sort compares the field's values.
void weighComputedAtItsLength(const JoinSideRun* side, JoinKeyItem* key) {
  if (key->kind != kJoinValueEvaluated || key->weighLength != 0 || key->field == nullptr ||
      key->dataType != kTypeCharacter || !computedAlikeByInput(side, *key)) {
    return;
  }
  const FieldProcessingInfo* info = vhflini(side->context, key->field);
  if (info == nullptr || info->fixedLength != 1 || info->length == 0) return;
  key->weighLength = static_cast<int32_t>(info->length);
}

// 1 when a key is a text the task computes without a length it keeps within (a function of a
// delimited field, a concatenation of such fields, or such a value the join check reads in its
// partner's encoding): its side's sort keeps each value whole behind its record and orders the
// values byte by byte, a value that is the start of another first, as they stand or as their
// weights (engine/sort/vhkeyarea.h).
bool computedWithoutLength(const JoinSideRun* side, const JoinKeyItem& key) {
  // A derived field (a value field), not a field of the record read through a conversion.
  constexpr int32_t kValueField = 3;
  if (key.kind != kJoinValueEvaluated || key.field == nullptr || key.field->kind != kValueField ||
      key.value == nullptr || key.dataType != kTypeCharacter || side->keysBySource != nullptr)
    return false;
  // Such a value read in its partner's encoding (the join check's conversion of it, through a
  // text routine) is kept whole as the converted text.
  const ProcessingDescriptor* computed = key.value;
  if (computed->kind == kDescTextRoutine &&
      computed->slot[kTextRoutineSlotChild].descriptor != nullptr)
    computed = computed->slot[kTextRoutineSlotChild].descriptor;
  if (computed->kind == kDescRecordField || computed->kind == kDescDelimited ||
      computed->kind == kDescEnclosed || computed->kind == kDescTextRoutine ||
      computed->kind == kDescConverted || key.value->kind == kDescConverted)
    return false;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  return info != nullptr && info->length == 0;
}

// 1 when a key and its partner are compared by a caller's routine: the routine is handed both
// values filled to one length (set below, with the other keys of such routines), the key's side's
// sort keeping its values whole and handing them on so filled (callerFilledLength).
bool byCallersRoutine(const JoinKeyItem& key, const JoinKeyItem& partner) {
  return key.valueRoutine == &vh_compare_caller_sequence_padded &&
         partner.valueRoutine == &vh_compare_caller_sequence_padded;
}

// The encoding of a key the task computes without a length (computedWithoutLength) whose text
// is Unicode (UTF-8, UTF-16, UTF-32) of an encoding of its own, not its records' (a function of a
// field naming UTF-16 in records of one-byte characters): its side's sort keeps its values whole
// and collates them by the routine of that encoding at their own lengths (engine/sort/vhgreci).
// None for any other key.
const FieldEncodingDescriptor* unicodeWhole(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.field == nullptr || key.dataType != kTypeCharacter || key.byLocale != 0 ||
      key.transform != nullptr || key.weights != nullptr || key.valueRoutine != nullptr)
    return nullptr;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  if (info == nullptr || info->encoding == nullptr ||
      vh_holds_records_text(vhtask_current(), info->encoding))
    return nullptr;
  const int32_t charset = info->encoding->code;
  return charset >= 13 && charset <= 15 ? info->encoding : nullptr;
}

// The encoding of its own of a key the task computes without a length (computedWithoutLength)
// whose text is of two or four bytes a character or of an EBCDIC code page, not its records' (a
// function of a field naming UTF-16 or CP37USA in records of one-byte characters): its values
// hold their text in that encoding, whose bytes hold no character as ASCII does. None for any
// other key.
const FieldEncodingDescriptor* ownWholeEncoding(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.field == nullptr || key.dataType != kTypeCharacter) return nullptr;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  if (info == nullptr || info->encoding == nullptr ||
      vh_holds_records_text(vhtask_current(), info->encoding))
    return nullptr;
  const int32_t charset = info->encoding->code;
  return charset == 14 || charset == 15 ||
                 unicode_field_is_ebcdic(kTypeCharacter, info->encoding) != 0
             ? info->encoding
             : nullptr;
}

// Such keys of both sides (unicodeWhole) in one encoding compare as their sorts order them: by
// the routine of that encoding, at their own lengths. False, the keys left alone, otherwise.
bool collateWholeUnicode(const JoinSideRun* leftSide, JoinKeyItem* left,
                         const JoinSideRun* rightSide, JoinKeyItem* right) {
  const FieldEncodingDescriptor* a = unicodeWhole(leftSide, *left);
  const FieldEncodingDescriptor* b = unicodeWhole(rightSide, *right);
  if (a == nullptr || b == nullptr || a->code != b->code ||
      a->characterByteOrder != b->characterByteOrder)
    return false;
  void* routine = nullptr;
  void* parameter = nullptr;
  if (vh_unicode_compare_routine(a, &routine, &parameter) == 0) {
    // Text whose bytes order as its characters do (UTF-8, UTF-32BE): byte by byte.
    left->valueRoutine = right->valueRoutine = &vh_compare_variable_values;
    return true;
  }
  for (JoinKeyItem* key : {left, right}) {
    key->valueRoutine = reinterpret_cast<decltype(key->valueRoutine)>(routine);
    key->valueParameter = parameter;
  }
  return true;
}

// The parameter of vh_compare_variable_filled_by_routine: values compared by the routine (and its
// parameter), the shorter filled with the blank of width bytes (the encoding's blank, or the key
// fill byte in each of its bytes) to the longer's length, as they pair by their bytes so filled.
void* filledByRoutine(void* routine, void* parameter, const uint8_t* blank, int32_t width) {
  auto* filled = static_cast<KeyAreaFilledRoutine*>(zeroed(sizeof(KeyAreaFilledRoutine)));
  filled->routine = reinterpret_cast<decltype(filled->routine)>(routine);
  filled->parameter = parameter;
  std::memcpy(filled->fill.bytes, blank, sizeof filled->fill.bytes);
  filled->fill.width = width;
  return filled;
}

// Keys at a fixed place of both sides whose text is Unicode of an encoding of its own, not their
// records' (a field naming UTF-16LE, UTF-16BE or UTF-32LE in records of one-byte characters), in
// one encoding: their sides' sorts collate them by the routine of that encoding where they lie
// (vh_unicode_compare_routine), so they pair by it too, not by their bytes, which order UTF-16LE
// '\u0100' before '\u0001\u0001'. Forms whose bytes order as their code points (UTF-8, UTF-32BE)
// keep comparing by their bytes. Values equal by the code points' routine hold the same bytes:
// the hash join may still hash them (byCodePoints); by the Unicode collator they may not.
void collateFixedUnicode(const JoinSideRun* leftSide, JoinKeyItem* left,
                         const JoinSideRun* rightSide, JoinKeyItem* right) {
  if (left->kind != kJoinValueFixed || right->kind != kJoinValueFixed) return;
  const FieldEncodingDescriptor* a = unicodeWhole(leftSide, *left);
  const FieldEncodingDescriptor* b = unicodeWhole(rightSide, *right);
  if (a == nullptr || b == nullptr || a->code != b->code ||
      a->characterByteOrder != b->characterByteOrder)
    return;
  void* routine = nullptr;
  void* parameter = nullptr;
  if (vh_unicode_compare_routine(a, &routine, &parameter) == 0) return;
  const int32_t byCodePoints = isUnicodeCollationEnabled() ? 0 : 1;
  auto* own = reinterpret_cast<decltype(left->valueRoutine)>(routine);
  if (left->length != right->length && left->encodedBlank != 0 &&
      left->weightWidth == right->weightWidth &&
      std::memcmp(left->padWeights, right->padWeights, sizeof left->padWeights) == 0 &&
      left->weightWidth > 0 && left->weightWidth <= 4) {
    // Keys of different lengths pair filled with the encoding's blanks (which the hash leaves
    // out), the shorter weighed so filled; each side's sort orders values of one length alike.
    own = &vh_compare_variable_filled_by_routine;
    parameter = filledByRoutine(routine, parameter, left->padWeights, left->weightWidth);
  }
  for (JoinKeyItem* key : {left, right}) {
    key->valueRoutine = own;
    key->valueParameter = parameter;
    key->byCodePoints = byCodePoints;
  }
}

// Such a key of both sides (computedWithoutLength) compared as their sorts order the values they
// keep whole: the bytes as they stand, or a sequence's weights of each byte (weighed as they are
// extracted), byte by byte at their own lengths; by the locale (as it stands, or through the
// task's changes to its order of one weight a byte, the same on both sides) or a sequence's
// transform, the values themselves by the collating routine at their own lengths, which orders
// them as their weights do; by a caller's routine, each value handed to it filled to one length
// (byCallersRoutine). The sides collated otherwise (each side its own way) order their values
// apart, which no pairing mends: refused with 840, as two keys of different sequences are. (The
// join check gives such keys one sequence, or reads one in the other's encoding, where neither
// then takes a sequence; this stands for any form it lets through otherwise.)
void compareWholeValues(JoinKeyItem* left, JoinKeyItem* right) {
  // Each side holds its own copy of a sequence's weights.
  const auto sameBytes = [](const uint8_t* a, const uint8_t* b, int32_t width) {
    return a == b || (a != nullptr && b != nullptr &&
                      std::memcmp(a, b, static_cast<size_t>(256 * width)) == 0);
  };
  // Changes to the locale's order the sides' sorts make alike: one weight a byte, the same
  // weights and the same bytes left out.
  const auto sameChanges = [&](const CollationTable* a, const CollationTable* b) {
    return a == b || (a != nullptr && b != nullptr && a->width == 1 && b->width == 1 &&
                      a->levelCount == 0 && b->levelCount == 0 && a->twoToTwo == nullptr &&
                      b->twoToTwo == nullptr && sameBytes(a->weights, b->weights, 1) &&
                      sameBytes(a->lengths, b->lengths, 1));
  };
  // A transform weighs alike on both sides over tables of one weight a byte or two, or of
  // contractions, that weigh alike.
  const auto sameTransform = [&](const CollationTable* a, const CollationTable* b) {
    return a == b || sameWeights(a, b);
  };
  const bool alike = left->byLocale == right->byLocale &&
                     sameChanges(left->localeChanges, right->localeChanges) &&
                     left->weightWidth == right->weightWidth &&
                     sameTransform(left->transform, right->transform) &&
                     (left->transform != nullptr ||
                      sameBytes(left->weights, right->weights, left->weightWidth));
  // Both compared by a caller's routine: each value handed to it filled to one length (the
  // longest record of the sides, below).
  if (byCallersRoutine(*left, *right)) return;
  // The task changes the locale's order by a table of one weight a byte only (a sequence over
  // the locale takes no modifications, and ContextCollation refuses any other table for it).
  for (const JoinKeyItem* key : {left, right}) {
    if (key->localeChanges != nullptr && key->localeChanges->width != 1) vhinterr("VHJPATH", 27);
  }
  if (!alike) vhperr_raise(kJpathMsgDifferentSequences, 1024, 0);
  if (left->valueRoutine != nullptr || right->valueRoutine != nullptr)
    vh_raise_not_built(kWholeValuesNotBuilt);
  for (JoinKeyItem* key : {left, right}) {
    if (key->byLocale == 0 && key->transform == nullptr)
      key->valueRoutine = &vh_compare_variable_values;
    else
      collateAtOwnLength(key);
  }
}

// Changes to the locale's order of one weight a byte (none: the locale as it stands).
bool oneWeightAByte(const CollationTable* changes) {
  return changes == nullptr ||
         (changes->width == 1 && changes->levelCount == 0 && changes->twoToTwo == nullptr);
}

// 1 when a key the task computes without a length is the text of an EBCDIC code page the join
// check reads in one byte a character (in its partner's encoding, or as ISO 8859-1 against
// another code page): a text routine over a value the task computes, of no Unicode encoding.
bool codePageReadInOneByte(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.kind != kJoinValueEvaluated || key.dataType != kTypeCharacter || key.value == nullptr ||
      key.value->kind != kDescTextRoutine)
    return false;
  const ProcessingDescriptor* source = key.value->slot[kTextRoutineSlotChild].descriptor;
  if (source == nullptr || source->kind == kDescRecordField || source->kind == kDescDelimited ||
      source->kind == kDescEnclosed || source->kind == kDescTextRoutine ||
      source->kind == kDescConverted)
    return false;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  return info != nullptr &&
         (info->encoding == nullptr ||
          (info->encoding->code != 14 && info->encoding->code != 15));
}

// 1 when such a key (codePageReadInOneByte) is collated by the locale at its own length, as it
// stands or through the task's changes to its order of one weight a byte, and not filled: its
// side's sort collates it as the characters of ISO 8859-1 its bytes stand for ('\u00e9' of code
// page 037 as the locale's 'é', not as a byte the locale reads as its own), and so does the
// pairing (vhcetij_setup reads it through vh_latin1_locale_form). The changes it is collated
// through in *changes.
bool convertedCodePageByLocale(const JoinSideRun* side, const JoinKeyItem& key,
                               const CollationTable** changes) {
  if (!codePageReadInOneByte(side, key) || key.byLocale != 0 || key.weighed != 0 ||
      key.localeChanges != nullptr || key.transform != nullptr || key.compare != nullptr ||
      key.comparedFilled != 0 || key.filledToPartner != 0 ||
      vh_wide_locale_reads(key.wideLocale))
    return false;
  *changes = static_cast<const CollationTable*>(key.valueParameter);
  return (key.valueRoutine == &vh_locale_compare_lengths && key.valueParameter == nullptr) ||
         (key.valueRoutine == &vh_locale_compare_weighted && oneWeightAByte(*changes));
}

// Such keys of both sides (computedWithoutLength) collated alike at their own lengths, of which
// one or both are texts of an EBCDIC code page read in one byte a character (a function of a
// field naming CP37USA against one naming CP500GLOBAL or of the records' own text), the other
// such a text or its records' own text of one byte a character: by the locale, as it stands or
// through the same changes to its order of one weight a byte (convertedCodePageByLocale: the
// code pages' texts read as their characters), or by the same sequence's transform, which weighs
// the converted text as the characters of ISO 8859-1 it holds. Both are collated at their own
// lengths, as the sides' sorts collate them. False, the keys left alone, for other keys.
bool collateCodePagesAlike(const JoinSideRun* leftSide, JoinKeyItem* left,
                           const JoinSideRun* rightSide, JoinKeyItem* right) {
  const auto sameChanges = [](const CollationTable* a, const CollationTable* b) {
    const auto same = [](const uint8_t* x, const uint8_t* y) {
      return x == y || (x != nullptr && y != nullptr && std::memcmp(x, y, 256) == 0);
    };
    return a == b || (a != nullptr && b != nullptr && same(a->weights, b->weights) &&
                      same(a->lengths, b->lengths));
  };
  // 1: such a text of a code page; 0: its records' own text of one byte a character; -1 any
  // other key. Its collation in *changes (by the locale: *byLocale 1) or *transform.
  const auto form = [&](const JoinSideRun* side, const JoinKeyItem& key, bool* byLocale,
                        const CollationTable** changes,
                        const CollationTable** transform) -> int32_t {
    if (side->keysBySource != nullptr || key.joiner != nullptr || key.compare != nullptr ||
        key.numberText != nullptr || key.comparedFilled != 0 || key.filledToPartner != 0)
      return -1;
    if (convertedCodePageByLocale(side, key, changes)) {
      *byLocale = true;
      return 1;
    }
    if (codePageReadInOneByte(side, key) && key.byLocale == 0 && key.weighed == 0 &&
        key.valueRoutine == &vh_compare_weight_strings && key.valueParameter != nullptr &&
        !vh_wide_locale_reads(key.wideLocale)) {
      *transform = static_cast<const CollationTable*>(key.valueParameter);
      return 1;
    }
    const FieldProcessingInfo* info = vhflini(side->context, key.field);
    uint8_t blank[4] = {};
    if (key.kind != kJoinValueEvaluated || key.dataType != kTypeCharacter || info == nullptr ||
        key.valueRoutine != nullptr || vh_wide_locale_reads(key.wideLocale) ||
        sideBlank(side, blank) > 1 ||
        isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii)) ||
        (info->encoding != nullptr && !vh_holds_records_text(vhtask_current(), info->encoding)))
      return -1;
    if (key.byLocale != 0 && key.transform == nullptr && oneWeightAByte(key.localeChanges)) {
      *byLocale = true;
      *changes = key.localeChanges;
      return 0;
    }
    if (key.byLocale == 0 && key.transform != nullptr) {
      *transform = key.transform;
      return 0;
    }
    return -1;
  };
  bool leftLocale = false;
  bool rightLocale = false;
  const CollationTable* leftChanges = nullptr;
  const CollationTable* rightChanges = nullptr;
  const CollationTable* leftTransform = nullptr;
  const CollationTable* rightTransform = nullptr;
  const int32_t leftForm = form(leftSide, *left, &leftLocale, &leftChanges, &leftTransform);
  const int32_t rightForm = form(rightSide, *right, &rightLocale, &rightChanges, &rightTransform);
  if (leftForm < 0 || rightForm < 0 || leftForm + rightForm == 0 || leftLocale != rightLocale ||
      (leftLocale ? !sameChanges(leftChanges, rightChanges)
                  : !sameWeights(leftTransform, rightTransform)))
    return false;
  // (A code page's text collated by the locale is read as its characters with the other keys
  // of its kind, below.)
  if (leftForm == 0) collateAtOwnLength(left);
  if (rightForm == 0) collateAtOwnLength(right);
  return true;
}

// The length of a key the task computes of one length of its own, which its side's sort keeps
// at that length filled with the key fill byte as a key at a fixed place is kept: a derived
// field's of a length, or, of a text converted into its partner's encoding (an EBCDIC key read
// in its partner's), the longest text the conversion gives. 0 for any other key.
int32_t computedOfALength(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.kind != kJoinValueEvaluated || key.field == nullptr || side->keysBySource != nullptr ||
      key.dataType != kTypeCharacter ||
      (key.value != nullptr && key.value->kind == kDescConverted))
    return 0;
  if (key.value != nullptr && key.value->kind == kDescTextRoutine) {
    if (computedWithoutLength(side, key)) return 0;
    // A derived field of a length over converted text (a delimited field read in UTF-16LE or
    // CP37USA, cut or filled to 3 characters) holds values of its own length, not of the longest
    // text the conversion gives: a partner filled to it is filled to that length.
    constexpr int32_t kValueField = 3;
    const FieldProcessingInfo* own = vhflini(side->context, key.field);
    if (key.field->kind == kValueField && own != nullptr && own->fixedLength != 0 &&
        own->length > 0 && static_cast<int64_t>(own->length) < key.value->length)
      return static_cast<int32_t>(own->length);
    return static_cast<int32_t>(key.value->length);
  }
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 ? static_cast<int32_t>(own->length) : 0;
}

// A key the task computes without a length (computedWithoutLength) of text of an encoding of its
// own, not its records' (ownWholeEncoding: a function of a field naming UTF-16LE or CP37USA in
// records of one-byte characters, or of one the join check reads in such an encoding), compared
// as it stands, whose partner lies at a fixed place or is computed of one length (a field read in
// that encoding) in the same encoding, compared as it stands too: both compare by that encoding's
// collating routine (its bytes where they order as its code points, or of an EBCDIC code page),
// the shorter value filled with the encoding's blank (or the key fill byte in each of its bytes)
// to the longer's length, as the partner's sort fills its values ("ab" pairs with "ab" and
// blanks); the key's side's sort orders the values it keeps whole so filled (comparedFilled, with
// that blank). False, the keys left alone, for other keys.
bool collateFilledOwnEncoding(const JoinSideRun* side, JoinKeyItem* key,
                              const JoinSideRun* partnerSide, JoinKeyItem* partner) {
  const auto asItStands = [](const JoinKeyItem& k) {
    return k.byLocale == 0 && k.localeChanges == nullptr && k.transform == nullptr &&
           k.weights == nullptr && k.weighed == 0 && k.valueRoutine == nullptr &&
           k.compare == nullptr && k.numberText == nullptr && k.encodedBlank != 0 &&
           k.weightWidth >= 1 && k.weightWidth <= 4 && k.padWidth == 0 && k.joiner == nullptr;
  };
  const FieldEncodingDescriptor* own = ownWholeEncoding(side, *key);
  const FieldEncodingDescriptor* other = ownWholeEncoding(partnerSide, *partner);
  if (own == nullptr || other == nullptr || own->code != other->code ||
      own->characterByteOrder != other->characterByteOrder || !asItStands(*key) ||
      !asItStands(*partner) ||
      (partner->kind != kJoinValueFixed && computedOfALength(partnerSide, *partner) == 0) ||
      key->weightWidth != partner->weightWidth ||
      std::memcmp(key->padWeights, partner->padWeights, sizeof key->padWeights) != 0 ||
      partnerSide->keysBySource != nullptr)
    return false;
  void* routine = reinterpret_cast<void*>(&vh_compare_variable_values);
  void* parameter = nullptr;
  const bool unicode = own->code == 14 || own->code == 15;
  if (unicode) vh_unicode_compare_routine(own, &routine, &parameter);
  void* filled = filledByRoutine(routine, parameter, key->padWeights, key->weightWidth);
  const int32_t byCodePoints = unicode && isUnicodeCollationEnabled() ? 0 : 1;
  for (JoinKeyItem* k : {key, partner}) {
    k->valueRoutine = &vh_compare_variable_filled_by_routine;
    k->valueParameter = filled;
    k->byCodePoints = byCodePoints;
  }
  key->comparedFilled = 1;
  return true;
}

// 1 when each input's own key (JoinSideRun::keysBySource) of a key of a side whose inputs'
// delimiters differ (each input finds its own key) passes test; 1 for a side without them.
template <typename Test>
bool everyInputsKey(const JoinSideRun* side, const JoinKeyItem& key, Test test) {
  const int32_t index = static_cast<int32_t>(&key - side->keys);
  for (int32_t input = 0; side->keysBySource != nullptr && input < side->inputCount; ++input) {
    if (!test(side->keysBySource[static_cast<int64_t>(input) * side->keyCount + index]))
      return false;
  }
  return true;
}

bool heldInTaskCharacters(const JoinSideRun* side, const JoinKeyItem& key);
bool heldText(const JoinSideRun* side, const JoinKeyItem& key);
bool holdsRecordsText(const JoinSideRun* side, const JoinKeyItem& key);

// 1 when a key is its records' own text at a fixed place running to each record's end (no
// length of its own): its side's sort compares its values filled with the key fill byte (the
// encoding's blank in records of two- or four-byte characters) to the longer's length, as two
// such keys pair.
bool textToRecordEnd(const JoinSideRun* side, const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && key.value != nullptr &&
         key.value->kind == kDescRecordField && key.value->slot[kFieldSlotFixed].word == 0 &&
         key.dataType == kTypeCharacter && side->keysBySource == nullptr &&
         holdsRecordsText(side, key);
}

// 1 when a key the task computes without a length (computedWithoutLength) of records of two or
// four bytes a character is its text read in the task's characters (the join check's conversion
// of it beside a partner held in them: vhckj_match_fields), as its side's sort keeps it.
bool readInTaskCharacters(const JoinSideRun* side, const JoinKeyItem& key) {
  return key.value != nullptr && key.value->kind == kDescTextRoutine &&
         side->scanInfo != nullptr && side->scanInfo->width > 1 &&
         computedWithoutLength(side, key);
}

// A key the task computes without a length (computedWithoutLength) compared as it stands,
// whose partner is a text delimited, at a fixed place (of a length or running to each record's
// end: textToRecordEnd) or computed of one length (computedOfALength) compared as it stands too,
// of one-byte characters, or both in the task's
// characters (such a key of records of two or four bytes a character read in them beside a
// derived field of a length held in them, la + lb against g ra CHARACTER 8): the pairing compares
// them as bytes filled with the key fill byte to the longer value's length ("AB" pairs with
// "AB  ", as the partner's sort fills its values), and the key's side's sort compares the
// values it keeps whole so filled (comparedFilled). False, the key left alone, for other keys.
bool compareFilled(const JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                   const JoinKeyItem& partner) {
  const auto plainHeld = [](const JoinKeyItem& k) {
    return k.dataType == kTypeCharacter && k.byLocale == 0 && k.localeChanges == nullptr &&
           k.transform == nullptr && k.weights == nullptr && k.weighed == 0 &&
           k.valueRoutine == nullptr && k.compare == nullptr && k.numberText == nullptr &&
           k.encodedBlank == 0 && k.fillWidth <= 1 && k.wideLocale.width <= 1;
  };
  const auto plain = [&](const JoinSideRun* s, const JoinKeyItem& k) {
    return plainHeld(k) && (s->scanInfo == nullptr || s->scanInfo->width <= 1);
  };
  // Both in the task's characters (the key read in them by the join check), whatever the
  // records' encoding; of a partner's side whose inputs are delimited apart, each input's key.
  const bool held = readInTaskCharacters(side, *key) &&
                    everyInputsKey(partnerSide, partner, [&](const JoinKeyItem& own) {
                      return heldText(partnerSide, own);
                    }) &&
                    heldText(partnerSide, partner);
  // (Such a partner is a derived field of a length: heldText.)
  if (!(plain(side, *key) || (held && plainHeld(*key))) ||
      !(plain(partnerSide, partner) || (held && plainHeld(partner))) ||
      (partner.kind != kJoinValueDelimited && partner.kind != kJoinValueFixed &&
       computedOfALength(partnerSide, partner) == 0 && !held &&
       !textToRecordEnd(partnerSide, partner)) ||
      partner.joiner != nullptr || partner.atOwnLength != 0 || partner.filledToPartner != 0)
    return false;
  if (!everyInputsKey(partnerSide, partner, [&](const JoinKeyItem& own) {
        return (plain(partnerSide, own) || (held && plainHeld(own))) && own.joiner == nullptr;
      }))
    return false;
  // Each input's derived field of a length is cut to it, as its side's sort cuts it (the text
  // converted into the task's characters is kept whole).
  const int32_t index = static_cast<int32_t>(&partner - partnerSide->keys);
  for (int32_t input = 0; held && partnerSide->keysBySource != nullptr &&
                          input < partnerSide->inputCount;
       ++input) {
    JoinKeyItem& own =
        partnerSide->keysBySource[static_cast<int64_t>(input) * partnerSide->keyCount + index];
    const FieldProcessingInfo* info = vhflini(partnerSide->context, own.field);
    if (own.cutLength == 0 && info != nullptr) own.cutLength = static_cast<int32_t>(info->length);
  }
  key->comparedFilled = 1;
  return true;
}

// A key the task computes without a length (computedWithoutLength) in records of two- or four-
// byte characters, compared as it stands, whose partner is a delimited key or a key at a fixed
// place of such records compared as it stands too: the computed value holds the text in the
// records' encoding (every source of a task is in one), as the partner does (of a length or
// running to each record's end), and both compare as
// bytes, the rest of the longer against the fill character of that encoding (the blank, or the
// key fill byte in each of its bytes: padWeights), as the partner's sort fills its values ("AB"
// pairs with "AB" and a blank); the key's side's sort compares the values it keeps whole so
// filled (comparedFilled, with that character). False, the key left alone, for other keys.
bool compareFilledWide(const JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                       const JoinKeyItem& partner) {
  const auto asItStands = [](const JoinSideRun* s, const JoinKeyItem& k) {
    uint8_t blank[4] = {};
    const int32_t width = sideBlank(s, blank);
    return k.dataType == kTypeCharacter && k.byLocale == 0 && k.localeChanges == nullptr &&
           k.transform == nullptr && k.weights == nullptr && k.weighed == 0 &&
           k.valueRoutine == nullptr && k.compare == nullptr && k.numberText == nullptr &&
           k.wideLocale.width <= 1 && k.encodedBlank != 0 && k.padWidth == 0 &&
           k.joiner == nullptr && k.atOwnLength == 0 && k.filledToPartner == 0 && width > 1 &&
           k.weightWidth == width;
  };
  if (!asItStands(side, *key) || !asItStands(partnerSide, partner) ||
      (partner.kind != kJoinValueDelimited && partner.kind != kJoinValueFixed &&
       !textToRecordEnd(partnerSide, partner)) ||
      partner.weightWidth != key->weightWidth ||
      std::memcmp(partner.padWeights, key->padWeights, static_cast<size_t>(key->weightWidth)) != 0)
    return false;
  if (!everyInputsKey(partnerSide, partner, [&](const JoinKeyItem& own) {
        return asItStands(partnerSide, own) && own.weightWidth == key->weightWidth &&
               std::memcmp(own.padWeights, key->padWeights,
                           static_cast<size_t>(key->weightWidth)) == 0;
      }))
    return false;
  key->comparedFilled = 1;
  return true;
}

// A key the task computes without a length (computedWithoutLength) weighed as a whole, by the
// locale (as it stands, or through the task's changes to its order one weight a byte) or through
// a sequence's transform, whose partner is a delimited field collated the same way, in one-byte
// characters: a field without a length of its own, collated at its own length
// (collateToFieldEnd), or within one field at a given length, then collated at its own length
// within it (collateAsPartner, its side's sort ordering it so), or text at a fixed place running
// to each record's end (its side's sort collates it at its own length). Both compare by the
// collating routine at the values' own lengths, as both sides' sorts order them (the key's side
// keeps each value's weights whole). False otherwise (the run stops then; the partner may have
// changed).
bool collateAsDelimitedPartner(const JoinSideRun* side, JoinKeyItem* key,
                               JoinSideRun* partnerSide, JoinKeyItem* partner) {
  uint8_t blank[4] = {};
  // Text at a fixed place running to each record's end of one-byte characters weighed so: its
  // side's sort collates its values at their own lengths too.
  const bool toEnd =
      textToRecordEnd(partnerSide, *partner) && partner->valueRoutine == nullptr &&
      (partner->byLocale != 0 || partner->transform != nullptr) &&
      sideBlank(partnerSide, blank) <= 1 &&
      !isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii));
  if ((partner->kind != kJoinValueDelimited && !toEnd) || partner->joiner != nullptr ||
      partner->wideLocale.width > 1 ||
      (side->scanInfo != nullptr && side->scanInfo->width > 1) ||
      (partnerSide->scanInfo != nullptr && partnerSide->scanInfo->width > 1) ||
      (key->byLocale == 0 && key->transform == nullptr))
    return false;
  JoinKeyItem collated = *key;
  if (!collateAtOwnLength(&collated)) return false;
  if (toEnd) {
    JoinKeyItem collatedPartner = *partner;
    if (!collateAtOwnLength(&collatedPartner) ||
        collatedPartner.valueRoutine != collated.valueRoutine)
      return false;
    const auto* own = static_cast<const CollationTable*>(collated.valueParameter);
    const auto* other = static_cast<const CollationTable*>(collatedPartner.valueParameter);
    if (own != other && !sameWeights(own, other)) return false;
    *key = collated;
    *partner = collatedPartner;
    return true;
  }
  if (partner->delimitedPosition[4] >= 0 && !collateAsPartner(partnerSide, partner, collated))
    return false;
  if (!collatedValues(*partner) || partner->valueRoutine != collated.valueRoutine) return false;
  const auto* own = static_cast<const CollationTable*>(collated.valueParameter);
  const auto* other = static_cast<const CollationTable*>(partner->valueParameter);
  if (own != other && !sameWeights(own, other)) return false;
  *key = collated;
  return true;
}

// A key the task computes without a length (computedWithoutLength) weighed by a sequence's
// table of one weight a byte, whose partner is a text delimited, at a fixed place (of a length or
// to each record's end) or computed of one length weighed by the same table, of one-byte
// characters: the pairing compares the weights
// of both, the rest of the longer against the weights of the key fill byte (padWeights), as the
// partner's sort compares its values ("ab" pairs with "AB  " folded); the key's side's sort
// compares the weights it keeps whole so filled too (comparedFilled). False, the key left alone,
// otherwise.
bool weighFilled(const JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                 const JoinKeyItem& partner) {
  const auto byTable = [](const JoinSideRun* s, const JoinKeyItem& k) {
    return k.dataType == kTypeCharacter && k.weighed != 0 && k.weights != nullptr &&
           k.transform == nullptr && k.byLocale == 0 && k.valueRoutine == nullptr &&
           k.compare == nullptr && k.numberText == nullptr && k.encodedBlank == 0 &&
           k.fillWidth <= 1 && k.padWidth == 0 && k.joiner == nullptr && k.atOwnLength == 0 &&
           k.filledToPartner == 0 && (s->scanInfo == nullptr || s->scanInfo->width <= 1);
  };
  const auto sameTable = [&](const JoinKeyItem& k) {
    const auto width = static_cast<size_t>(key->weightWidth);
    return k.weightWidth == key->weightWidth &&
           std::memcmp(k.weights, key->weights, 256 * width) == 0 &&
           std::memcmp(k.padWeights, key->padWeights, width) == 0;
  };
  if (!byTable(side, *key) || !byTable(partnerSide, partner) || !sameTable(partner) ||
      (partner.kind != kJoinValueDelimited && partner.kind != kJoinValueFixed &&
       computedOfALength(partnerSide, partner) == 0 && !textToRecordEnd(partnerSide, partner)))
    return false;
  if (!everyInputsKey(partnerSide, partner, [&](const JoinKeyItem& own) {
        return byTable(partnerSide, own) && sameTable(own);
      }))
    return false;
  key->comparedFilled = 1;
  return true;
}

// A key the task computes without a length (computedWithoutLength) weighed as a whole, by the
// locale (as it stands, or through the task's changes to its order one weight a byte) or through
// a sequence's transform, whose partner lies at a fixed place or is computed of one length
// (computedOfALength) weighed the same way, in one-byte characters: weighed as a delimited key
// without a length is against such a partner (fillToPartner), filled with the key fill byte to
// the partner's length, the bytes beyond it that weigh as the fill byte left out ("ab" pairs
// with "ab  "); its side's sort weighs the values it keeps whole so filled
// (KeyDefinition::keptFilledLength), so that both sides' sorts order by the weights of the
// values filled to the partner's length, which leaves the partner's own values as they are.
// Through a transform both keys are weighed level by level (levelWeighed), as the side's sort
// keeps such weights. False, the key left alone, otherwise.
bool weighFilledToFixed(const JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                        const JoinKeyItem& partner) {
  const auto oneByte = [](const JoinSideRun* s, const JoinKeyItem& k) {
    return k.dataType == kTypeCharacter && k.weighed != 0 && k.valueRoutine == nullptr &&
           k.compare == nullptr && k.numberText == nullptr && k.encodedBlank == 0 &&
           k.fillWidth <= 1 && k.wideLocale.width <= 1 && k.filledToPartner == 0 &&
           (s->scanInfo == nullptr || s->scanInfo->width <= 1);
  };
  const auto sameChanges = [](const CollationTable* a, const CollationTable* b) {
    return a == b || (a != nullptr && b != nullptr && a->width == 1 && b->width == 1 &&
                      a->levelCount == 0 && b->levelCount == 0 && a->twoToTwo == nullptr &&
                      b->twoToTwo == nullptr && sameWeights(a, b));
  };
  // At a fixed place, or a value the task computes of one length.
  const int32_t length = partner.kind == kJoinValueFixed ? partner.length
                                                         : computedOfALength(partnerSide, partner);
  if (!oneByte(side, *key) || !oneByte(partnerSide, partner) || length <= 0 ||
      partnerSide->keysBySource != nullptr)
    return false;
  const bool locale = key->byLocale != 0 && partner.byLocale != 0 &&
                      (key->localeChanges == nullptr) == (partner.localeChanges == nullptr) &&
                      (key->localeChanges == nullptr ||
                       sameChanges(key->localeChanges, partner.localeChanges));
  const bool transformed = key->byLocale == 0 && partner.byLocale == 0 &&
                           key->transform != nullptr && partner.transform != nullptr &&
                           sameWeights(key->transform, partner.transform);
  if (!locale && !transformed) return false;
  key->weighLength = length;
  key->filledToPartner = 1;
  key->levelWeighed = transformed ? 1 : 0;
  key->weightWidth = 1;
  key->padWeights[0] = 0;
  fillWithSidesCharacter(side, key, 1);
  return true;
}

// The length such a partner is weighed at: its own weighing length, or, not yet set
// (weighComputedAtItsLength), the length of the derived field it is.
int32_t partnersLength(const JoinSideRun* partnerSide, const JoinKeyItem& partner) {
  if (partner.weighLength > 0) return partner.weighLength;
  if (partnerSide->keysBySource == nullptr) return computedOfALength(partnerSide, partner);
  // (Of a side whose inputs are delimited apart: the derived field's own length.)
  const FieldProcessingInfo* info = vhflini(partnerSide->context, partner.field);
  return heldText(partnerSide, partner) && info != nullptr ? static_cast<int32_t>(info->length)
                                                           : 0;
}

bool holdsRecordsText(const JoinSideRun* side, const JoinKeyItem& key);
bool weighWideFilledToFixed(const JoinSideRun* side, JoinKeyItem* key,
                            const JoinSideRun* partnerSide, const JoinKeyItem& partner);
bool byteChanges(const CollationTable* changes);
bool sameLocaleChanges(const CollationTable* a, const CollationTable* b);

// Text at a fixed place running to each record's end on both sides, collated by the locale (as
// it stands or through the task's changes to its order one weight a byte) in records of two- or
// four-byte characters or of an EBCDIC code page: neither has a length to fill the other to, and
// both sides' sorts collate their values at their own lengths as the characters they hold, so the
// pairing compares them so too ("ab" pairs with "ab", not with "ab "), as two such keys of
// one-byte records do (collateRecordEndsAtOwnLength). False, nothing changed, for other keys.
bool collateRecordEndsAsCharacters(const JoinSideRun* left, JoinKeyItem* a,
                                   const JoinSideRun* right, JoinKeyItem* b) {
  const auto toEnd = [](const JoinSideRun* side, const JoinKeyItem& key) {
    return textToRecordEnd(side, key) && key.byLocale != 0 && byteChanges(key.localeChanges) &&
           key.transform == nullptr && key.valueRoutine == nullptr;
  };
  if (!toEnd(left, *a) || !toEnd(right, *b) ||
      !sameLocaleChanges(a->localeChanges, b->localeChanges))
    return false;
  uint8_t blank[4] = {};
  uint8_t other[4] = {};
  const int32_t width = sideBlank(left, blank);
  const int32_t page = vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii);
  if (width != sideBlank(right, other) || std::memcmp(blank, other, sizeof blank) != 0 ||
      (width <= 1 && !isEbcdicCodePage(page)))
    return false;
  JoinKeyItem x = *a;
  JoinKeyItem y = *b;
  if (!collateAtOwnLength(&x) || !collateAtOwnLength(&y)) return false;
  // (Through the changes the characters read as the locale's take them: vhcetij_setup.)
  for (JoinKeyItem* key : {&x, &y}) {
    key->wideLocale =
        width > 1 ? vh_wide_locale_form(width, blank) : vh_code_page_locale_form(page);
  }
  *a = x;
  *b = y;
  return true;
}

// Text running to each record's end of the records' own EBCDIC code page in one byte a character
// weighed through a sequence's transform (which weighs the code page's bytes as they stand),
// whose partner of a length holds such text weighed through the same transform: weighed as such
// text of one-byte records is (weighFilledToFixed), filled to the partner's length with the code
// page's blank (X'40') in place of the byte ' ', as the partner's values hold it and as its side's
// sort fills it ("ab" pairs with "ab    "). Under a key fill other than a blank it is filled with
// that byte, as the sides' sorts fill it. False, the key left alone, otherwise.
bool weighCodePageFilledToFixed(const JoinSideRun* side, JoinKeyItem* key,
                                const JoinSideRun* partnerSide, const JoinKeyItem& partner) {
  constexpr uint8_t kCodePageBlank = 0x40;  // the blank of every EBCDIC code page
  uint8_t blank[4] = {};
  if (key->transform == nullptr || key->byLocale != 0 || partner.transform == nullptr ||
      partner.byLocale != 0 || sideBlank(partnerSide, blank) > 1 ||
      !holdsRecordsText(partnerSide, partner) ||
      !weighFilledToFixed(side, key, partnerSide, partner))
    return false;
  if (key->fillByte == ' ') key->fillByte = kCodePageBlank;
  return true;
}

// A key without a length of its own weighed as a whole (by the locale, as it stands or through
// the task's changes to its order one weight a byte, or through a sequence's transform), whose
// partner has a length and is weighed the same way: the general form for such pairs that no
// form above takes. Text at a fixed place
// running to each record's end of the records' own one-byte characters is weighed filled with
// the key fill byte to the partner's length, a longer value whole with the bytes beyond that
// length that weigh as the fill byte left out ("ab" pairs with "ab    ", "ab        " too), on
// its side's sort (KeyDefinition::keptFilledLength) as in the pairing, the partner as it stands;
// both sides' sorts and the pairing then order by the same weights. False, the key left alone,
// otherwise.
bool weighFilledToPartnersLength(const JoinSideRun* side, JoinKeyItem* key,
                                 const JoinSideRun* partnerSide, JoinKeyItem* partner) {
  uint8_t blank[4] = {};
  if (key->kind != kJoinValueEvaluated || key->value == nullptr ||
      key->value->kind != kDescRecordField || key->value->slot[kFieldSlotFixed].word != 0 ||
      key->weighLength != 0 || key->filledToPartner != 0 || !holdsRecordsText(side, *key))
    return false;
  // Text of two- or four-byte characters or of the records' EBCDIC code page is weighed as the
  // locale's characters it holds, filled with the encoding's blanks (weighWideFilledToFixed).
  const bool codePage =
      isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii));
  if (sideBlank(side, blank) > 1 || (codePage && key->transform == nullptr))
    return weighWideFilledToFixed(side, key, partnerSide, *partner);
  if (codePage && !weighCodePageFilledToFixed(side, key, partnerSide, *partner)) return false;
  if (!codePage && !weighFilledToFixed(side, key, partnerSide, *partner)) return false;
  // Through a transform both keys are weighed level by level, as the side's sort keeps the
  // filled value's weights.
  if (key->levelWeighed != 0) partner->levelWeighed = 1;
  return true;
}

// A key read converted into the task's characters from a delimited field of records of two or
// four bytes a character running to its end (beside a derived field holding its text in those
// characters), collated by the locale at its own length (as it stands, or through the task's
// changes to its order one weight a byte), whose partner is a text the task computes of a length
// of its own in those characters weighed by the locale alike: weighed as a delimited key without
// a length is against such a partner (fillToPartner), its converted value filled with the key
// fill byte to the partner's length, the bytes beyond it that weigh as the fill byte left out
// ("ab" pairs with "ab" and seven blanks of a partner of 9 bytes, "\u00e9" with "\u00e9" and
// seven), a longer value weighed whole; its side's sort weighs the values it keeps
// whole so filled (KeyDefinition::keptFilledLength), so that both sides' sorts and the pairing
// order by the weights of the values filled to the partner's length. A field null when empty or
// blank gives a null converted value, which its side's sort keeps before every value and the
// pairing finds absent. Of a side whose inputs are delimited apart each input's key is the field
// its own delimiters find, converted and filled alike. So is a value the task computes of such
// records without a length of its own read so (la + lb: readInTaskCharacters). False, the key
// left alone, otherwise.
bool fillConvertedToPartner(const JoinSideRun* side, JoinKeyItem* key,
                            const JoinSideRun* partnerSide, const JoinKeyItem& partner) {
  const bool changed = key->valueRoutine == &vh_locale_compare_weighted;
  if (key->kind != kJoinValueEvaluated || key->value == nullptr ||
      key->value->kind != kDescTextRoutine || key->dataType != kTypeCharacter ||
      key->field == nullptr || !computedAlikeByInput(side, *key) || key->filledToPartner != 0 ||
      (key->valueRoutine != &vh_locale_compare_lengths && !changed) ||
      key->wideLocale.width > 1 || key->encodedBlank != 0 || key->fillWidth > 1 ||
      !heldText(partnerSide, partner) ||
      !everyInputsKey(partnerSide, partner,
                      [&](const JoinKeyItem& own) { return heldText(partnerSide, own); }) ||
      partner.kind != kJoinValueEvaluated ||
      partner.dataType != kTypeCharacter || partner.byLocale == 0 ||
      partner.transform != nullptr || partnersLength(partnerSide, partner) <= 0 ||
      partner.fillWidth > 1 ||
      partner.wideLocale.width > 1 || partner.encodedBlank != 0 ||
      (partner.localeChanges != nullptr) != changed)
    return false;
  const auto* changes =
      changed ? static_cast<const CollationTable*>(key->valueParameter) : nullptr;
  if (changed && (changes == nullptr || changes->width != 1 || changes->levelCount != 0 ||
                  changes->twoToTwo != nullptr || !sameWeights(changes, partner.localeChanges)))
    return false;
  // Read from one delimited field running to its end, or from a value the task computes, without
  // a length of its own.
  const FieldProcessingInfo* own = vhflini(side->context, unwrapped(key->field));
  const ProcessingDescriptor* source = key->value->slot[kTextRoutineSlotChild].descriptor;
  if (own == nullptr || own->fixedLength != 0 || source == nullptr ||
      (source->kind != kDescDelimited && source->kind != kDescEnclosed &&
       !readInTaskCharacters(side, *key)))
    return false;
  key->byLocale = 1;
  key->localeChanges = changes;
  key->valueRoutine = nullptr;
  key->valueParameter = nullptr;
  key->transform = nullptr;
  key->weights = nullptr;
  key->weightWidth = 1;
  key->padWeights[0] = 0;
  key->weighed = 1;
  key->weighLength = partnersLength(partnerSide, partner);
  key->filledToPartner = 1;
  fillWithSidesCharacter(side, key, 1);
  return true;
}

// 1 when blanks added behind values of one length keep their order under a transform: at each
// level every byte gives as many weights (none ignored or expanded, no contractions).
bool fillKeepsOrder(const CollationTable* table) {
  for (int32_t level = 0; level < table->levelCount; ++level) {
    if (!fillKeepsOrder(table->levels[level])) return false;
  }
  if (table->levelCount > 0) return true;
  if (table->twoToTwo != nullptr) return false;
  if (table->lengths == nullptr) return true;
  for (int32_t b = 0; b < 256; ++b) {
    if (table->lengths[b] == 0 || table->lengths[b] != table->lengths[0]) return false;
  }
  return true;
}

// Keys at fixed places of different lengths in records of two- or four-byte characters of one
// encoding, weighed byte by byte by one table: a value of the shorter compares as if filled with
// the encoding's blanks to the longer's length, each blank weighed a byte at a time (padWeights,
// padWidth), as the longer key's values hold them ("ab" pairs with "ab "). Each side's sort
// weighs its own key a byte at a time, and the same weights added behind every value of the
// shorter keep their order. False, nothing changed, for other keys (a sequence's transform weighs
// a value as a whole: filled it may weigh in another order than alone).
bool widePadWeights(JoinKeyItem* a, JoinKeyItem* b) {
  const auto byTable = [](const JoinKeyItem& k) {
    return k.weighed != 0 && k.weights != nullptr && k.transform == nullptr && k.byLocale == 0;
  };
  // (Each side holds its own copy of the sequence's table.)
  if (!byTable(*a) || !byTable(*b) || a->weightWidth != b->weightWidth ||
      std::memcmp(a->weights, b->weights, 256 * static_cast<size_t>(a->weightWidth)) != 0 ||
      a->fillWidth <= 1 || a->fillWidth != b->fillWidth ||
      std::memcmp(a->fillCharacter, b->fillCharacter, sizeof a->fillCharacter) != 0 ||
      static_cast<size_t>(a->fillWidth * a->weightWidth) > sizeof a->padWeights) {
    return false;
  }
  const int32_t width = a->weightWidth;
  for (JoinKeyItem* key : {a, b}) {
    for (int32_t k = 0; k < key->fillWidth; ++k) {
      std::memcpy(key->padWeights + k * width, key->weights + key->fillCharacter[k] * width,
                  static_cast<size_t>(width));
    }
    key->padWidth = key->fillWidth * width;
  }
  return true;
}

// A delimited key of records of two- or four-byte characters whose sequence's table its side's
// sort leaves out (JoinKeyItem::wideTable), whose partner lies at a fixed place of such records
// of one encoding weighed a byte at a time by that table (named by either key, the other taking
// it): the delimited key is weighed by it a byte at a time too, in the pairing and on its side's
// sort (kKeyWeighedWide), the rest of the longer value against the weights of the encoding's
// blank, each of its bytes weighed (padWeights, padWidth), so that both sides are in one order
// and the table the task named holds ("abc" pairs with "ABC" under FOLDED); under a key fill
// other than a blank both compare against the weights of that byte in each byte of a character,
// as the delimited key's sort fills it. So is such a key found with enclosing characters (its
// text without them), over several fields (their bytes and separators as they stand), null when
// blank (its values of blanks and tabs only absent, as its sort orders them first) or of inputs
// delimited apart in one encoding (each found by its own delimiters). False, nothing changed,
// for other keys (a key the inputs' headers place apart, null when empty only, of inputs in
// other encodings).
bool weighByPartnersTable(JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                          JoinKeyItem* partner, uint8_t keyFill) {
  const DelimitedScanInfo* scan = side->scanInfo;
  if (key->kind != kJoinValueDelimited || key->weighed != 0 || key->wideTable == nullptr ||
      partner->kind != kJoinValueFixed || partner->weighed == 0 || partner->weights == nullptr ||
      partner->transform != nullptr || partner->byLocale != 0 || partner->fillWidth <= 1 ||
      partner->wideTable != nullptr || key->wideTableWidth != partner->weightWidth ||
      std::memcmp(key->wideTable, partner->weights,
                  256 * static_cast<size_t>(partner->weightWidth)) != 0 ||
      scan == nullptr || scan->width != partner->fillWidth ||
      std::memcmp(scan->blank, partner->fillCharacter, static_cast<size_t>(scan->width)) != 0 ||
      static_cast<size_t>(partner->fillWidth * partner->weightWidth) > sizeof key->padWeights ||
      side->context->keyFillByte != keyFill || side->scanner == nullptr ||
      (key->nullIfEmpty != 0 && key->nullIfBlank == 0) || key->valueRoutine != nullptr ||
      key->compare != nullptr || key->dataType != kTypeCharacter ||
      partnerSide->keysBySource != nullptr)
    return false;
  // Inputs delimited apart are each found by their own delimiters, in one encoding. A key the
  // inputs' headers place apart is each input's own delimited field, weighed so where it lies on
  // its side's sort too (vh_setup_delimited_key_part).
  const int32_t index = static_cast<int32_t>(key - side->keys);
  for (int32_t input = 0; (side->inputScans != nullptr || side->keysBySource != nullptr) &&
                          input < side->inputCount;
       ++input) {
    const DelimitedScanInfo* own =
        side->inputScans != nullptr ? side->inputScans[input] : scan;
    if (own == nullptr || own->width != scan->width ||
        std::memcmp(own->blank, scan->blank, static_cast<size_t>(scan->width)) != 0)
      return false;
    if (side->keysBySource == nullptr) continue;
    const JoinKeyItem& its =
        side->keysBySource[static_cast<int64_t>(input) * side->keyCount + index];
    // (An input whose header lacks the key's name holds it empty, as its sort finds it.)
    const bool lacking = its.kind == kJoinValueEvaluated && its.value != nullptr &&
                         its.value->kind == kDescConstant;
    if (lacking) continue;
    if (its.kind != kJoinValueDelimited || its.nullIfBlank != key->nullIfBlank ||
        its.nullIfEmpty != key->nullIfEmpty)
      return false;
  }
  const int32_t width = partner->weightWidth;
  key->weights = key->wideTable;
  key->weightWidth = width;
  key->weighed = 1;
  key->encodedBlank = 0;
  key->wideWeighed = 1;
  key->fillWidth = scan->width;
  std::memcpy(key->fillCharacter, scan->blank, static_cast<size_t>(scan->width));
  // The fill character its side's sort fills the delimited key with: the encoding's blank, or
  // the key fill byte in each of its bytes.
  for (JoinKeyItem* k : {key, partner}) {
    for (int32_t c = 0; c < partner->fillWidth; ++c) {
      const uint8_t fill = keyFill == ' ' ? scan->blank[c] : keyFill;
      std::memcpy(k->padWeights + c * width, partner->weights + fill * width,
                  static_cast<size_t>(width));
    }
    k->padWidth = partner->fillWidth * width;
  }
  // Room for the weights of the side's longest value, as a key weighed from the start has
  // (collateKey): an empty value's weights lie there too.
  const int64_t room = static_cast<int64_t>(side->longest) * (width + 1) + 1;
  if (side->weighRoom < room) {
    side->weighWork = static_cast<unsigned char*>(vhgtmef(room));
    side->weighRoom = room;
  }
  return true;
}

// A key the task computes without a length (computedWithoutLength) in records of two- or four-
// byte characters, whose sequence's table of one weight a byte its side's sort leaves out
// (JoinKeyItem::wideTable), whose partner lies at a fixed place of such records (of a length, or
// running to each record's end, whose side's sort fills it so) and is weighed a byte at a time by
// that table where it lies: the computed value holds the text in the records'
// encoding, as the partner does, and is weighed by the table a byte at a time too, in the pairing
// and on its side's sort (kKeyWeighedWide), the rest of the longer against the weights of the
// encoding's blank (or of the key fill byte in each byte of a character), each of its bytes
// weighed (padWeights, padWidth), as the partner's values hold them ("ab" pairs with "AB" and
// blanks under FOLDED); its side's sort compares the weights it keeps whole so filled
// (comparedFilled, with that character). False, nothing changed, for other keys.
bool weighFilledWide(JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                     JoinKeyItem* partner, uint8_t keyFill) {
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(side, blank);
  if (key->kind != kJoinValueEvaluated || key->weighed != 0 ||
      (key->wideTable != nullptr && key->wideTableWidth != 1) || key->valueRoutine != nullptr ||
      key->compare != nullptr || key->dataType != kTypeCharacter || key->joiner != nullptr ||
      key->filledToPartner != 0 ||
      side->keysBySource != nullptr || width <= 1 ||
      (partner->kind != kJoinValueFixed && !textToRecordEnd(partnerSide, *partner)) ||
      partner->weighed == 0 || partner->weights == nullptr || partner->transform != nullptr ||
      partner->byLocale != 0 || partner->weightWidth != 1 || partner->wideTable != nullptr ||
      ((partner->fillWidth != width ||
        std::memcmp(partner->fillCharacter, blank, static_cast<size_t>(width)) != 0) &&
       !(partner->fillWidth == 0 && textToRecordEnd(partnerSide, *partner))) ||
      (key->wideTable != nullptr && std::memcmp(key->wideTable, partner->weights, 256) != 0) ||
      partnerSide->keysBySource != nullptr || side->context->keyFillByte != keyFill)
    return false;
  // A text the task computes in its records' encoding whose own field takes no table (a function
  // of text of two or four bytes a character) is weighed by the partner's (its side's sort is
  // handed it: KeyDefinition::weighedTable).
  key->wideTable = partner->weights;
  key->wideTableWidth = 1;
  key->weights = key->wideTable;
  key->weightWidth = 1;
  key->weighed = 1;
  key->encodedBlank = 0;
  key->wideWeighed = 1;
  key->comparedFilled = 1;
  key->fillWidth = width;
  // The character its side's sort fills its values with: the encoding's blank, or the key fill
  // byte in each of its bytes.
  for (int32_t c = 0; c < width; ++c)
    key->fillCharacter[c] = keyFill == ' ' ? blank[c] : keyFill;
  for (JoinKeyItem* k : {key, partner}) {
    for (int32_t c = 0; c < width; ++c)
      k->padWeights[c] = partner->weights[key->fillCharacter[c]];
    k->padWidth = width;
  }
  // Room for the weights of the side's longest value, as a key weighed from the start has
  // (collateKey).
  const int64_t room = static_cast<int64_t>(side->longest) * 2 + 1;
  if (side->weighRoom < room) {
    side->weighWork = static_cast<unsigned char*>(vhgtmef(room));
    side->weighRoom = room;
  }
  return true;
}

// The field a key's field reads through the value fields the join check made around it (a
// conversion into the task's characters, a sequence): the field itself when it is none of them.
FieldDefinition* unwrapped(FieldDefinition* field) {
  constexpr int32_t kValueField = 3;
  constexpr int32_t kFieldValue = 0;
  while (field->kind == kValueField && field->name.length == 0 && field->value.value != nullptr &&
         field->value.value->valueKind == kFieldValue && field->value.value->node != nullptr &&
         static_cast<const ValueNode*>(field->value.value->node)->target != nullptr) {
    field = static_cast<FieldDefinition*>(
        static_cast<const ValueNode*>(field->value.value->node)->target);
  }
  return field;
}

// The length a derived field of character data of a length of its own is cut to, as its side's
// sort cuts it into its key: its value may be longer (text converted into the task's characters
// is converted whole, "A  A" of a field of 3), read as it stands or through the value field the
// join check hung a sequence on. 0 for any other key, taken as computed.
int32_t ownLengthCut(const JoinSideRun* side, const JoinKeyItem& key) {
  constexpr int32_t kValueField = 3;
  if (key.kind != kJoinValueEvaluated || key.field == nullptr || side->keysBySource != nullptr ||
      key.dataType != kTypeCharacter)
    return 0;
  const FieldDefinition* derived = unwrapped(key.field);
  if (derived->kind != kValueField || derived->name.length == 0 ||
      derived->value.lengthGiven == 0)
    return 0;
  const FieldProcessingInfo* own = vhflini(side->context, key.field);
  return own != nullptr && own->fixedLength != 0 ? static_cast<int32_t>(own->length) : 0;
}

// 1 when a key's field is, through the value fields the join check made around it, a field at a
// fixed place of its records.
bool readsFixedPlace(FieldDefinition* field) {
  int32_t position = 0;
  int32_t length = 0;
  return field != nullptr && fixedPlace(unwrapped(field), &position, &length);
}

// 1 when a key's field is, through the value fields the join check made around it, a field at a
// fixed place of its records, of a length or running to each record's end.
bool readsRecordsPlace(FieldDefinition* field) {
  if (readsFixedPlace(field)) return true;
  const FieldDefinition* own = field != nullptr ? unwrapped(field) : nullptr;
  if (own == nullptr || own->kind != 2 || own->layout.positionPart == nullptr) return false;
  const PositionPart* part = own->layout.positionPart;
  return part->subKind == 1 && part->positional.length == 0 &&
         part->positional.occurrenceCount <= 1 && own->layout.nullIndication <= 1 &&
         !vh_counted_placed(vhtask_current(), own);
}

// 1 when a key is a text the task holds in its own characters (a derived field over text of two or
// four bytes a character, or a key the join check reads converted into them beside such a field):
// its side's sort leaves a sequence's table out as it would for the records' text
// (vh_wide_key_ignores_sequence), though the text is not in their encoding.
bool heldInTaskCharacters(const JoinSideRun* side, const JoinKeyItem& key) {
  return side->keysBySource == nullptr && heldText(side, key);
}

// 1 when a key (of one input, or of every input of its side) is such a text.
bool heldText(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.kind != kJoinValueEvaluated || key.dataType != kTypeCharacter || key.field == nullptr ||
      key.field->kind != 3)
    return false;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  if (info == nullptr || info->encoding != nullptr || info->fixedLength == 0) return false;
  if (vhflini_written_text_encoding(key.field, info) >= 0) return true;
  // A sequence the join check hung on such a field: the field's own text.
  FieldDefinition* held = unwrapped(key.field);
  return held != key.field && held->kind == 3 &&
         vhflini_written_text_encoding(held, vhflini(side->context, held)) >= 0;
}

// A key held in the task's characters (heldInTaskCharacters) whose sequence's table its side's
// sort leaves out (JoinKeyItem::wideTable), paired with a key read converted into those
// characters from a key at a fixed place of records of two or four bytes a character (of a
// length or running to each record's end) that is weighed by the same table (the join check gave
// both keys that key's table: vhckj_match_fields), weighed by it too or holding it likewise: each
// such key is weighed by the table a byte at a time, in the pairing and on its side's sort
// (kKeyWeighedWide), the rest of the longer value against
// the weights of the key fill byte, so that both sides are in one order and the table the task
// named holds ("abc" pairs with "ABC" under FOLDED). False, nothing changed, for other keys.
bool weighHeldByTable(JoinSideRun* left, JoinKeyItem* a, JoinSideRun* right, JoinKeyItem* b) {
  const auto table = [](const JoinSideRun* side, const JoinKeyItem& k) -> const uint8_t* {
    if (k.weighed != 0)
      return k.weights != nullptr && k.transform == nullptr && k.byLocale == 0 &&
                     k.valueRoutine == nullptr && k.weightWidth == 1 && k.fillWidth <= 1
                 ? k.weights
                 : nullptr;
    return heldInTaskCharacters(side, k) && k.wideTableWidth == 1 ? k.wideTable : nullptr;
  };
  const uint8_t* at = table(left, *a);
  const uint8_t* bt = table(right, *b);
  // Only a key read from a field at a fixed place (of a length or to each record's end) takes
  // this form beside a held one (a pair of
  // derived fields keeps the order their sorts give them alone).
  if (at == nullptr || bt == nullptr || (a->weighed != 0 && b->weighed != 0) ||
      std::memcmp(at, bt, 256) != 0 || a->compare != nullptr || b->compare != nullptr ||
      (!readsRecordsPlace(a->field) && !readsRecordsPlace(b->field)))
    return false;
  for (auto [side, key] : {std::pair{left, a}, std::pair{right, b}}) {
    if (key->weighed != 0) continue;
    key->weights = key->wideTable;
    key->weightWidth = 1;
    key->padWeights[0] = key->wideTable[side->context->keyFillByte];
    key->padWidth = 0;
    key->encodedBlank = 0;
    key->weighed = 1;
    key->wideWeighed = 1;
    const int64_t room = static_cast<int64_t>(side->longest) * 2 + 1;
    if (side->weighRoom < room) {
      side->weighWork = static_cast<unsigned char*>(vhgtmef(room));
      side->weighRoom = room;
    }
  }
  return true;
}

// 1 when a key's text is in its records' encoding (a field naming none is given its file's), not
// in another its join check reads it in (the task's characters beside a derived field held in
// them).
bool holdsRecordsText(const JoinSideRun* side, const JoinKeyItem& key) {
  // (Another type's format is no encoding: a datetime's is its mask.)
  if (key.field == nullptr || key.dataType != kTypeCharacter) return true;
  const FieldProcessingInfo* info = vhflini(side->context, key.field);
  return info == nullptr || vh_holds_records_text(vhtask_current(), info->encoding);
}

// The EBCDIC code page (an encoding id) of a character key's text where it is its records' own
// text in one, at a fixed place or delimited, as its side's sort reads it; 0 otherwise.
int32_t recordsCodePage(const JoinSideRun* side, const JoinKeyItem& key) {
  if (key.dataType != kTypeCharacter ||
      (key.kind != kJoinValueFixed && key.kind != kJoinValueDelimited) || key.field == nullptr ||
      !holdsRecordsText(side, key))
    return 0;
  const int32_t page = vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii);
  return isEbcdicCodePage(page) ? page : 0;
}

// 1 when a key the task names as a field at a fixed place of records of two or four bytes a
// character as it stands (a derived field of the field alone, read where it lies) is weighed by a
// sequence's table a byte at a time, as its side's sort weighs it there, against a partner at a
// fixed place of such records weighed by the same table: both compare as two such keys at fixed
// places do (of different lengths, widePadWeights).
bool foundWeighedAtFixedPlace(const JoinSideRun* side, const JoinKeyItem& key,
                              const JoinKeyItem& partner) {
  if (key.kind != kJoinValueEvaluated || key.value == nullptr ||
      key.value->kind != kDescRecordField || key.weights == nullptr || key.transform != nullptr ||
      key.byLocale != 0 || key.weighed == 0 || side->keysBySource != nullptr ||
      partner.kind != kJoinValueFixed || partner.weights == nullptr ||
      partner.transform != nullptr || partner.byLocale != 0 || partner.fillWidth <= 1 ||
      partner.weightWidth != key.weightWidth)
    return false;
  return std::memcmp(partner.weights, key.weights, 256 * static_cast<size_t>(key.weightWidth)) ==
         0;
}

// 1 when a key is a value the task names over text at a fixed place (a field of a length, or
// one running to each record's end) weighed by a sequence's table where it lies, as its side's
// sort weighs it.
bool weighedWhereItLies(const JoinKeyItem& key) {
  return key.kind == kJoinValueEvaluated && key.value != nullptr &&
         key.value->kind == kDescRecordField && key.weighed != 0 && key.weights != nullptr &&
         key.transform == nullptr && key.byLocale == 0 && key.wideWeighed == 0 &&
         key.dataType == kTypeCharacter;
}

// 1 when a key is text at a fixed place running to each record's end (a field without a length
// of its own in records of varying length) weighed by a sequence's table where it lies.
bool weighedToRecordEnd(const JoinKeyItem& key) {
  return weighedWhereItLies(key) && key.value->slot[kFieldSlotFixed].word == 0;
}

// A key read from a field of an encoding of its own at a fixed place of records of two- or four-
// byte characters, which the join check reads converted into the records' encoding (a UTF-16BE,
// UTF-32LE, UTF-8 or CP37USA field of UTF-16LE records), whose partner lies at a fixed place of
// such records weighed a byte at a time by a sequence's table: the converted text is weighed by
// that table a byte at a time too, as the partner's text is, in the pairing and on its side's
// sort (which copies the converted text into its key area as those weights), a shorter value
// against the weights of the encoding's blank (weighFilledWide). False, nothing changed, for
// other keys.
bool weighConvertedWide(JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                        JoinKeyItem* partner, uint8_t keyFill) {
  if (key->kind != kJoinValueEvaluated || key->value == nullptr ||
      key->value->kind != kDescTextRoutine || key->weighed != 0 || key->field == nullptr ||
      !readsFixedPlace(key->field))
    return false;
  const FieldProcessingInfo* own = vhflini(side->context, unwrapped(key->field));
  if (own == nullptr || own->encoding == nullptr ||
      vh_holds_records_text(vhtask_current(), own->encoding))
    return false;
  return weighFilledWide(side, key, partnerSide, partner, keyFill);
}

bool byteChanges(const CollationTable* changes);

// 1 when a value is fields of a length at fixed places of the record joined by + (one such
// field, or a concatenation of such values): each of its values fills its whole length, which
// its side's sort copies as it stands.
bool concatenatedFixedFields(const ProcessingDescriptor* d) {
  if (d == nullptr) return false;
  if (d->kind == kDescRecordField) return d->slot[kFieldSlotFixed].word != 0;
  return d->kind == kDescArithmetic && concatenatedFixedFields(d->slot[0].descriptor) &&
         concatenatedFixedFields(d->slot[2].descriptor);
}

// A key weighed (by weigh) against a value the task names over text of records of two- or
// four-byte characters (running to each record's end, or of a length) weighed a byte at a time
// by a sequence's table where it lies (weighedWhereItLies), as against a partner at a fixed place
// of the records' blank: only the partner's pad weights change. False, nothing changed, for
// other partners or where weigh declines.
bool weighAsPlacedPartner(JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                          JoinKeyItem* partner, uint8_t keyFill,
                          bool (*weigh)(JoinSideRun*, JoinKeyItem*, const JoinSideRun*,
                                        JoinKeyItem*, uint8_t)) {
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(partnerSide, blank);
  if (!weighedWhereItLies(*partner) || width <= 1 || !holdsRecordsText(partnerSide, *partner) ||
      partner->padWidth != 0)
    return false;
  JoinKeyItem asFixed = *partner;
  asFixed.kind = kJoinValueFixed;
  asFixed.fillWidth = width;
  std::memcpy(asFixed.fillCharacter, blank, sizeof blank);
  if (!weigh(side, key, partnerSide, &asFixed, keyFill)) return false;
  std::memcpy(partner->padWeights, asFixed.padWeights, sizeof partner->padWeights);
  partner->padWidth = asFixed.padWidth;
  return true;
}

// A key the task computes of a length of its own by + of fields of a length at fixed places
// (concatenatedFixedFields) over text of its records of two- or four-byte characters, whose
// sequence's table its side's sort leaves out (JoinKeyItem::wideTable), whose partner lies at a
// fixed place of such records weighed a byte at a time by that table: the computed text, in the
// records' encoding as the partner's, is weighed by it a byte at a time too, in the pairing and on
// its side's sort (which copies the value into its key area as those weights), a shorter value
// against the weights of the encoding's blank (weighFilledWide), so that both sides' sorts and the
// pairing order alike ("abab" pairs with "ABAB" folded). False, nothing changed, for other keys.
bool weighComputedWide(JoinSideRun* side, JoinKeyItem* key, const JoinSideRun* partnerSide,
                       JoinKeyItem* partner, uint8_t keyFill) {
  if (key->kind != kJoinValueEvaluated || key->weighed != 0 || key->wideTable == nullptr ||
      key->value == nullptr || key->value->kind != kDescArithmetic ||
      !concatenatedFixedFields(key->value) || key->field == nullptr ||
      key->dataType != kTypeCharacter || !holdsRecordsText(side, *key))
    return false;
  const FieldProcessingInfo* info = vhflini(side->context, key->field);
  if (info == nullptr || info->length == 0 || computedWithoutLength(side, *key)) return false;
  if (partner->kind == kJoinValueFixed)
    return weighFilledWide(side, key, partnerSide, partner, keyFill);
  // So is it against a value the task names over such text (running to each record's end, or of
  // a length) weighed so where it lies, as against a partner at a fixed place of the records'
  // blank (weighByPlacedPartnersTable): only the partner's pad weights change.
  return weighAsPlacedPartner(side, key, partnerSide, partner, keyFill, &weighFilledWide);
}

// A key the task computes of a length of its own by + of fields of a length at fixed places
// (concatenatedFixedFields) over text of its records of two- or four-byte characters, weighed by
// the locale as it stands or through the task's changes to its order of one weight a byte: its
// value holds the records' text, weighed as the locale's characters it holds (not its bytes), at
// its length filled with the encoding's blank (the key fill byte in each character's low byte), on
// its side's sort (KeyDefinition::localeCharacters) as in the pairing; a partner without a length
// is filled to it (fillToPartner). False, the key left alone, otherwise.
bool weighComputedAsCharacters(const JoinSideRun* side, JoinKeyItem* key) {
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(side, blank);
  if (key->kind != kJoinValueEvaluated || key->value == nullptr ||
      key->value->kind != kDescArithmetic || !concatenatedFixedFields(key->value) ||
      key->field == nullptr || key->dataType != kTypeCharacter || key->byLocale == 0 ||
      !byteChanges(key->localeChanges) ||
      key->transform != nullptr || key->valueRoutine != nullptr || key->compare != nullptr ||
      key->weighLength != 0 || key->filledToPartner != 0 || width <= 1 ||
      vh_wide_locale_reads(key->wideLocale) || side->keysBySource != nullptr ||
      !holdsRecordsText(side, *key) || computedWithoutLength(side, *key))
    return false;
  const FieldProcessingInfo* info = vhflini(side->context, key->field);
  if (info == nullptr || info->length == 0) return false;
  key->weighLength = static_cast<int32_t>(info->length);
  key->fillByte = side->context->keyFillByte;
  key->fillWidth = width;
  key->wideLocale = vh_wide_locale_form(width, blank);
  const int32_t low = key->wideLocale.bigEndian != 0 ? width - 1 : 0;
  for (int32_t k = 0; k < width; ++k) key->fillCharacter[k] = k == low ? key->fillByte : 0;
  key->wideLocale.changes = key->localeChanges;
  return true;
}

// Keys over text running to each record's end in records of two- or four-byte characters of one
// encoding, weighed by one sequence's table: each side's sort fills the shorter of two values
// with the records' blank (under a key fill other than a blank, that byte in each byte of a
// character), each of its bytes weighed by the table, so the rest of the longer compares against
// those weights (padWeights, padWidth) in the pairing too ("ab" pairs with "AB  " folded). So is
// such a key against a value the task names over a field of a length weighed so where it lies.
// False, nothing changed, for other keys; a key that is so against a partner weighed otherwise or
// of records of another blank stops the run.
bool weighToRecordEndWide(const JoinSideRun* left, JoinKeyItem* a, const JoinSideRun* right,
                          JoinKeyItem* b, uint8_t keyFill) {
  uint8_t blank[4] = {};
  uint8_t other[4] = {};
  const int32_t width = sideBlank(left, blank);
  const int32_t otherWidth = sideBlank(right, other);
  const bool aEnd = weighedToRecordEnd(*a);
  const bool bEnd = weighedToRecordEnd(*b);
  const bool aWide = (aEnd || (bEnd && weighedWhereItLies(*a))) && width > 1 &&
                     holdsRecordsText(left, *a);
  const bool bWide = (bEnd || (aEnd && weighedWhereItLies(*b))) && otherWidth > 1 &&
                     holdsRecordsText(right, *b);
  if (!aWide && !bWide) return false;
  if (!aWide || !bWide || width != otherWidth ||
      std::memcmp(blank, other, static_cast<size_t>(width)) != 0 ||
      a->weightWidth != b->weightWidth ||
      std::memcmp(a->weights, b->weights, 256 * static_cast<size_t>(a->weightWidth)) != 0 ||
      static_cast<size_t>(width * a->weightWidth) > sizeof a->padWeights ||
      left->context->keyFillByte != keyFill || right->context->keyFillByte != keyFill)
    vh_raise_not_built("not built: join keys over text to the record's end of two or four bytes "
                       "a character weighed by a sequence's table, other than two such keys (or "
                       "such a key and a value naming a field of a length weighed so) of records "
                       "of one encoding weighed by one table of at most two bytes of weight a "
                       "byte (or one in records of four bytes a character)");
  const int32_t weightWidth = a->weightWidth;
  for (JoinKeyItem* key : {a, b}) {
    for (int32_t c = 0; c < width; ++c) {
      const uint8_t fill = keyFill == ' ' ? blank[c] : keyFill;
      std::memcpy(key->padWeights + c * weightWidth, key->weights + fill * weightWidth,
                  static_cast<size_t>(weightWidth));
    }
    key->padWidth = width * weightWidth;
  }
  return true;
}

// Text running to each record's end of the records' own EBCDIC code page in one byte a character
// weighed by a sequence's table, against such text, a value the task names over a field weighed
// so where it lies, or text at a fixed place weighed by the same table: each side's sort stands
// the bytes a shorter value lacks as the code page's blank (X'40') weighed by the table, as the
// records' text holds it, so the rest of the longer compares against the weights of that blank in
// the pairing too ("ab" pairs with "AB    " folded, not only with its own letters and the weights
// of the byte ' '). So do two such keys at fixed places of different lengths: the rest of the
// longer holds the code page's blanks where the shorter's text ends (each side's sort orders
// values of one length, which the same weights behind them keep). Under a key fill other than
// a blank the sides' sorts fill with that byte, whose weights the key already holds. False,
// nothing changed, for other keys.
bool weighToRecordEndInCodePage(const JoinSideRun* left, JoinKeyItem* a, const JoinSideRun* right,
                                JoinKeyItem* b, uint8_t keyFill) {
  constexpr uint8_t kCodePageBlank = 0x40;  // the blank of every EBCDIC code page
  const auto byTable = [](const JoinSideRun* side, const JoinKeyItem& key) {
    return key.dataType == kTypeCharacter && key.weighed != 0 && key.weights != nullptr &&
           key.transform == nullptr && key.byLocale == 0 && key.wideWeighed == 0 &&
           key.weightWidth == 1 && key.padWidth == 0 && key.valueRoutine == nullptr &&
           key.compare == nullptr && key.filledToPartner == 0 && key.comparedFilled == 0 &&
           holdsRecordsText(side, key) &&
           (key.kind == kJoinValueFixed || weighedWhereItLies(key));
  };
  uint8_t blank[4] = {};
  // (Two keys at fixed places, of one length too: a record that ends inside one is filled with
  // the code page's blank, as its side's sort fills it.)
  const bool fixedApart = a->kind == kJoinValueFixed && b->kind == kJoinValueFixed;
  if (keyFill != ' ' || (!weighedToRecordEnd(*a) && !weighedToRecordEnd(*b) && !fixedApart) ||
      !byTable(left, *a) || !byTable(right, *b) || sideBlank(left, blank) > 1 ||
      sideBlank(right, blank) > 1 ||
      !isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii)) ||
      std::memcmp(a->weights, b->weights, 256) != 0)
    return false;
  for (JoinKeyItem* key : {a, b}) key->padWeights[0] = key->weights[kCodePageBlank];
  return true;
}

// Text at a fixed place running to each record's end (a field without a length of its own)
// weighed as a whole (by the locale, as it stands or through the task's changes to its order, or
// through a sequence's transform): its side's sort collates its values at their own lengths, as
// the characters they hold (two or four bytes a character, or the records' EBCDIC code page's).
// Against a delimited partner compared so (a field to its end, or of a given length within one
// field: collateAsPartner) it is compared so too ("ab" pairs with "ab", not with "ab "). False,
// nothing changed, for other keys.
bool collateRecordEndAtOwnLength(const JoinSideRun* side, JoinKeyItem* key,
                                 const JoinKeyItem& partner) {
  const bool partnerAtOwnLength =
      collatedValues(partner) ||
      ((partner.byLocale != 0 || partner.transform != nullptr) && partner.weighLength > 0 &&
       partner.filledToPartner == 0);
  if (key->kind != kJoinValueEvaluated || key->value == nullptr ||
      key->value->kind != kDescRecordField || key->value->slot[kFieldSlotFixed].word != 0 ||
      (key->byLocale == 0 && key->transform == nullptr) || key->dataType != kTypeCharacter ||
      key->valueRoutine != nullptr || side->keysBySource != nullptr ||
      !holdsRecordsText(side, *key) || partner.kind != kJoinValueDelimited ||
      partner.dataType != kTypeCharacter || !partnerAtOwnLength)
    return false;
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(side, blank);
  const int32_t page = vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii);
  // (The records' code page's characters are changed as the locale's characters they stand
  // for: vhcetij_setup.)
  if (!collateAtOwnLength(key)) return false;
  if (width > 1) {
    // (Through the changes its characters read as the locale's take them: vhcetij_setup.)
    key->wideLocale = vh_wide_locale_form(width, blank);
  } else if (isEbcdicCodePage(page)) {
    key->wideLocale = vh_code_page_locale_form(page);
  }
  return true;
}

// 1 when a key is text at a fixed place running to each record's end of the records' own
// one-byte characters (not an EBCDIC code page's) weighed as a whole by the locale: its side's
// sort collates its values at their own lengths.
bool recordEndByLocale(const JoinSideRun* side, const JoinKeyItem& key) {
  uint8_t blank[4] = {};
  return textToRecordEnd(side, key) && key.byLocale != 0 && key.transform == nullptr &&
         key.valueRoutine == nullptr && sideBlank(side, blank) <= 1 &&
         !isEbcdicCodePage(vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii));
}

// Two such keys are compared so in the pairing too ("ab" pairs with "ab", not with "ab "), by
// the locale as it stands or through the task's changes to its order. False, nothing changed,
// for other keys.
bool collateRecordEndsAtOwnLength(const JoinSideRun* left, JoinKeyItem* a,
                                  const JoinSideRun* right, JoinKeyItem* b) {
  if (!recordEndByLocale(left, *a) || !recordEndByLocale(right, *b)) return false;
  JoinKeyItem x = *a;
  JoinKeyItem y = *b;
  if (!collateAtOwnLength(&x) || !collateAtOwnLength(&y)) return false;
  *a = x;
  *b = y;
  return true;
}

// A delimited key of records of two- or four-byte characters whose sequence's table its side's
// sort leaves out, whose partner is a value the task names over text at a fixed place of records
// of that encoding (running to each record's end, or of a length) weighed a byte at a time by
// that table (weighedWhereItLies): the delimited key is weighed by the table as against a
// partner at a fixed place (weighByPartnersTable), a shorter value of either against the weights
// of the blank both sides' sorts fill it with (the encoding's blank, or the key fill byte in each
// byte of a character), so that "ab" pairs with "AB " folded. False, nothing changed, for other
// keys.
bool weighByPlacedPartnersTable(JoinSideRun* side, JoinKeyItem* key,
                                const JoinSideRun* partnerSide, JoinKeyItem* partner,
                                uint8_t keyFill) {
  if (key->kind != kJoinValueDelimited) return false;
  return weighAsPlacedPartner(side, key, partnerSide, partner, keyFill, &weighByPartnersTable);
}

// The stack of the output leg's thread, which a data-size limit counts whole: none without such
// a limit or without a leg. (The sides' threads are counted when the sides start:
// vhjoin_memory_now.)
double legThreadStack(const JoinControl* control) {
  if (vhmem_data_limit() < 0 || control->workers < 2 || control->legAllowed == 0) return 0;
  return static_cast<double>(vhmem_thread_stack());
}

// The join memory, from the sort core's memory facts: without a limit of the task's the smaller
// of the memory the process may still take (its data-size limit less what it maps) and 0.4 of
// the physical memory; under a limit the smaller of the limit and the memory the sort would plan
// to use. Under a data-size limit the stack of the output leg's thread comes off first. The task's
// memory becomes the join memory, so that the sides' tasks take their shares of it
// (vhcetij_side_task) and the join's own records the rest (claimMemory): a key group larger than
// that ends the run with its messages before the process runs out of memory. At least 1 MiB, so
// that the memory stays a limit when the process has no room left at all.
void planJoinMemory(TaskDefinition* task, JoinControl* control) {
  constexpr double kLargest = 9223372036854775807.0;
  constexpr double kLeast = 1048576.0;
  SortMemoryPlan facts{};
  vh_compute_memory_facts(1, 0, &facts);
  const double room =
      std::max(static_cast<double>(facts.addressSpaceRoom) - legThreadStack(control), 0.0);
  double memory = 0;
  if (task->memoryLimit > 0) {
    control->memorySource = task->memoryLimitByCaller != 0 ? 2 : 1;
    memory = std::min({task->memoryLimit, static_cast<double>(facts.memory), room});
  } else {
    control->memorySource = 0;
    const double machine = 0.4 * static_cast<double>(facts.physicalMemory);
    memory = facts.physicalMemory > 0 ? std::min(room, machine) : room;
  }
  memory = std::min(std::max(memory, kLeast), kLargest);
  task->memoryLimit = memory;
  control->memoryUsed = 0;
  control->memoryAvailable = static_cast<int64_t>(memory);
  control->info.joinMemory = control->memoryAvailable;
}

// Changes to the locale's order of one weight a byte, without levels or contractions, as the
// locale's characters of two- or four-byte text take them (WideLocaleForm::changes); none: the
// locale's order as it stands.
bool byteChanges(const CollationTable* changes) {
  return changes == nullptr ||
         (changes->width == 1 && changes->levelCount == 0 && changes->twoToTwo == nullptr);
}

// 1 when two keys' changes to the locale's order weigh alike (each side holds its own table of
// the task's sequence), or neither has any.
bool sameLocaleChanges(const CollationTable* a, const CollationTable* b) {
  return a == b || (a != nullptr && b != nullptr && sameWeights(a, b));
}

// A key the task computes without a length (computedWithoutLength) in records of two- or four-
// byte characters or of an EBCDIC code page, weighed by the locale, as it stands or through the
// task's changes to its order of one weight a byte: its value holds its text in the records'
// encoding (every source of a task is in one), not an encoding of its own. Such text is weighed
// as the locale's characters it holds (changed as those characters), not its bytes
// (vhwideloc.h), on its side's sort as in the pairing: the sort is handed the form it is read in
// (KeyDefinition::localeCharacters). Writes that form, without the changes, and the records'
// code page (0 for two- or four-byte characters).
bool computedByLocaleCharacters(const JoinSideRun* side, const JoinKeyItem& key,
                                WideLocaleForm* form, int32_t* page) {
  if (key.kind != kJoinValueEvaluated || key.dataType != kTypeCharacter || key.byLocale == 0 ||
      !byteChanges(key.localeChanges) || key.transform != nullptr ||
      key.valueRoutine != nullptr || key.compare != nullptr || key.numberText != nullptr ||
      key.encodedBlank != 0 || key.filledToPartner != 0 || vh_wide_locale_reads(key.wideLocale) ||
      side->keysBySource != nullptr || !holdsRecordsText(side, key) ||
      ownWholeEncoding(side, key) != nullptr)
    return false;
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(side, blank);
  *page = 0;
  if (width > 1) {
    *form = vh_wide_locale_form(width, blank);
    return true;
  }
  const int32_t codePage = vh_field_text_encoding(vhtask_current(), kEncodingDefaultAscii);
  if (!isEbcdicCodePage(codePage)) return false;
  *form = vh_code_page_locale_form(codePage);
  *page = codePage;
  return true;
}

// 1 when a partner key of such a key lies in records of the same characters: of the same
// encoding of two- or four-byte characters (its blank that of the form), or of the same code
// page, as its side's sort reads them.
bool partnerOfSameCharacters(const JoinSideRun* partnerSide, const JoinKeyItem& partner,
                             const WideLocaleForm& form, int32_t page) {
  if (page != 0) return recordsCodePage(partnerSide, partner) == page;
  uint8_t blank[4] = {};
  const int32_t width = sideBlank(partnerSide, blank);
  return width == form.width && vh_wide_locale_form(width, blank).bigEndian == form.bigEndian &&
         holdsRecordsText(partnerSide, partner);
}

// Such a key (computedByLocaleCharacters) whose partner lies at a fixed place of such records
// weighed by the locale alike: weighed as the partner's values are, its characters filled with
// the encoding's blanks (the key fill byte in each character's low byte; in a code page the
// page's character for it) to the partner's length, whole such characters beyond that length
// left out ("ab" pairs with "ab" and two blanks of a partner of 4 characters, "ab" and five
// blanks too), a longer value weighed whole; its side's sort weighs the values it keeps whole so
// filled (KeyDefinition::keptFilledLength), so that both sides' sorts and the pairing order by
// the weights of the values filled to the partner's length, which leaves the partner's own
// values as they are. False, the key left alone, otherwise.
bool weighWideFilledToFixed(const JoinSideRun* side, JoinKeyItem* key,
                            const JoinSideRun* partnerSide, const JoinKeyItem& partner) {
  WideLocaleForm form{};
  int32_t page = 0;
  if (!computedByLocaleCharacters(side, *key, &form, &page) ||
      partner.kind != kJoinValueFixed || partner.dataType != kTypeCharacter ||
      partner.byLocale == 0 || !sameLocaleChanges(key->localeChanges, partner.localeChanges) ||
      partner.transform != nullptr || partner.valueRoutine != nullptr || partner.length <= 0 ||
      partnerSide->keysBySource != nullptr ||
      !partnerOfSameCharacters(partnerSide, partner, form, page) ||
      (page == 0 && partner.fillWidth != form.width))
    return false;
  key->weighLength = partner.length;
  key->filledToPartner = 1;
  key->weightWidth = 1;
  key->padWeights[0] = 0;
  key->fillByte = side->context->keyFillByte;
  key->fillWidth = page != 0 ? 1 : form.width;
  // The fill character its side's sort fills the kept value with (vhkeyarea's weighWideWhole).
  const int32_t low = form.bigEndian != 0 ? form.width - 1 : 0;
  for (int32_t k = 0; page == 0 && k < form.width; ++k)
    key->fillCharacter[k] = k == low ? key->fillByte : 0;
  form.changes = key->localeChanges;
  key->wideLocale = form;
  return true;
}

// Such a key (computedByLocaleCharacters) whose partner is a delimited field of such records
// collated by the locale alike: a field without a length of its own, collated at its own length,
// or within one field at a given length, then collated at its own length within it
// (collateAsPartner, its side's sort ordering it so). Both compare by the locale's collating
// routine at the values' own lengths as the locale's characters ("ab" pairs with "ab", not with
// "ab" and a blank; through the changes "a-b" with "ab" where '-' is ignored), as both sides'
// sorts order them (the key's side keeps the weights of each value's characters whole). In a
// code page only as the locale stands: its delimited partner is not read as the page's
// characters through the changes. False otherwise (the run stops then; the partner may have
// changed).
bool collateWideAsDelimitedPartner(const JoinSideRun* side, JoinKeyItem* key,
                                   JoinSideRun* partnerSide, JoinKeyItem* partner) {
  WideLocaleForm form{};
  int32_t page = 0;
  if (!computedByLocaleCharacters(side, *key, &form, &page) ||
      partner->kind != kJoinValueDelimited || partner->joiner != nullptr ||
      partner->dataType != kTypeCharacter || partnerSide->scanInfo == nullptr ||
      partnerSide->keysBySource != nullptr || partnerSide->inputScans != nullptr ||
      !partnerOfSameCharacters(partnerSide, *partner, form, page) ||
      (page != 0 && key->localeChanges != nullptr))
    return false;
  const CollationTable* changes = key->localeChanges;
  JoinKeyItem collated = *key;
  if (!collateAtOwnLength(&collated)) return false;
  if (partner->delimitedPosition[4] >= 0 && !collateAsPartner(partnerSide, partner, collated))
    return false;
  // Collated at its own length as it stands, or through the same changes (the partner's
  // characters take them as the locale's: vhcetij_setup).
  if (partner->valueRoutine != collated.valueRoutine ||
      (changes != nullptr &&
       !sameLocaleChanges(changes, static_cast<const CollationTable*>(partner->valueParameter))))
    return false;
  // (Through the changes it is collated as its partner, by vh_locale_compare_weighted, until
  // both are read as the locale's characters changed: vhcetij_setup.)
  *key = collated;
  form.changes = changes;
  key->wideLocale = form;
  return true;
}

}  // namespace

void vhcetij_setup(TaskDefinition* task, JoinControl* control) {
  control->task = task;
  control->extractKeys = 1;
  control->callerInvocation = vhinvocation_current();
  control->fillByte = static_cast<uint8_t>(task->padByteGiven != 0 ? task->padByte : ' ');
  control->keyFillByte = keyFill(task);
  readSpeedSwitch(control);
  // The CPU workers the invocation's parallel-processing control plans (its settings,
  // VARNHOLT_MAXIMUM_PROCESSES and VARNHOLT_MAXIMUM_CPU_PROCESSES, and the processor cores).
  control->workers = vhppctl_cpu_workers();
  // The join checks refuse selections before any target (850); a side's own selection is
  // hung on its side by the join filter optimiser, never on the task.
  if (task->taskSelections != nullptr) vhinterr("vhcetij_setup", 4);
  if (task->joinSpec != nullptr) {
    if (task->joinSpec->unpaired != 1) vhinterr("vhcetij_setup", 1);
    control->withJoinOptions = 1;
    control->onlyUnpaired = task->joinSpec->only != 0 ? 1 : 0;
  }
  JoinSide* leftDefinition = task->joinSides;
  JoinSide* rightDefinition = leftDefinition != nullptr ? leftDefinition->next : nullptr;
  if (rightDefinition == nullptr) vhinterr("vhcetij_setup", 2);
  if (task->joinSpec != nullptr) {
    for (const UnpairedSide* u = task->joinSpec->unpairedSides; u != nullptr; u = u->next) {
      (u->side == 1 ? leftDefinition : rightDefinition)->keepUnpaired = 1;
    }
    // UNPAIRED alone keeps the unpaired records of both sides.
    if (task->joinSpec->unpairedSides == nullptr) {
      leftDefinition->keepUnpaired = rightDefinition->keepUnpaired = 1;
    }
  }
  // The inputs' layouts in task order: each side reads from its first input on.
  GeneratedInputLayout** layouts = vhgenirl(task);
  // Keys over several delimited fields are parted by one separator on both sides: the left
  // side's first delimited input's (the right's when the left has none), so that spans of sides
  // delimited otherwise pair by their fields' texts.
  const DelimitedScanInfo* parting = firstDelimitedScan(leftDefinition);
  if (parting == nullptr || parting->scanner == nullptr)
    parting = firstDelimitedScan(rightDefinition);
  const char* joiner = nullptr;
  int32_t joinerLength = 0;
  if (parting != nullptr && parting->scanner != nullptr) {
    // (A copy of its own: the sides' tasks read it.)
    const std::string& separator = parting->scanner->separatorScanner().getSeparator();
    joinerLength = static_cast<int32_t>(separator.size());
    auto* copy = static_cast<char*>(zeroed(joinerLength + 1));
    std::memcpy(copy, separator.data(), separator.size());
    joiner = copy;
  }
  control->left = vhcetij_new_side(1, 0, task, leftDefinition, joiner, joinerLength);
  control->right =
      vhcetij_new_side(2, control->left->inputCount, task, rightDefinition, joiner, joinerLength);
  // A joined record's sources count the left side's slots: one for each of its inputs and one
  // for its absence.
  control->leftSlots = control->left->inputCount + 1;
  // A target's selection is decided by the sides where it can be (their keys are resolved now):
  // records are dropped before they are joined.
  // Every joined record holds both sides when there is no /JOIN: a side whose part is exact
  // decides the selection alone.
  if (task->outputList.head != nullptr && task->outputList.head->selections != nullptr) {
    const int decided = vh_join_selection_side_exact(task);
    int32_t sidesFiltered = 0;
    vhJoinOutputFilterOptimizer(task, &sidesFiltered);
    if (decided != 0 && task->outputList.head->selections != nullptr)
      vh_join_drop_output_selection(task);
  }
  for (JoinSideRun* side : {control->left, control->right}) {
    side->context->inputLayouts = layouts != nullptr ? layouts + side->firstInput : nullptr;
    side->context->inputLayoutCount = side->inputCount;
    vhjoin_estimate(side);
  }
  if (control->left->keyCount != control->right->keyCount || control->left->keyCount == 0) {
    vhinterr("vhcetij_setup", 3);  // the join checks pair the keys
  }
  control->keyCount = control->left->keyCount;
  for (int32_t i = 0; i < control->keyCount; ++i) {
    for (JoinSideRun* side : {control->left, control->right})
      side->keys[i].cutLength = ownLengthCut(side, side->keys[i]);
    const JoinKeyItem& a = control->left->keys[i];
    const JoinKeyItem& b = control->right->keys[i];
    // Values the task computes without a length of their own pair as their sides' sorts order
    // them: byte by byte at their own lengths ("AB" not with "AB "); against a key delimited or
    // at a fixed place, filled with the key fill byte as that key's sort fills it.
    const bool leftWhole = computedWithoutLength(control->left, a);
    const bool rightWhole = computedWithoutLength(control->right, b);
    // Weighed as a whole against a delimited key collated at its own length, as that key.
    JoinSideRun* wholeSide = leftWhole ? control->left : control->right;
    JoinSideRun* partnerSide = leftWhole ? control->right : control->left;
    // (Text of two- or four-byte characters or of a code page weighed by the locale is weighed
    // as its characters first: its bytes weigh otherwise.)
    if (leftWhole != rightWhole &&
        !weighWideFilledToFixed(wholeSide, &wholeSide->keys[i], partnerSide,
                                partnerSide->keys[i]) &&
        !collateWideAsDelimitedPartner(wholeSide, &wholeSide->keys[i], partnerSide,
                                       &partnerSide->keys[i]) &&
        !compareFilled(wholeSide, &wholeSide->keys[i], partnerSide, partnerSide->keys[i]) &&
        !fillConvertedToPartner(wholeSide, &wholeSide->keys[i], partnerSide,
                                partnerSide->keys[i]) &&
        !compareFilledWide(wholeSide, &wholeSide->keys[i], partnerSide, partnerSide->keys[i]) &&
        !byCallersRoutine(wholeSide->keys[i], partnerSide->keys[i]) &&
        !weighFilled(wholeSide, &wholeSide->keys[i], partnerSide, partnerSide->keys[i]) &&
        !weighFilledToFixed(wholeSide, &wholeSide->keys[i], partnerSide, partnerSide->keys[i]) &&
        !weighFilledWide(wholeSide, &wholeSide->keys[i], partnerSide, &partnerSide->keys[i],
                         control->keyFillByte) &&
        !collateAsDelimitedPartner(wholeSide, &wholeSide->keys[i], partnerSide,
                                   &partnerSide->keys[i]) &&
        !collateFilledOwnEncoding(wholeSide, &wholeSide->keys[i], partnerSide,
                                  &partnerSide->keys[i]))
      vh_raise_not_built("not built: a join key the task computes without a length paired with a "
                         "key of another kind, other than texts of one-byte characters "
                         "delimited, at a fixed place or computed of one length compared as they "
                         "stand or weighed by one table of one weight a byte, such a key at a "
                         "fixed place or computed of one length weighed alike as a whole, a "
                         "delimited key collated alike at its own length, a delimited key or one "
                         "at a fixed place of two- or four-byte characters compared as it stands "
                         "or, as for those of a code page, by the locale as their characters, or "
                         "a key compared by the same caller's routine, or such text read in "
                         "the task's characters beside a derived field of a length held in them");
    if (leftWhole && rightWhole) {
      // Values of texts of different encodings (a function of a UTF-16LE field against one of a
      // CP37USA field, or of a field of the records' own text) hold no text alike in their
      // bytes: the join check reads one in the other's encoding (or both as ISO-8859-1), which
      // both sides' sorts order. No task leaves two such keys apart: the check converts a key
      // beside one of another Unicode encoding or beside a Unicode key, two code pages and a
      // code page beside other text whenever neither names a sequence of its own, and text of
      // an encoding of its own names none (NOENCSEQ; a derived field that names one holds its
      // text in the task's characters); all sources of a task share one encoding (CESD).
      const FieldEncodingDescriptor* leftOwn = ownWholeEncoding(control->left, a);
      const FieldEncodingDescriptor* rightOwn = ownWholeEncoding(control->right, b);
      // A code page's text read in one byte a character is collated as its characters.
      if (!collateCodePagesAlike(control->left, &control->left->keys[i], control->right,
                                 &control->right->keys[i])) {
        if ((leftOwn != nullptr || rightOwn != nullptr) &&
            (leftOwn == nullptr || rightOwn == nullptr || !sameText(leftOwn, rightOwn)))
          vhinterr("VHJPATH", 31);
        if (!collateWholeUnicode(control->left, &control->left->keys[i], control->right,
                                 &control->right->keys[i]))
          compareWholeValues(&control->left->keys[i], &control->right->keys[i]);
      }
    }
    collateFixedUnicode(control->left, &control->left->keys[i], control->right,
                        &control->right->keys[i]);
    // Text to each record's end collated by the locale against a delimited key compared at its
    // own length is compared so too, as are two such texts.
    if (!collateRecordEndsAtOwnLength(control->left, &control->left->keys[i], control->right,
                                      &control->right->keys[i]) &&
        !collateRecordEndAtOwnLength(control->left, &control->left->keys[i], b))
      collateRecordEndAtOwnLength(control->right, &control->right->keys[i], a);
    // A key weighed as a whole is compared with a key without a length of its own as that key
    // is, where it can be.
    if (collatedValues(a) && !collatedValues(b)) {
      collateAsPartner(control->right, &control->right->keys[i], a);
    } else if (collatedValues(b) && !collatedValues(a)) {
      collateAsPartner(control->left, &control->left->keys[i], b);
    }
    // A value the task computes of a given length (a derived field) is weighed filled with
    // blanks to that length, as its side's sort weighs it.
    for (JoinSideRun* side : {control->left, control->right}) {
      JoinKeyItem* key = &side->keys[i];
      if (key->transform != nullptr || key->byLocale != 0) weighComputedAtItsLength(side, key);
    }
    for (JoinSideRun* side : {control->left, control->right})
      weighComputedAsCharacters(side, &side->keys[i]);
    // A key without a length of its own is weighed as its partner of a length is, filled to
    // the partner's length.
    if (!fillToPartner(control->left, &control->left->keys[i], b)) {
      fillToPartner(control->right, &control->right->keys[i], a);
    }
    if (!fillConvertedToPartner(control->left, &control->left->keys[i], control->right, b))
      fillConvertedToPartner(control->right, &control->right->keys[i], control->left, a);
    // The partner of a key weighed by its levels lined up is weighed so too.
    if (control->left->keys[i].levelWeighed != 0 || control->right->keys[i].levelWeighed != 0)
      control->left->keys[i].levelWeighed = control->right->keys[i].levelWeighed = 1;
    // Keys of records of two- or four-byte characters of which only one is weighed by a
    // sequence's table: a key at a fixed place is weighed a byte at a time where it lies, a
    // delimited key its side's sort does not weigh so (weighByPartnersTable) compares by its
    // bytes there whatever its sequence, so that the pairing would weigh one value against the
    // bytes of the other and lose pairs its sorts' orders hold. (A key that takes its partner's
    // sequence takes it as that partner does.)
    // A delimited key whose sequence's table the other, at a fixed place, is weighed by is
    // weighed by it too (weighByPartnersTable): within one field or over several, with or
    // without enclosing characters, null when blank, of inputs delimited apart or placed apart
    // by their headers (its side's sort weighs each record's own input's field where it lies,
    // that of an input whose header lacks the name empty). Left: one null when empty only, and a
    // field of an encoding of its own the join check reads in the records' (its side's sort has
    // no copy of such converted text weighed a byte at a time).
    if (!weighByPartnersTable(control->left, &control->left->keys[i], control->right,
                              &control->right->keys[i], control->keyFillByte))
      weighByPartnersTable(control->right, &control->right->keys[i], control->left,
                           &control->left->keys[i], control->keyFillByte);
    // So is one against a value the task names over text at a fixed place weighed by that table.
    if (!weighByPlacedPartnersTable(control->left, &control->left->keys[i], control->right,
                                    &control->right->keys[i], control->keyFillByte))
      weighByPlacedPartnersTable(control->right, &control->right->keys[i], control->left,
                                 &control->left->keys[i], control->keyFillByte);
    weighHeldByTable(control->left, &control->left->keys[i], control->right,
                     &control->right->keys[i]);
    if (!weighConvertedWide(control->left, &control->left->keys[i], control->right,
                            &control->right->keys[i], control->keyFillByte))
      weighConvertedWide(control->right, &control->right->keys[i], control->left,
                         &control->left->keys[i], control->keyFillByte);
    if (!weighComputedWide(control->left, &control->left->keys[i], control->right,
                           &control->right->keys[i], control->keyFillByte))
      weighComputedWide(control->right, &control->right->keys[i], control->left,
                        &control->left->keys[i], control->keyFillByte);
    uint8_t wideBlank[4] = {};
    if ((a.weights != nullptr && a.transform == nullptr && a.byLocale == 0 && b.weighed == 0) ||
        (b.weights != nullptr && b.transform == nullptr && b.byLocale == 0 && a.weighed == 0)) {
      if (sideBlank(control->left, wideBlank) > 1 && sideBlank(control->right, wideBlank) > 1)
        vh_raise_not_built(
            "not built: join keys of two or four bytes a character of which only one is "
            "weighed by a sequence's table (a key at a fixed place against a delimited key its "
            "side's sort compares by its bytes null when empty only, or against a field of an "
            "encoding of its own read in the records' encoding)");
    }
    // A delimited key of two- or four-byte characters is weighed as a whole only filled to a key
    // at a fixed place by the locale as it stands (wideFilled), or of a given length against a
    // partner of a length by the locale (wideWhole): weighed filled with one-byte blanks, or at a
    // length its sort does not weigh it at, it would pair other values than those its side's
    // sort orders together. (Beside a key without a length of its own, one of a given length is
    // collated at its own length, a piece of an enclosed field read within its text
    // (collateAsPartner); a key over several fields of such characters by the locale is collated
    // at its own length, the bytes it spans (foundAcrossFields).) Left: a partner the task
    // computes, a derived field of a length whose text is held in the task's characters, filled
    // to its length in their bytes where this key is filled in its characters.
    for (const JoinSideRun* side : {control->left, control->right}) {
      JoinKeyItem* key = &side->keys[i];
      const JoinKeyItem& partner = side == control->left ? b : a;
      // A sequence weighs one-byte characters: over the bytes that encode characters of two or
      // four its transform would leave out, pair and weigh parts of characters, and its table
      // weighs a value found in each record a byte at a time ("\u2d61" pairs with "\u2d41" under
      // FOLDED). Where every input of the side is of one such encoding the key compares by its
      // bytes without the sequence (collateKey), as its sort compares it; a delimited key of a
      // side whose inputs are not all so is still weighed here and stops. (A table weighs each
      // byte of a key at a fixed place where it lies, as its sort does; so it does a value the
      // task names over such a field, as it stands, against a partner of its length weighed
      // alike: foundWeighedAtFixedPlace; and a value the task names over text at a fixed place
      // of a side read as delimited records, against any partner: weighedWhereItLies. A text
      // read in another encoding, the task's characters beside a derived field held in them, is
      // not in theirs: weighed as any one-byte text.)
      const bool wide = (key->kind == kJoinValueFixed && key->fillWidth > 1) ||
                        (key->kind != kJoinValueFixed && side->scanInfo != nullptr &&
                         side->scanInfo->width > 1 && holdsRecordsText(side, *key) &&
                         !foundWeighedAtFixedPlace(side, *key, partner) &&
                         !weighedWhereItLies(*key));
      const bool bySequence =
          key->transform != nullptr ||
          (key->weights != nullptr && key->kind != kJoinValueFixed && key->wideWeighed == 0);
      // No task gives such a key a sequence's weights: collateKey leaves them out of every key of
      // the records' own text where the side's sources are of one such encoding (the key check
      // refuses sources of a task in different encodings, CESD and UCES), a key at a fixed place
      // holds their blank only so, and a delimited key takes a table again only weighed as its
      // sort weighs it (wideWeighed) and a transform only in one-byte characters (fillToPartner).
      if (bySequence && key->byLocale == 0 && wide) vhinterr("VHJPATH", 23);
      if (key->kind == kJoinValueDelimited && key->filledToPartner == 0 &&
          (key->byLocale != 0 || key->transform != nullptr) && side->scanInfo != nullptr &&
          side->scanInfo->width > 1 && !wideWhole(side, key, partner)) {
        vh_raise_not_built(
            "not built: join keys of delimited fields of two or four bytes a character weighed "
            "as a whole value, other than by the locale against a key of a length of its own "
            "at a fixed place or delimited of a given length (a value the task computes): its "
            "side's sort weighs the value filled to its own length as its characters, an order "
            "the join's weights keep only so");
      }
    }
    // Weights of a whole value are found only for a value of a length of its own (at a fixed
    // place, a delimited field within one field at given offsets, a converted text). A shorter key
    // is weighed filled with blanks to its partner's length; at a fixed place its side's sort
    // weighs it so too (filledAtFixedPlace), elsewhere only a transform under which values of
    // one length filled with more blanks keep their order is taken (fillKeepsOrder).
    const bool aWhole = a.transform != nullptr || a.byLocale != 0;
    const bool bWhole = b.transform != nullptr || b.byLocale != 0;
    // Keys without a length of their own compare by their collating routine (the key check
    // gave both one sequence); a key weighed as a whole cannot be compared with them.
    if (collatedValues(a) != collatedValues(b) ||
        (collatedValues(a) && a.valueRoutine != b.valueRoutine)) {
      vh_raise_not_built(
          "not built: join keys weighed by the locale or by a sequence whose weights are not one "
          "string a character, one without a length of its own and one at a fixed place, by "
          "a sequence that ignores characters, or of two or four bytes a character with a null "
          "test or of inputs in other encodings or placed apart by their headers (the key "
          "without a length is sorted at its values' own lengths: it pairs only with a partner "
          "its side sorts alike, a delimited field at given offsets of inputs without enclosing "
          "characters, or weighed filled to a partner's length by the locale, as it stands or "
          "through the task's changes to its order, or, in one-byte characters, by the "
          "partner's sequence)");
    }
    // A caller's routine is told no lengths: it reads as many bytes from where each value
    // starts. Both keys compared by it (a key read in the task's characters beside a derived
    // field held in them over its converted text): each value is handed to it filled to the
    // longer length with the key fill byte of the sides' sorts, which hand it the values of a
    // shorter key, or of a key without a length, so filled too (callerFilledLength). A value
    // longer than that length is handed to it whole. Neither of a length of its own: to the
    // longest record of the sides, which no value is longer than, so that whatever the routine
    // reads of two values lies in them or in their fill, in each comparison of the pairing and
    // of the sides' sorts alike.
    const bool aCaller = a.valueRoutine == &vh_compare_caller_sequence_padded;
    const bool bCaller = b.valueRoutine == &vh_compare_caller_sequence_padded;
    if (aCaller || bCaller) {
      const int32_t aRead = callerReadLength(control->left, a);
      const int32_t bRead = callerReadLength(control->right, b);
      // No task pairs such a key with one compared otherwise: the join check gives a key
      // without a sequence its partner's routine and refuses two different sequences (840), a
      // routine across a conversion to text that takes none (840) and a sequence on text of an
      // encoding of its own (NOENCSEQ); keys of other types are of other classes (DFDTCLS), the
      // sides' sources of one encoding (CESD, UCES); and every character key whose collation is
      // a caller's routine is compared by it (collateKey).
      if (aCaller != bCaller) vhinterr("VHJPATH", 26);
      if (a.kind != kJoinValueFixed || b.kind != kJoinValueFixed || aRead != bRead) {
        const int32_t read = aRead == 0 && bRead == 0
                                 ? std::max(control->left->longest, control->right->longest)
                                 : std::max(aRead, bRead);
        for (auto [side, key] : {std::pair{control->left, &a}, std::pair{control->right, &b}}) {
          auto* padding = static_cast<CallerPadding*>(key->valueParameter);
          padding->length = read;
          padding->fill = control->keyFillByte;
          callerFillOfRecords(side, padding);
        }
      }
    }
    // Keys at fixed places of different lengths in records of two- or four-byte characters
    // weighed by a sequence's table (a transform is refused above): the rest of the longer
    // compares against the weights of the encoding's blank (widePadWeights). No task gives them
    // another form: a key at a fixed place holds such a blank only weighed (encodedBlank), not
    // by the locale only by a table of one weight a byte (collateKey: a transform leaves the
    // records' text alone); its partner at a fixed place lies in records of the same encoding
    // (the key check reads a key of another into its partner's, a value then), and the key check
    // gives both one sequence (840 for two), so both hold one table and one blank, of at most
    // four bytes of weights.
    if (a.kind == kJoinValueFixed && b.kind == kJoinValueFixed && a.length != b.length &&
        ((a.fillWidth > 1 && a.byLocale == 0) || (b.fillWidth > 1 && b.byLocale == 0)) &&
        !widePadWeights(&control->left->keys[i], &control->right->keys[i])) {
      vhinterr("vhcetij_setup", 11);
    }
    // So is a value the task names over such a key against its partner at a fixed place
    // (foundWeighedAtFixedPlace): it takes the partner's blank (its records' encoding's).
    for (auto [side, key, partner] :
         {std::tuple{control->left, &control->left->keys[i], &control->right->keys[i]},
          std::tuple{control->right, &control->right->keys[i], &control->left->keys[i]}}) {
      // (Text running to each record's end is shorter in a shorter record whatever the length
      // it may run to: filled so against a partner of that length too.)
      if (!foundWeighedAtFixedPlace(side, *key, *partner) ||
          (static_cast<int32_t>(key->value->length) == partner->length &&
           !weighedToRecordEnd(*key)))
        continue;
      key->fillWidth = partner->fillWidth;
      std::memcpy(key->fillCharacter, partner->fillCharacter, sizeof key->fillCharacter);
      // Under a key fill other than a blank both sides' sorts fill a record that ends inside
      // the key with that byte in each byte of a character (the partner holds its encoding's
      // blank): both values are filled so in the pairing too.
      if (control->keyFillByte != ' ') {
        for (JoinKeyItem* filled : {key, partner})
          std::memset(filled->fillCharacter, control->keyFillByte,
                      static_cast<size_t>(filled->fillWidth));
      }
      if (!widePadWeights(key, partner)) vhinterr("vhcetij_setup", 12);
    }
    // Text running to each record's end of such records weighed by a sequence's table: the rest
    // of the longer value against the weights of the blank its sides' sorts fill the shorter
    // with (weighToRecordEndWide). (Against a partner at a fixed place it took that partner's
    // blank above.)
    // (Of one-byte records of an EBCDIC code page: against the weights of the code page's blank.)
    if (a.padWidth == 0 && b.padWidth == 0 &&
        !weighToRecordEndWide(control->left, &control->left->keys[i], control->right,
                              &control->right->keys[i], control->keyFillByte))
      weighToRecordEndInCodePage(control->left, &control->left->keys[i], control->right,
                                 &control->right->keys[i], control->keyFillByte);
    const int32_t aLength = a.kind == kJoinValueFixed ? a.length : a.weighLength;
    const int32_t bLength = b.kind == kJoinValueFixed ? b.length : b.weighLength;
    const bool sizedWhole = aWhole && bWhole && aLength > 0 && bLength > 0;
    if ((aWhole || bWhole) && !sizedWhole &&
        !collateRecordEndsAsCharacters(control->left, &control->left->keys[i], control->right,
                                       &control->right->keys[i]) &&
        !weighFilledToPartnersLength(control->left, &control->left->keys[i], control->right,
                                     &control->right->keys[i]) &&
        !weighFilledToPartnersLength(control->right, &control->right->keys[i], control->left,
                                     &control->left->keys[i])) {
      vh_raise_not_built(
          "not built: join keys weighed by the locale or by a sequence whose weights are not one "
          "string a character, without a length of their own (such a value is weighed filled "
          "to a length, which neither key gives)");
    }
    if (sizedWhole && aLength != bLength) {
      // A shorter key not at a fixed place is sorted weighed at its own length unless its sort
      // fills it as the pairing does (filledWithinField, computedFilled): filled with blanks it
      // keeps that order only under a transform that weighs every byte alike.
      const JoinKeyItem& shorter = aLength < bLength ? a : b;
      const JoinSideRun* shorterSide = aLength < bLength ? control->left : control->right;
      if (shorter.kind != kJoinValueFixed && shorter.transform != nullptr &&
          !fillKeepsOrder(shorter.transform) &&
          !filledWithinField(shorterSide, shorter, std::max(aLength, bLength)) &&
          !computedFilled(shorterSide, shorter, std::max(aLength, bLength))) {
        vh_raise_not_built(
            "not built: join keys of different lengths weighed by a sequence that ignores, "
            "expands or contracts characters, the shorter not at a fixed place, other than a "
            "delimited field of a given length in one-byte characters without a null test, or a "
            "computed or converted value of one length (its side's sort weighs it at its own "
            "length, where filled values may weigh in another order)");
      }
      control->left->keys[i].weighLength = control->right->keys[i].weighLength =
          std::max(aLength, bLength);
    }
    const bool character = a.compare == nullptr && b.compare == nullptr &&
                           a.dataType == kTypeCharacter && b.dataType == kTypeCharacter;
    // Numbers written as text (edited numerics) on both sides compare by value, as the sides'
    // sorts order them: "1.50" pairs with "1.5", "007" with "7".
    const bool numberText = a.numberText != nullptr && b.numberText != nullptr;
    // Values compared as they stand: a binary integer's or a digit string's comparison reads both
    // at one length, so only keys at fixed places of one length (packed decimals of any) compare
    // so; others of one type compare by value as numbers of different types do ("0005" pairs
    // with "000005", an INTEGER 4 of 5 not with an INTEGER 8 of 2 to the 32nd plus 5).
    const bool raw = a.kind != kJoinValueDelimited && b.kind != kJoinValueDelimited &&
                     (a.dataType == kTypePacked || (a.kind == kJoinValueFixed &&
                                                    b.kind == kJoinValueFixed &&
                                                    a.length == b.length));
    // Text in an EBCDIC code page and text in an ASCII-based encoding share no bytes for one
    // letter: the key check reads the EBCDIC key in its partner's encoding (with the partner's
    // sequence, when it has one).
    if (character && ebcdicField(control->left, a.field) != ebcdicField(control->right, b.field)) {
      vhinterr("vhcetij_setup", 5);
    }
    // Every other pair of keys of one type class pairs above: the key check refuses classes
    // apart, bit and large-object keys; text, datetimes by their masks and numbers by value
    // (numeric text or doubles). Only an alternate floating-point value is left, which has no
    // reading as a number of another type, and which no field of a task can hold: no type
    // keyword and no data-format code of the call interface names that type.
    if (!character && !numberText && !pairedByValue(a, b) &&
        (a.dataType != b.dataType || a.compare == nullptr || !raw) &&
        !pairByNumericText(control, &control->left->keys[i], &control->right->keys[i]) &&
        !pairByDouble(control, &control->left->keys[i], &control->right->keys[i])) {
      vhinterr("vhcetij_setup", 9);
    }
  }
  // Text of two- or four-byte characters is weighed or collated by the locale as the locale's
  // characters it holds, as the sides' sorts order it.
  for (JoinSideRun* side : {control->left, control->right}) {
    for (int32_t k = 0; k < side->keyCount; ++k) {
      JoinKeyItem& key = side->keys[k];
      if (key.dataType != kTypeCharacter) continue;
      // A code page's text read in one byte a character is collated as the characters of ISO
      // 8859-1 it holds, as its side's sort collates it.
      if (const CollationTable* changes = nullptr;
          convertedCodePageByLocale(side, key, &changes)) {
        key.wideLocale = vh_latin1_locale_form();
        continue;
      }
      // A text the task computes of such characters collated at its own length through the
      // changes (collateWideAsDelimitedPartner): collated as the characters they change.
      if (keptAsLocaleCharacters(key) && key.valueRoutine == &vh_locale_compare_weighted) {
        key.valueRoutine = &vh_locale_compare_lengths;
        key.valueParameter = nullptr;
        continue;
      }
      const bool wide = (key.kind == kJoinValueDelimited && side->scanInfo != nullptr &&
                         side->scanInfo->width > 1) ||
                        ((key.kind == kJoinValueFixed || namedAtFixedPlace(key)) &&
                         key.fillWidth > 1);
      // The sides' sorts change such text as the locale's characters, not the bytes that encode
      // them.
      if (key.localeChanges != nullptr && wide) {
        weighWideThroughChanges(side, &key);
        continue;
      }
      // So is text of the records' EBCDIC code page changed as the characters its bytes stand
      // for.
      if (const int32_t page = recordsCodePage(side, key);
          key.localeChanges != nullptr && key.byLocale != 0 && page != 0) {
        if (key.localeChanges->width != 1) vhinterr("vhcetij_setup", 10);
        key.wideLocale = vh_code_page_locale_form(page);
        key.wideLocale.changes = key.localeChanges;
        continue;
      }
      if (key.localeChanges != nullptr) continue;
      if (key.kind == kJoinValueDelimited && side->scanInfo != nullptr &&
          side->scanInfo->width > 1 && key.valueRoutine == &vh_locale_compare_weighted) {
        // Collated at its own length through the changes, which its characters read as the
        // locale's take: collated then as the text they are.
        key.wideLocale = vh_wide_locale_form(side->scanInfo->width, side->scanInfo->blank);
        key.wideLocale.changes = static_cast<const CollationTable*>(key.valueParameter);
        key.valueRoutine = &vh_locale_compare_lengths;
        key.valueParameter = nullptr;
      } else if (key.kind == kJoinValueEvaluated && key.wideLocale.width > 1 &&
                 key.valueRoutine == &vh_locale_compare_weighted) {
        // So is text to each record's end of such records (collateRecordEndAtOwnLength).
        key.wideLocale.changes = static_cast<const CollationTable*>(key.valueParameter);
        key.valueRoutine = &vh_locale_compare_lengths;
        key.valueParameter = nullptr;
      } else if (key.valueRoutine == &vh_locale_compare_weighted &&
                 ((key.kind == kJoinValueEvaluated && key.wideLocale.codePage != nullptr) ||
                  (key.kind == kJoinValueDelimited && recordsCodePage(side, key) != 0))) {
        // Text of the records' EBCDIC code page collated at its own length through the changes
        // (a delimited key to its field's end, text to each record's end) is changed as the
        // characters its bytes stand for, as its side's sort changes them: the changes name
        // the locale's characters, not the code page's bytes ('-' is not its byte 0x2d).
        if (key.wideLocale.codePage == nullptr)
          key.wideLocale = vh_code_page_locale_form(recordsCodePage(side, key));
        key.wideLocale.changes = static_cast<const CollationTable*>(key.valueParameter);
        key.valueRoutine = &vh_locale_compare_lengths;
        key.valueParameter = nullptr;
      } else if (key.kind == kJoinValueDelimited && side->scanInfo != nullptr &&
          side->scanInfo->width > 1 &&
          (key.byLocale != 0 || key.valueRoutine == &vh_locale_compare_lengths)) {
        key.wideLocale = vh_wide_locale_form(side->scanInfo->width, side->scanInfo->blank);
      } else if ((key.kind == kJoinValueFixed || namedAtFixedPlace(key)) && key.byLocale != 0 &&
                 key.fillWidth > 1) {
        // A field without an encoding of its own in such records (encodedBlank), or a value the
        // task names over one.
        key.wideLocale = vh_wide_locale_form(key.fillWidth, key.fillCharacter);
      } else if (const int32_t page = recordsCodePage(side, key);
                 page != 0 && (key.byLocale != 0 || key.valueRoutine == &vh_locale_compare_lengths)) {
        // Text of the records' EBCDIC code page: collated as the locale's characters its bytes
        // stand for, as its side's sort collates it (its values, at a fixed place or delimited,
        // read through the code page), not as bytes the locale reads as its own.
        key.wideLocale = vh_code_page_locale_form(page);
      }
    }
  }
  // Each input's keys compare as the side's do.
  for (JoinSideRun* side : {control->left, control->right}) {
    for (int32_t input = 0; side->keysBySource != nullptr && input < side->inputCount; ++input) {
      for (int32_t k = 0; k < side->keyCount; ++k) {
        const JoinKeyItem& common = side->keys[k];
        JoinKeyItem& own = side->keysBySource[static_cast<int64_t>(input) * side->keyCount + k];
        // Sources that hold the key's name as values of different types end the run with 464
        // when the key is first read (vhflini); an input lacking the name reads the key's own.
        if (own.dataType != common.dataType) vhinterr("vhcetij_setup", 7);
        own.compare = common.compare;
        own.numberText = common.numberText;
        own.valueRoutine = common.valueRoutine;
        own.valueParameter = common.valueParameter;
        own.textRoutine = common.textRoutine;
        own.byDouble = common.byDouble;
        own.wideLocale = common.wideLocale;
        own.levelWeighed = common.levelWeighed;
        if (common.weighLength > own.length) own.weighLength = common.weighLength;
        // A delimited key of two- or four-byte characters weighed filled with its encoding's
        // blanks (wideWhole): every input's records are in that encoding.
        if (common.kind == kJoinValueDelimited && own.kind == kJoinValueDelimited &&
            common.fillWidth > 1) {
          own.fillByte = common.fillByte;
          own.fillWidth = common.fillWidth;
          std::memcpy(own.fillCharacter, common.fillCharacter, sizeof own.fillCharacter);
        }
        // A delimited key weighed by its partner's table a byte at a time
        // (weighByPartnersTable) is weighed so in each input's records.
        if (common.kind == kJoinValueDelimited && common.wideWeighed != 0) {
          own.weights = common.weights;
          own.weightWidth = common.weightWidth;
          own.weighed = common.weighed;
          own.encodedBlank = common.encodedBlank;
          own.wideWeighed = 1;
          own.fillWidth = common.fillWidth;
          std::memcpy(own.fillCharacter, common.fillCharacter, sizeof own.fillCharacter);
        }
        // A blank of two or four bytes the rest of a longer partner compares against.
        if (common.padWidth != 0) {
          std::memcpy(own.padWeights, common.padWeights, sizeof own.padWeights);
          own.padWidth = common.padWidth;
        }
        // A key filled to its partner's length is weighed so in each input's records.
        if (common.filledToPartner != 0) {
          own.byLocale = common.byLocale;
          own.localeChanges = common.localeChanges;
          own.transform = common.transform;
          own.weights = common.weights;
          own.weightWidth = common.weightWidth;
          std::memcpy(own.padWeights, common.padWeights, sizeof own.padWeights);
          own.weighed = common.weighed;
          own.weighLength = common.weighLength;
          own.filledToPartner = 1;
          own.fillByte = common.fillByte;
        }
      }
    }
  }
  if (control->onlyUnpaired != 0) {
    if (control->left->keepsUnpaired == 0) control->matchOnlySide = 1;
    if (control->right->keepsUnpaired == 0) control->matchOnlySide = 2;
  }
  // The longest joined record: the header and the records the outputs can receive.
  int64_t longest = 0;
  if (control->left->keepsUnpaired != 0) longest = control->left->longest;
  if (control->right->keepsUnpaired != 0 && control->right->longest > longest)
    longest = control->right->longest;
  if (control->onlyUnpaired == 0) {
    const int64_t both = static_cast<int64_t>(control->left->longest) + control->right->longest;
    if (both > longest) longest = both;
  }
  longest += 6;
  control->joinedRecordLength = static_cast<int32_t>(longest > kLongestRecord ? kLongestRecord
                                                                               : longest);
  control->joinedRecord = static_cast<unsigned char*>(zeroed(control->joinedRecordLength + 1));
  planJoinMemory(task, control);
  control->info.notSortedOutput = task->notSortedOutput != 0 ? 1 : 0;
  JoinOutputPlan** tail = &control->outputs;
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    JoinOutputPlan* plan = outputPlan(task, control, e);
    *tail = plan;
    tail = &plan->next;
    if (e == task->outputList.tail) break;
  }
  mapJoinedSourceTests(control);
  // A writer handed the joined records takes each behind a 2-byte length, with the trailer that
  // names its sources and group: the joined records it is handed are cut to leave room for it.
  for (const JoinOutputPlan* p = control->outputs; p != nullptr; p = p->next) {
    if (p->writer != nullptr &&
        control->joinedRecordLength > kLongestRecord - kJoinedWriterTrailer) {
      control->joinedRecordLength = kLongestRecord - kJoinedWriterTrailer;
    }
  }
  // A joined record's sources hold a slot of each side in their 16 bits: the left side's slots
  // times those the right side's records take (2 when its inputs are not told apart).
  // A record's source number is two bytes wide, a joined record's too: sides of more inputs
  // than its 65536 values tell apart stop the run, the limit in the message.
  const int64_t rightSlots = control->right->numbered != 0 ? control->right->inputCount + 1 : 2;
  if (static_cast<int64_t>(control->leftSlots) * rightSlots > kJoinedSourceNumbers) {
    char limit[200];
    const int length = std::snprintf(
        limit, sizeof limit,
        "the joined records tell their sides' inputs apart in a source number of 16 bits: "
        "(left inputs + 1) x (%s) may be at most 65536, here %d x %d",
        control->right->numbered != 0 ? "right inputs + 1" : "2", control->leftSlots,
        static_cast<int>(rightSlots));
    vhperr_raise(kJpathMsgTooManyStreams, 1024, 1, kInsertLine, limit, length);
  }
  // The outputs' writers: a copy of the joined records' output records into each target. The
  // copies share the memory the join keeps for them (legMemoryFraction), which its own records
  // and the sides' tasks leave them, in equal parts.
  int32_t outputCount = 0;
  for (const JoinOutputPlan* p = control->outputs; p != nullptr; p = p->next) ++outputCount;
  const JoinLegMemory legMemory =
      vhcetij_leg_memory(static_cast<double>(control->info.joinMemory), 2, outputCount,
                         control->joinedRecordLength);
  control->legMemory = legMemory.wanted;
  control->legMemoryFraction = outputCount > 0 ? legMemory.fraction : 0;
  const double outputMemory =
      outputCount > 0 ? std::max(legMemory.taken / outputCount, 1048576.0) : 0;
  JoinOutputPlan* plan = control->outputs;
  for (OutputEntry* e = task->outputList.head; e != nullptr && plan != nullptr;
       e = e->next, plan = plan->next) {
    plan->handle =
        newInvocation(control, outputTask(task, e, plan->longest, plan->writer, outputMemory));
    const int ran = varn_run_internal(plan->handle, nullptr);
    vhjoin_attach_back(control);
    if (ran == -1) vhjoin_quit(control);
    if (e == task->outputList.tail) break;
  }
  // The output leg writes the outputs in a thread of its own when their records are made of
  // bytes at fixed places and delimited fields (found by the inputs' scanners, which hold no
  // state of a search); evaluated values and the targets' selections are read through the
  // sides' contexts and may raise messages, which need the join's thread and its invocation.
  bool legFits = control->legAllowed != 0 && control->workers >= 2 && control->outputs != nullptr;
  // The leg reads the joined records without their sides' input numbers.
  if (control->left->numbered != 0 || control->right->numbered != 0) legFits = false;
  for (const JoinOutputPlan* p = control->outputs; legFits && p != nullptr; p = p->next) {
    if (p->selection != nullptr || p->writer != nullptr) legFits = false;
    for (const JoinOutputItem* item = p->items; legFits && item != nullptr; item = item->next) {
      if (item->field != nullptr && item->source.kind == kJoinValueEvaluated) legFits = false;
      if (item->laidOut != nullptr) legFits = false;
    }
  }
  if (legFits && vhcetij_make_pipe(&control->legReadFd, &control->legWriteFd)) {
    control->info.outputLeg = 1;
  }
}

double vhjoin_process_room(int32_t threads) {
  if (vhmem_data_limit() < 0) return std::numeric_limits<double>::infinity();
  SortMemoryPlan facts{};
  vh_compute_memory_facts(1, 0, &facts);
  const double stacks = static_cast<double>(threads) * static_cast<double>(vhmem_thread_stack());
  return static_cast<double>(facts.addressSpaceRoom) - stacks;
}

double vhjoin_memory_now(const JoinControl* control, int32_t threads) {
  const double planned = static_cast<double>(control->info.joinMemory);
  return std::max(std::min(planned, vhjoin_process_room(threads)), 1048576.0);
}

void vhjoin_prepare_side(JoinControl* control, JoinSideRun* side, int32_t sort) {
  side->handle = newInvocation(control, vhcetij_side_task(control->task, side, sort));
  side->sortTask = sort != 0 ? 1 : 0;
  side->started = 1;
}

void vhjoin_start_side(JoinControl* control, JoinSideRun* side, int32_t sort) {
  vhjoin_prepare_side(control, side, sort);
  const int ran = varn_run_internal(side->handle, nullptr);
  vhjoin_attach_back(control);
  if (ran == -1) vhjoin_quit(control);
}
