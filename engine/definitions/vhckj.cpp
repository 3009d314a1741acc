// The consistency checks of a join task; see vhckj.h.
#include "engine/definitions/vhckj.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingContext.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhckref.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/FieldResolution.h"
#include "engine/conversions/vhopcls.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/definitions/vhflinival.h"

namespace {

constexpr int kMsgEqualEnclosing = 972;
constexpr int kMsgDifferentEnclosing = 971;
constexpr int kMsgNoCheckSequence = 847;
constexpr int kMsgNoBulkFilter = 846;
constexpr int kMsgNoKeys = 852;
constexpr int kMsgNoSummary = 862;
constexpr int kMsgNoInputSelection = 850;
constexpr int kMsgNoInputReformat = 849;
constexpr int kMsgTooFewSides = 869;
constexpr int kMsgTooManySides = 873;
constexpr int kMsgSourceAfterLastSide = 2101;
constexpr int kMsgCallerSource = 1883;
constexpr int kMsgFieldKind = 860;
constexpr int kMsgUserValueFunction = 2330;
constexpr int kMsgJoinInputSide = 1491;  // CONDINVALIDONJOININPUTSIDE
constexpr int kMsgFieldType = 2723;
constexpr int kMsgFieldCount = 839;
constexpr int kMsgTypeClass = 1856;
constexpr int kMsgSequence = 840;
constexpr int kMsgReportOutput = 855;
constexpr int kMsgCallerTarget = 1380;
constexpr int kMsgCircularCondition = 358;

constexpr int32_t kJoinTask = 4;
constexpr int32_t kLongestUnknown = 65535;

// The longest record a source contributes to its side.
int32_t longestRecordOf(const InputEntry* input) {
  if (input->sourceKind == 2) {
    const auto* spec = static_cast<const SourceSpecification*>(input->sourcePart);
    if (spec != nullptr && spec->specKind == 1) {
      const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
      return file != nullptr && file->sourceLayout != nullptr ? input->maxRecordLength
                                                              : kLongestUnknown;
    }
  }
  return input->maxRecordLength;
}

// Two enclosing lists are equal when they hold the same pairs in the same order.
bool sameEnclosing(const TextListNode* a, const TextListNode* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->length != 1 || b->length != 1) vhinterr("vhckj", 111);
    if (a->text[0] != b->text[0]) return false;
    const char at = a->secondText != nullptr ? a->secondText[0] : a->text[0];
    const char bt = b->secondText != nullptr ? b->secondText[0] : b->text[0];
    if (at != bt) return false;
  }
  return a == nullptr && b == nullptr;
}

char trailingOf(const TextListNode* pair) {
  return pair->secondText != nullptr ? pair->secondText[0] : pair->text[0];
}

// The attributes of a field already resolved (no message for the resolution itself).
ValueAttributes attributesOf(FieldDefinition* field, FieldResolutionContext* context,
                             const TextPosition* location) {
  ValueAttributes result{};
  vh_init_field_attributes(&result);
  vh_check_field_reference(field, context, 1, location, &result);
  return result;
}

// 1 for text that a derived field converts into the task's characters: of two or four bytes a
// character (UTF-16, UTF-32 in either byte order) or of an EBCDIC code page.
bool convertedIntoTaskCharacters(int32_t encoding) {
  return (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE) ||
         isEbcdicCodePage(encoding);
}

// 1 when a join field is a derived field of character data the task names, naming no encoding of
// its own, over such text: its values are held in the task's characters (vhflini_value_field
// converts them so), not in the encoding its attributes carry over from the text it is made of.
bool heldInTaskCharacters(const JoinField* field, const ValueAttributes& attributes) {
  constexpr int32_t kValueField = 3;
  const FieldDefinition* f = field->checkedField;
  return f != nullptr && f->kind == kValueField && f->name.length != 0 &&
         f->value.dataType == 0 && f->value.formatSettings == nullptr &&
         f->value.derivationKind < 2 && attributes.dataType == 0 &&
         convertedIntoTaskCharacters(static_cast<int32_t>(attributes.encoding));
}

// 1 when a join field is a derived field of character data of a length the task gives it, naming
// no encoding of its own, whose text the engine writes in the task's characters (a function's
// result, a constant, a number written out: text of no encoding of its own), beside a partner of
// two or four bytes a character: its values are in the task's characters as a derived field over
// the partner's text is (vhflini_value_field), not in the records' encoding, and read as that
// encoding they would be other characters ("\u00e9" as two). (Such a field without a length of
// its own keeps the form its partner's encoding gives it.)
bool writtenInTaskCharacters(const JoinField* field, const ValueAttributes& attributes,
                             const ValueAttributes& partner) {
  constexpr int32_t kValueField = 3;
  const FieldDefinition* f = field->checkedField;
  const auto partnerEncoding = static_cast<int32_t>(partner.encoding);
  return f != nullptr && f->kind == kValueField && f->name.length != 0 &&
         f->value.dataType == 0 && f->value.formatSettings == nullptr &&
         f->value.derivationKind < 2 && f->value.lengthGiven != 0 && attributes.dataType == 0 &&
         attributes.encoding == kEncodingDefaultAscii && attributes.format == nullptr &&
         partner.dataType == 0 && partnerEncoding >= kEncodingUtf16 &&
         partnerEncoding <= kEncodingUtf32LE;
}

// The encoding the text of a value field (a derived field) keeps where its attributes give it
// the default encoding: that of the format it is made of, when that format holds the records'
// own text (recordsText) or, not recordsText, when it does not; -1 for other fields.
int32_t valueFieldTextEncoding(const TaskDefinition* task, const JoinField* field,
                               const ValueAttributes& attributes, bool recordsText) {
  constexpr int32_t kValueField = 3;
  const FieldDefinition* f = field->checkedField;
  if (f == nullptr || f->kind != kValueField || attributes.dataType != 0 ||
      static_cast<int32_t>(attributes.encoding) != kEncodingDefaultAscii ||
      attributes.format == nullptr || vh_holds_records_text(task, attributes.format) != recordsText)
    return -1;
  return getFieldEncoding(0, attributes.format);
}

// The encoding a join field's text is held in: for a value field whose attributes give it the
// default encoding while its values keep the text of an encoding of its own that is not the
// records' (a function of a field naming UTF-8, UTF-16, UTF-32 or an EBCDIC code page), that
// encoding; the attributes' otherwise. (A function of a UTF-8 field keeps its bytes: 'é' is two
// of them, one in the records' own text.)
int32_t computedTextEncoding(const TaskDefinition* task, const JoinField* field,
                             const ValueAttributes& attributes) {
  const auto given = static_cast<int32_t>(attributes.encoding);
  const int32_t own = valueFieldTextEncoding(task, field, attributes, false);
  return convertedIntoTaskCharacters(own) || own == kEncodingUtf8 ? own : given;
}

// The encoding a join field's text is held in where a value field's attributes give it the
// default encoding while its values keep the text of two or four bytes a character it is made of
// (ToUpper of a field of UTF-16LE records): that encoding; the attributes' otherwise (of an
// encoding of its own, not the records', see computedTextEncoding).
int32_t wideTextEncoding(const TaskDefinition* task, const JoinField* field,
                         const ValueAttributes& attributes) {
  const auto given = static_cast<int32_t>(attributes.encoding);
  const int32_t own = valueFieldTextEncoding(task, field, attributes, true);
  return own >= kEncodingUtf16 && own <= kEncodingUtf32LE ? own : given;
}

// 1 when a key's sequence is a caller's own compare routine, which reads the bytes of the values
// as they are: of one kind of text on both sides, it compares them alike.
bool callersRoutine(const ValueAttributes& attributes) {
  const auto* descriptor =
      static_cast<const CollatingSequenceDescriptor*>(attributes.alternateSequence);
  return descriptor != nullptr && descriptor->descriptorKind == kSequenceDescriptorCaller &&
         descriptor->words[1] == kCallerCompareRoutine;
}

// 1 when a field lies at a fixed place of its records (not a delimited field, not a value the task
// computes).
bool atFixedPlace(const FieldDefinition* field) {
  constexpr int32_t kLayoutField = 2;
  return field != nullptr && field->kind == kLayoutField && field->layout.positionPart != nullptr &&
         field->layout.positionPart->subKind == 1;
}

// The collation a key's sequence names: none for a sequence that is not a defined one (a caller's
// routine).
const ContextCollation* definedCollation(const ValueAttributes& attributes) {
  auto* descriptor = static_cast<CollatingSequenceDescriptor*>(attributes.alternateSequence);
  if (descriptor == nullptr || descriptor->descriptorKind != kSequenceDescriptorDefined)
    return nullptr;
  ProcessingContext context{};
  return vh_context_collation(&context, descriptor, 0);
}

// 1 when a key's sequence is the locale's order (LOCALE, or a defined sequence over it with
// changes of its own).
bool weighsByLocale(const ValueAttributes& attributes) {
  constexpr int32_t kKindLocale = 4;  // the locale's order (sequence kind, base code)
  auto* descriptor = static_cast<CollatingSequenceDescriptor*>(attributes.alternateSequence);
  if (descriptor == nullptr || descriptor->descriptorKind != kSequenceDescriptorDefined)
    return false;
  if (descriptor->sequenceKind == kKindLocale) return true;
  const auto* definition = static_cast<const AlternateSequence*>(descriptor->extra);
  if (definition != nullptr && definition->baseCode == kKindLocale) return true;
  return definedCollation(attributes)->localeFlag != 0;
}

// Where a layout field lies among its record's delimited fields; none for any other field.
const auto* delimitedPlace(const FieldDefinition* field) {
  constexpr int32_t kLayoutField = 2;
  const PositionPart* part = field != nullptr && field->kind == kLayoutField
                                 ? field->layout.positionPart
                                 : nullptr;
  return part != nullptr && part->subKind == 2 ? &part->delimited : nullptr;
}

// 1 when a field is a piece of one delimited field ending at a given offset ("1:1 - 1:3"): its
// text has a length of its own, the characters it takes.
bool pieceOfOneField(const FieldDefinition* field) {
  const auto* d = delimitedPlace(field);
  return d != nullptr && d->endOffset > 0 && d->endField <= d->startField;
}

// 1 when a field is one delimited field running to its end ("1:"), or a span of whole delimited
// fields ("1: - 2:"): its text has no length of its own.
bool wholeDelimitedFields(const FieldDefinition* field) {
  const auto* d = delimitedPlace(field);
  return d != nullptr && d->endOffset <= 0 && (d->endField <= d->startField || d->startOffset <= 1);
}

// 1 when a field is a span of delimited fields starting inside its first field and running to
// the end of its last ("1:2 - 2:"): its text has no length of its own either.
bool spanToFieldEnd(const FieldDefinition* field) {
  const auto* d = delimitedPlace(field);
  return d != nullptr && d->endOffset <= 0 && d->endField > d->startField && d->startOffset > 1;
}

// 1 when a field is a value the task computes (a derived field, not a field of the record) of
// no length of its own: its text has none.
bool computedWithoutLength(const FieldDefinition* field, const ValueAttributes& attributes) {
  constexpr int32_t kValueField = 3;
  return field != nullptr && field->kind == kValueField && field->value.lengthGiven == 0 &&
         attributes.dataType == 0 && attributes.length == 0;
}

// 1 when a key's sequence weighs a key at a fixed place of records of two or four bytes a
// character where it lies, as its sort weighs it: a table of one weight a byte (folded ASCII,
// EBCDIC, a defined sequence of such weights), weighing it a byte at a time, or the locale's
// order; not a transform nor a caller's routine.
bool weighsWhereItLies(const ValueAttributes& attributes) {
  if (weighsByLocale(attributes)) return true;
  const ContextCollation* collation = definedCollation(attributes);
  return collation != nullptr && collation->table != nullptr && collation->weights == nullptr &&
         collation->callerRoutine == nullptr;
}

// The format a derived field's text converted into the task's characters takes
// (vhflini_value_field): under a locale of more than one byte a character its charset, else none
// (one-byte text).
void* taskCharactersFormat() {
  if (vhflini_task_text_encoding() != kEncodingLocal) return nullptr;
  FieldEncodingDescriptor* local = nullptr;
  makeCharEncodingDescriptor(kEncodingLocal, &local);
  return local;
}

// A value field over a join field's checked field, read in the join field's own side: named
// without its side, a field that both sides' sources hold would be ambiguous.
FieldDefinition* sideValueField(TaskDefinition* task, JoinField* field) {
  FieldDefinition* value = vh_new_named_value_field(field->checkedField, task);
  auto* reference = static_cast<ValueNode*>(value->value.value->node);
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    for (JoinField* f = side->firstJoinField; f != nullptr; f = f->next) {
      if (f != field) continue;
      reference->joinSide = side->sideNumber;
      reference->sideLocation = field->location;
      return value;
    }
  }
  return value;
}

// The task's own alternate collating sequence: /COLLATINGSEQUENCE does not hang one on the task
// yet, so every field without a sequence of its own follows none.
void* taskSequence(const TaskDefinition*) { return nullptr; }

}  // namespace

void vhckj_prepare(TaskDefinition*) {}

void vh_check_enclosing_pairs(const TextListNode* pairs, int32_t taskType) {
  for (const TextListNode* a = pairs; a != nullptr; a = a->next) {
    for (const TextListNode* b = a->next; b != nullptr; b = b->next) {
      if ((taskType == kJoinTask || a->encoding == b->encoding) && a->text[0] == b->text[0] &&
          trailingOf(a) != trailingOf(b)) {
        vhck_report(kMsgEqualEnclosing, 32, &b->textLocation);
        return;
      }
    }
  }
}

void vhckj_check_options(TaskDefinition* task) {
  if (task->checkSequence != 0) vhck_report(kMsgNoCheckSequence, 2, &task->checkSequenceLocation);
  if (task->skipRecordCount != 0) vhck_report(kMsgNoBulkFilter, 32, &task->skipRecordLocation);
  if (task->stopAfterCount != 0) vhck_report(kMsgNoBulkFilter, 32, &task->stopAfterLocation);
  if (task->collectCount != 0) vhck_report(kMsgNoBulkFilter, 32, &task->collectLocation);
  if (task->ignoreRecordCount != 0) vhck_report(kMsgNoBulkFilter, 32, &task->ignoreLocation);
  if (task->keys != nullptr) vhck_report(kMsgNoKeys, 32, &task->keysLocation);
  if (task->summarizedFields != nullptr) {
    vhck_report(kMsgNoSummary, 32, &task->summarizedFieldsLocation);
    task->summarizedFields = nullptr;
    task->summaryFieldList = nullptr;
  }
  if (task->taskSelections != nullptr)
    vhck_report(kMsgNoInputSelection, 32, &task->taskSelections->location);
  if (task->reformat != nullptr) vhck_report(kMsgNoInputReformat, 32, nullptr);
}

JoinSide* vh_find_join_side(TaskDefinition* task, int32_t sideNumber) {
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next)
    if (side->sideNumber == sideNumber) return side;
  return nullptr;
}

JoinField* vh_find_join_field(JoinSide* side, int32_t ordinal) {
  for (JoinField* field = side->firstJoinField; field != nullptr; field = field->next)
    if (field->ordinal == ordinal) return field;
  return nullptr;
}

int vhckj_check_input(InputEntry* input) {
  if (input->sourceKind != 1) return 1;
  vhck_report(kMsgCallerSource, 32, &input->location);
  return 0;
}

int vhckj_check_stream_inputs(JoinSide* side) {
  int valid = 1;
  bool enclosingReported = false;
  for (InputEntry* input = side->inputs.head; input != nullptr; input = input->next) {
    if (vhckj_check_input(input) == 0) valid = 0;
    const int32_t longest = longestRecordOf(input);
    if (longest > side->inputs.longestRecordLength) side->inputs.longestRecordLength = longest;
    if (input == side->inputs.tail) break;
    if (input->next != nullptr && !enclosingReported &&
        !sameEnclosing(input->enclosingCharacters, input->next->enclosingCharacters)) {
      vhck_report(kMsgDifferentEnclosing, 32, &input->next->location);
      enclosingReported = true;
    }
  }
  return valid;
}

int vhckj_check_field(JoinField* field, FieldResolutionContext* context, int32_t sideNumber) {
  if (field == nullptr) vhinterr("vhckj", 376);
  const int32_t previousSide = context->currentSide;
  context->currentSide = sideNumber;
  int valid = 0;
  FieldDefinition* resolved = fieldresolution_resolve_field(
      field->field, field->referenceKind == 1 ? 1 : 0, context, &field->location);
  if (resolved == nullptr) {
    field->resolution = 2;
  } else {
    field->resolution = 1;
    field->resolvedField = resolved;
    ValueAttributes result{};
    vh_init_field_attributes(&result);
    vh_check_field_reference(resolved, context, 1, &field->location, &result);
    if (result.valid == 1) {
      if (resolved->kind != 2 && resolved->kind != 3) {
        vhck_report(kMsgFieldKind, 32, &field->location);
      } else if ((result.usage & kUsageUserValueFunction) != 0) {
        vhck_report(kMsgUserValueFunction, 32, &field->location);
      } else if ((result.usage & kUsageJoinRecord) != 0) {
        // A key computed from whether a joined record is paired: the side's records are read
        // before any pairing (the condition may have been checked first over joined records).
        vhck_report(kMsgJoinInputSide, 32, &field->location);
      } else if (result.dataType == 19 || result.dataType == 21) {
        const char* name = nullptr;
        int32_t length = 0;
        vh_data_type_name(static_cast<int32_t>(result.dataType), result.format, &name, &length);
        vhck_report_text(kMsgFieldType, 32, &field->location, name, length);
      } else {
        auto* checked = result.replacement != nullptr
                            ? static_cast<FieldDefinition*>(result.replacement)
                            : resolved;
        if (attributesOf(checked, context, &field->location).valid != 1) vhinterr("vhckj", 463);
        field->checkedField = checked;
        valid = 1;
      }
    }
  }
  context->currentSide = previousSide;
  return valid;
}

int vhckj_check_stream_fields(JoinSide* side, FieldResolutionContext* context) {
  int valid = 1;
  int32_t ordinal = 0;
  for (JoinField* field = side->firstJoinField; field != nullptr; field = field->next)
    field->ordinal = ++ordinal;
  for (JoinField* field = side->firstJoinField; field != nullptr; field = field->next)
    if (vhckj_check_field(field, context, side->sideNumber) == 0) valid = 0;
  return valid;
}

int vhckj_check_stream(JoinSide* side, FieldResolutionContext* context) {
  const int inputs = vhckj_check_stream_inputs(side);
  const int fields = vhckj_check_stream_fields(side, context);
  return inputs != 0 && fields != 0 ? 1 : 0;
}

void vhckj_check_streams(TaskDefinition* task, FieldResolutionContext* context) {
  int32_t count = 0;
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) ++count;
  // Each side's fields are checked against that side's longest record, known once its sources
  // have been checked.
  std::vector<int32_t> lengths(static_cast<size_t>(count) + 1, kLongestUnknown);
  const FieldResolutionContext saved = *context;
  context->recordLengths = lengths.data();
  context->sideCount = count;
  bool allValid = true;
  int32_t number = 0;
  for (JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    side->sideNumber = ++number;
    const int inputs = vhckj_check_stream_inputs(side);
    lengths[static_cast<size_t>(number)] = side->inputs.longestRecordLength;
    const int fields = vhckj_check_stream_fields(side, context);
    if (inputs == 0 || fields == 0) allValid = false;
  }
  if (count < 2) {
    vhck_report(kMsgTooFewSides, 32, nullptr);
  } else if (count > 2) {
    vhck_report(kMsgTooManySides, 32, nullptr);
  } else {
    if (task->joinSidesTail->inputs.tail != task->inputList.tail)
      vhck_report(kMsgSourceAfterLastSide, 32, &task->joinSidesTail->location);
    if (allValid) {
      task->joinSideCount = 2;
      task->joinSideLengths[0] = task->joinSides->inputs.longestRecordLength;
      task->joinSideLengths[1] = task->joinSidesTail->inputs.longestRecordLength;
      // Matched with the sides the fields were checked in: a field that takes its partner's
      // encoding or sequence is read within its own side.
      vhckj_match_streams(task, context);
    }
  }
  context->recordLengths = saved.recordLengths;
  context->sideCount = saved.sideCount;
}

int vhckj_match_streams(TaskDefinition* task, FieldResolutionContext* context) {
  JoinSide* first = task->joinSides;
  const int32_t firstCount = first->lastJoinField != nullptr ? first->lastJoinField->ordinal : 0;
  int valid = 1;
  bool countsDiffer = false;
  for (JoinSide* side = first->next; side != nullptr; side = side->next) {
    const int32_t count = side->lastJoinField != nullptr ? side->lastJoinField->ordinal : 0;
    if (count != firstCount) {
      countsDiffer = true;
      continue;
    }
    for (JoinField* field = side->firstJoinField; field != nullptr; field = field->next) {
      if (vhckj_match_fields(task, context, vh_find_join_field(first, field->ordinal), field) == 0)
        valid = 0;
    }
  }
  if (countsDiffer) {
    vhck_report(kMsgFieldCount, 32, nullptr);
    valid = 0;
  }
  return valid;
}

namespace {

// 1 when character text of the given format is of an encoding of its own that is not the
// records' (UTF-16, UTF-32 or an EBCDIC code page in records of other text): without conversion
// settings no sequence applies to it at run time, as vh_field_collation finds.
bool takesNoSequence(const TaskDefinition* task, const void* format) {
  constexpr int32_t kCharacter = 0;
  return vhctx()->conversionSettings == nullptr && !vh_holds_records_text(task, format) &&
         (unicode_field_is_ebcdic(kCharacter, format) != 0 ||
          unicode_field_is_utf(kCharacter, format) != 0);
}

// Keys of which one is read converted into the other's encoding (converted, now the value field
// over it): both hold one text in the same bytes, which a caller's compare routine reads alike on
// both sides. A routine one of them names compares both, as two keys' sequences match (the key
// without a sequence of its own takes it), so that both sides' sorts and the pairing order by it;
// the converted key keeps the routine it named over its converted text. Keys naming sequences of
// their own that differ are refused (840). Keys without a routine keep what the conversion made
// of them. a and b: the two keys' attributes before the conversion.
int matchRoutineAcrossConversion(TaskDefinition* task, FieldResolutionContext* context,
                                 JoinField* first, const ValueAttributes& a, JoinField* other,
                                 const ValueAttributes& b, JoinField* converted) {
  if (!callersRoutine(a) && !callersRoutine(b)) return 1;
  void* sequence = taskSequence(task);
  const bool ownA = a.alternateSequence != sequence || a.collationKind != 0;
  const bool ownB = b.alternateSequence != sequence || b.collationKind != 0;
  if (ownA && ownB &&
      (a.alternateSequence != b.alternateSequence || a.collationKind != b.collationKind)) {
    vhck_report(kMsgSequence, 32, &other->location);
    return 0;
  }
  // Both keys now hold the kept key's encoding. A text of an encoding of its own other than
  // the records' (a field of one-byte records naming UTF-16 or an EBCDIC code page) takes no
  // sequence (vh_field_collation): the routine, handed bytes of the task's characters, is not
  // given such text, and both keys would compare by their bytes whatever it orders. Refused so.
  const ValueAttributes& common = converted == first ? b : a;
  if (common.dataType == 0 && takesNoSequence(task, common.format)) {
    vhck_report(kMsgSequence, 32, &other->location);
    return 0;
  }
  const ValueAttributes& by = callersRoutine(a) ? a : b;
  JoinField* kept = converted == first ? other : first;
  FieldDefinition* wrapper = converted->checkedField;
  wrapper->value.collationKind = static_cast<int32_t>(by.collationKind);
  wrapper->value.collatingSequence = by.alternateSequence;
  if (attributesOf(wrapper, context, &converted->location).valid != 1) return 0;
  return vhckj_set_field_sequence(task, context, kept, static_cast<int32_t>(by.collationKind),
                                  by.alternateSequence);
}

}  // namespace

int vhckj_match_fields(TaskDefinition* task, FieldResolutionContext* context, JoinField* first,
                       JoinField* other) {
  ValueAttributes a = attributesOf(first->checkedField, context, &first->location);
  ValueAttributes b = attributesOf(other->checkedField, context, &other->location);
  if (vhdtclas(static_cast<int32_t>(a.dataType)) != vhdtclas(static_cast<int32_t>(b.dataType))) {
    vhck_report(kMsgTypeClass, 32, &other->location);
    return 0;
  }
  // A derived field holding its text in the task's characters beside a key of text of two or
  // four bytes a character or of an EBCDIC code page: its bytes and the partner's never hold one
  // text alike, and the attributes give both one encoding. The partner is read in the task's characters as the
  // derived field's text was converted into them, its side's sort ordering the text so converted.
  const bool heldA = heldInTaskCharacters(first, a) || writtenInTaskCharacters(first, a, b);
  const bool heldB = heldInTaskCharacters(other, b) || writtenInTaskCharacters(other, b, a);
  if (heldA != heldB) {
    JoinField* converted = heldA ? other : first;
    JoinField* held = heldA ? first : other;
    const ValueAttributes& own = heldA ? b : a;
    const ValueAttributes& heldOwn = heldA ? a : b;
    // (A function of text of two or four bytes a character, ToUpper(la), holds it in that
    // encoding too.)
    const int32_t ownEncoding = wideTextEncoding(task, converted, own);
    // A key at a fixed place of records of two or four bytes a character, which its sort weighs
    // by a sequence's table a byte at a time where it lies.
    const bool fixedWide = atFixedPlace(converted->checkedField) &&
                           ownEncoding >= ::kEncodingUtf16 && ownEncoding <= ::kEncodingUtf32LE;
    const bool pieceWide = pieceOfOneField(converted->checkedField) &&
                           ownEncoding >= ::kEncodingUtf16 && ownEncoding <= ::kEncodingUtf32LE;
    // So is one delimited field of such records running to its end, or a span of such fields
    // running to the end of its last ("1: - 2:", "1:2 - 2:"): its converted text, without a
    // length, is weighed filled to the held text's length by the locale on its side's sort and
    // in the pairing alike.
    // So is a value the task computes of such text without a length of its own (la + lb).
    const bool wholeWide = (wholeDelimitedFields(converted->checkedField) ||
                            spanToFieldEnd(converted->checkedField) ||
                            computedWithoutLength(converted->checkedField, own)) &&
                           ownEncoding >= ::kEncodingUtf16 && ownEncoding <= ::kEncodingUtf32LE;
    if (vhckj_convert_field_encoding(task, context, converted, taskCharactersFormat(),
                                     own.format) != 1)
      return 1;  // faults found there are reported by the field's own check
    // Both keys hold their text in the task's characters now, which a caller's compare routine
    // reads alike on both sides: the converted text is compared by the routine of either key,
    // as two such keys' sequences match, and both sides' sorts order their values by it. So is
    // a table of one weight a byte that a key at a fixed place of records of two or four bytes a
    // character takes or names: its sort weighs it by the table, and both keys' converted texts
    // are weighed by it (the join weighs the held text by it too), so that "abc" pairs with "ABC"
    // under a folded sequence as the task asks. So is the locale's order, with the task's changes
    // to it, that such a key or a piece of one delimited field of such records ending at a given
    // offset takes or names (its converted text has a length, the longest its characters give):
    // both texts, in the task's characters, are weighed by the locale on both sides' sorts and in
    // the pairing ("-ab" pairs with "ab-" ignoring '-'). (Other sequences do not weigh such a key,
    // nor the held text: both compare by their bytes.)
    void* sequence = taskSequence(task);
    const bool ownSequence = own.alternateSequence != sequence || own.collationKind != 0;
    const bool heldSequence = heldOwn.alternateSequence != sequence || heldOwn.collationKind != 0;
    // Keys naming sequences of their own that differ have no one order, whichever compares the
    // converted text (a caller's routine on either key among them).
    if (ownSequence && heldSequence && (own.alternateSequence != heldOwn.alternateSequence ||
                                        own.collationKind != heldOwn.collationKind)) {
      vhck_report(kMsgSequence, 32, &other->location);
      return 0;
    }
    // A partner of one-byte text (ASCII, ISO-8859-1, the locale's) is weighed by any sequence
    // on its side's sort: its converted text is weighed by the sequence either key names, and
    // the held text by it too, so that both sides' sorts and the pairing share its order.
    const bool oneByte = ownEncoding >= ::kEncodingLocal && ownEncoding <= ::kEncodingDefaultAscii;
    const ValueAttributes& named = ownSequence ? own : heldOwn;
    if (!oneByte && !callersRoutine(named) && !(fixedWide && weighsWhereItLies(named)) &&
        !((pieceWide || wholeWide) && weighsByLocale(named)))
      return 1;
    if (!ownSequence && !heldSequence) {
      // Neither names one: the held text takes the task's default sequence (a value field of
      // its own text), and so does the converted text, in whatever characters the task holds
      // its text.
      if (!oneByte || task->defaultSequence == nullptr) return 1;
      FieldDefinition* wrapper = converted->checkedField;
      wrapper->value.collationKind = 1;  // a resolved reference
      wrapper->value.collatingSequence = task->defaultSequence;
      return attributesOf(wrapper, context, &converted->location).valid == 1 ? 1 : 0;
    }
    const ValueAttributes& by = heldSequence ? heldOwn : own;
    FieldDefinition* wrapper = converted->checkedField;
    wrapper->value.collationKind = static_cast<int32_t>(by.collationKind);
    wrapper->value.collatingSequence = by.alternateSequence;
    if (attributesOf(wrapper, context, &converted->location).valid != 1) return 0;
    if (!heldSequence)
      return vhckj_set_field_sequence(task, context, held, static_cast<int32_t>(own.collationKind),
                                      own.alternateSequence);
    return 1;
  }
  // Two derived fields held in the task's characters hold one kind of text whatever the text
  // they are made of: neither is read in the other's encoding, and their sequences match as
  // any two keys' do.
  const bool bothHeld = heldA && heldB;
  // A value the task computes of text of an encoding of its own (Trim of a field naming UTF-16LE
  // or CP37USA in records of one-byte characters) holds its text in that encoding, which its
  // attributes leave as the default: it is read in its partner's encoding, or its partner in
  // its, as such fields are below.
  if (!bothHeld) {
    a.encoding = static_cast<uint32_t>(computedTextEncoding(task, first, a));
    b.encoding = static_cast<uint32_t>(computedTextEncoding(task, other, b));
  }
  const bool unicodeA =
      !bothHeld && character_encoding_is_unicode(static_cast<int>(a.encoding)) != 0;
  const bool unicodeB =
      !bothHeld && character_encoding_is_unicode(static_cast<int>(b.encoding)) != 0;
  if (a.dataType == 0 && unicodeA != unicodeB) {
    // The field that is not Unicode is read in the Unicode field's encoding; faults found there
    // are reported by the field's own check.
    if (unicodeA) {
      if (vhckj_convert_field_encoding(task, context, other, a.format, b.format) != 1) return 1;
      return matchRoutineAcrossConversion(task, context, first, a, other, b, other);
    }
    if (vhckj_convert_field_encoding(task, context, first, b.format, a.format) != 1) return 1;
    return matchRoutineAcrossConversion(task, context, first, a, other, b, first);
  }
  if (a.dataType == 0 && unicodeA && unicodeB && a.encoding != b.encoding) {
    // Two Unicode encodings hold one text in different bytes: the other side's field is read in
    // the first side's encoding, as a field that is not Unicode would be.
    if (vhckj_convert_field_encoding(task, context, other, a.format, b.format) != 1) return 1;
    return matchRoutineAcrossConversion(task, context, first, a, other, b, other);
  }
  void* sequence = taskSequence(task);
  // Keys in EBCDIC code pages are read as text of another encoding here when neither key has a
  // sequence; an EBCDIC key whose partner has one takes it with the conversion below.
  const bool noSequence = a.alternateSequence == sequence && a.collationKind == 0 &&
                          b.alternateSequence == sequence && b.collationKind == 0;
  const bool ebcdicA =
      !bothHeld && character_encoding_is_ebcdic(static_cast<int>(a.encoding)) != 0;
  const bool ebcdicB =
      !bothHeld && character_encoding_is_ebcdic(static_cast<int>(b.encoding)) != 0;
  if (a.dataType == 0 && noSequence && ebcdicA && ebcdicB && a.encoding != b.encoding) {
    // Two EBCDIC code pages place some characters apart ('[' is X'BA' in code page 037, X'4A'
    // in 500), and the conversions take any two for one encoding: both keys are read as
    // ISO-8859-1 text, which holds every character of either.
    vhckj_convert_field_encoding(task, context, first, nullptr, a.format);
    vhckj_convert_field_encoding(task, context, other, nullptr, b.format);
    return 1;
  }
  if (a.dataType == 0 && noSequence && ebcdicA != ebcdicB) {
    // Text in an EBCDIC code page shares no letter's byte with an ASCII-based encoding: it is
    // read in its partner's encoding.
    if (ebcdicA) vhckj_convert_field_encoding(task, context, first, b.format, a.format);
    else vhckj_convert_field_encoding(task, context, other, a.format, b.format);
    return 1;
  }
  if (a.dataType == 0 && ebcdicA != ebcdicB) {
    // An EBCDIC key has no sequence of its own: read in its partner's encoding, it takes the
    // partner's sequence, which then weighs the converted text as it weighs the partner's.
    const ValueAttributes& own = ebcdicA ? a : b;
    const ValueAttributes& partner = ebcdicA ? b : a;
    if (own.alternateSequence == sequence && own.collationKind == 0) {
      JoinField* field = ebcdicA ? first : other;
      if (vhckj_convert_field_encoding(task, context, field, partner.format, own.format) != 1)
        return 1;  // faults found there are reported by the field's own check
      FieldDefinition* converted = field->checkedField;
      converted->value.collationKind = static_cast<int32_t>(partner.collationKind);
      converted->value.collatingSequence = partner.alternateSequence;
      return attributesOf(converted, context, &field->location).valid == 1 ? 1 : 0;
    }
  }
  const bool sameSequence = a.alternateSequence == b.alternateSequence &&
                            a.collationKind == b.collationKind;
  if (b.alternateSequence == sequence && b.collationKind == 0) {
    // The field without a sequence of its own takes the other's.
    vhckj_set_field_sequence(task, context, other, static_cast<int32_t>(a.collationKind),
                             a.alternateSequence);
    return 1;
  }
  if (a.alternateSequence == sequence && a.collationKind == 0) {
    vhckj_set_field_sequence(task, context, first, static_cast<int32_t>(b.collationKind),
                             b.alternateSequence);
    return 1;
  }
  if (sameSequence) return 1;
  vhck_report(kMsgSequence, 32, &other->location);
  return 0;
}

int vhckj_convert_field_encoding(TaskDefinition* task, FieldResolutionContext* context,
                                 JoinField* field, void* format, void* ownFormat) {
  (void)ownFormat;
  const ValueAttributes own = attributesOf(field->checkedField, context, &field->location);
  FieldDefinition* converted = sideValueField(task, field);
  converted->value.dataType = 0;
  converted->value.formatSettings = format;
  field->field = converted;
  field->referenceKind = 1;
  field->checkedField = converted;
  const ValueAttributes result = attributesOf(converted, context, &field->location);
  if (result.valid != 1) return 0;
  return vhck_conversion_available(static_cast<int>(own.encoding),
                                   static_cast<int>(result.encoding), &field->location);
}

int vhckj_set_field_sequence(TaskDefinition* task, FieldResolutionContext* context,
                             JoinField* field, int32_t collationKind, void* sequence) {
  const ValueAttributes own = attributesOf(field->checkedField, context, &field->location);
  if (static_cast<int32_t>(own.collationKind) == collationKind &&
      own.alternateSequence == sequence)
    return 1;
  FieldDefinition* sequenced = sideValueField(task, field);
  sequenced->value.collationKind = collationKind;
  sequenced->value.collatingSequence = sequence;
  field->field = sequenced;
  field->referenceKind = 1;
  field->checkedField = sequenced;
  return attributesOf(sequenced, context, &field->location).valid == 1 ? 1 : 0;
}

int vhckj_check_output(TaskDefinition* task, FieldResolutionContext* context,
                       OutputEntry* output) {
  int valid = 1;
  for (SelectionItem* item = output->selections; item != nullptr; item = item->nextSelection) {
    if (item->condition == nullptr) continue;
    if (item->resolution == 2) {
      NamedCondition* named =
          fieldresolution_resolve_condition(item->condition, context, &item->location);
      if (named == nullptr) {
        item->resolution = 3;
        valid = 0;
        continue;
      }
      item->condition = named;
      item->resolution = 1;
    }
    if (item->resolution != 1) continue;
    auto* named = static_cast<NamedCondition*>(item->condition);
    ReferenceSet references;
    if (vhckboo_check_cached(named, context, &references) != 0)
      vhck_report(kMsgCircularCondition, 32, &named->location);
    if (named->checkState != 1) valid = 0;
  }
  (void)task;
  if (output->reportDefinition != nullptr) {
    vhck_report(kMsgReportOutput, 32, &output->location);
    valid = 0;
  }
  if (output->targetKind == 1) {
    vhck_report(kMsgCallerTarget, 32, nullptr);
    valid = 0;
  }
  return valid;
}

int vhckj_mark_unpaired(TaskDefinition* task) {
  const JoinSpec* spec = task->joinSpec;
  if (spec == nullptr || spec->unpaired == 0) return 1;
  if (spec->unpairedSides == nullptr) {
    for (JoinSide* side = task->joinSides; side != nullptr; side = side->next)
      side->keepUnpaired = 1;
    return 1;
  }
  int valid = 1;
  for (const UnpairedSide* s = spec->unpairedSides; s != nullptr; s = s->next) {
    JoinSide* side = vh_find_join_side(task, s->side);
    if (side == nullptr)
      valid = 0;
    else
      side->keepUnpaired = 1;
  }
  return valid;
}

void vhckj_check_outputs(TaskDefinition* task, FieldResolutionContext* context) {
  const int32_t lengths[3] = {
      0, task->joinSides != nullptr ? task->joinSides->inputs.longestRecordLength : 65535,
      task->joinSides != nullptr && task->joinSides->next != nullptr
          ? task->joinSides->next->inputs.longestRecordLength
          : 65535};
  FieldResolutionContext outputContext = *context;
  outputContext.sideCount = 2;
  outputContext.defaultSide = 1;
  outputContext.currentSide = 0;
  outputContext.recordLengths = lengths;
  for (OutputEntry* output = task->outputList.head; output != nullptr; output = output->next)
    vhckj_check_output(task, &outputContext, output);
  if (task->joinSpec != nullptr) vhckj_mark_unpaired(task);
}
