// The statement /DELIMITEDRECORDLAYOUT; see vhsadrl.h. Rule numbers are those of
// grammars/delimitedrecordlayout.y; rules 62-75 are the field sub-grammar's date mask and
// collating sequence, run by vhfld60 under their numbers in fields.y (105-118). While the
// statement is parsed the task keeps the level of its items and the layout field before them.
#include "engine/language/vhsadrl.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/conversions/vhdfldpos.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhdte.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhdatefmt.h"

namespace {

// The last number is rule 75 of the grammar; anything outside 1 to 75 goes to vhinterr before a
// value slot is read.
constexpr int kDelimitedLastRule = 75;

// The key that rule 24 (AN) takes from the table below; namedField compares against it to override
// the data type.
constexpr int kKeyNumericText = 17;
// Keys of the type rules 21-26: CHARACTER, TEXT, EN, AN, SN, LOB.
constexpr int kTypeKeys[] = {2, 2, 5, 17, 12, 10};
// Indexed by rule minus 53, so rule 56 gives 8, the one indication that namedField refuses with
// message 2640.
constexpr std::int32_t kNullIndications[] = {0, 1, 2, 8, 16};
constexpr std::int32_t kNullBytePrefix = 8;

FieldDefinition* fieldOf(const ParserValue* value) {
  return vhsa_has_pointer(value) ? static_cast<FieldDefinition*>(value->first.pointer) : nullptr;
}

// The occurrence count of a delimited part: a count below 2 stores 0 and no dimension.
void setOccurrences(PositionPart* part, std::int32_t occurrences) {
  // A part that occurs once is stored as 0 without a dimension, so code that multiplies by the
  // count must raise it to 1 first, as closeDelimitedGroup does. A count of 3 stores 3 in the part
  // and in both counts of a new dimension.
  auto& d = part->delimited;
  if (occurrences < 2) {
    d.occurrenceCount = 0;
    d.dimension = nullptr;
    return;
  }
  d.occurrenceCount = occurrences;
  auto* dimension = static_cast<OccurrenceDimension*>(vhgtmps(sizeof(OccurrenceDimension)));
  dimension->occurrenceCount = occurrences;
  dimension->occurrenceCountCopy = occurrences;
  d.dimension = dimension;
}

// A new layout field with a delimited part at the current level, appended to the task's layout
// fields; a name is entered in the symbol table at that level.
FieldDefinition* newDelimitedField(TaskDefinition* task, const ParserValue* name,
                                   const SourceLocation* at) {
  // The level is read from the task at the moment of the call, so a caller opening a group must
  // raise it only afterwards. Data type 0 is the character default that namedField tests. A filler
  // passes no name and so gets no symbol entry.
  PositionPart* part = nullptr;
  vh_new_delimited_position(&part);
  part->level = task->layoutNestingLevel;
  part->delimited.dataType = 0;
  FieldDefinition* field = vhsafld_append_layout_field(task, part);
  field->nameLocation = vhsa_position(at);
  if (name != nullptr) {
    field->name.length = vhsa_length(name);
    field->name.data = const_cast<char*>(vhsa_text(name));
    std::int32_t level = part->level;
    SymbolEntry* entry = vhrnfld(vhsa_text(name), at, vhsa_length(name), &level, 0);
    entry->data = field;
  }
  return field;
}

// The number of fields one occurrence takes. It is 0 for an open-ended item, meaning a FILLER
// without a count or a group that ends in one; nothing may follow such an item, because the next
// field number would be unknown.
std::int32_t fieldCountOf(const FieldDefinition* field) {
  return field->layout.positionPart->delimited.fieldCount;
}

// A named field: name type sequence encoding null-indication repeat.
int namedField(TaskDefinition* task, ParserValue* top, SourceLocation* at, int* reportErrors,
               ParserValue* result) {
  // The phrase has six symbols, so the name lies five below the top and the repeat option is the
  // top itself; the locations use the same offsets. Without an accepted name no field is made.
  // Once the field is appended it stays in the layout, and later faults change only the answer.
  const ParserValue* name = top - 5;
  const ParserValue* type = top - 4;
  const ParserValue* sequence = top - 3;
  const ParserValue* encoding = top - 2;
  const ParserValue* nullOption = top - 1;
  vhsa_set_none(result);
  if (name->kind != kValueWord) return kAnswerContinue;
  FieldDefinition* field = newDelimitedField(task, name, at - 5);
  auto& d = field->layout.positionPart->delimited;
  d.fieldCount = 1;
  vhsa_set_pointer(result, field);
  int answer = kAnswerContinue;
  if (type->kind == kFieldValueMask) {
    if (vh_new_date_format_value(&d.dataType, &d.formatSettings,
                                 static_cast<DateMaskRecord*>(type->first.pointer), *reportErrors,
                                 at - 4) == 0) {
      answer = kAnswerError;
    }
  } else if (type->kind == kFieldValueKey) {
    vh_field_type_code(type->first.integer, &d.dataType, &d.formatSettings);
    // A number written as text of varying length is an edited numeric field there, read by
    // its value (as /FIELDS reads a delimited AN).
    if (type->first.integer == kKeyNumericText) {
      d.dataType = kTypeEditedNumeric;
      d.numericTextFlag = 1;
    }
  }
  setOccurrences(field->layout.positionPart,
                 top->kind == kPhraseCheckedCount ? top->first.integer : 1);

  // This must follow the type handling, since the AN case above replaces the data type. A missing
  // type leaves 0 and counts as character.
  const bool character = d.dataType == 0;
  const bool hasSequence =
      sequence->kind == kFieldValueSequence || sequence->kind == kFieldValueSequenceName;
  // The 9 only stands in for the Unicode test when no encoding was written; it is not stored,
  // because the block that sets the encoding asks for the phrase again.
  const std::int32_t encodingId = encoding->kind == kPhraseCode ? encoding->first.integer : 9;
  bool checked = true;
  // A collating sequence needs a character field in an encoding that is not Unicode. The type is
  // tested first, so a numeric field with both a sequence and an encoding gets message 272 alone,
  // not 2424 as well.
  if (hasSequence) {
    if (!character) {
      checked = false;
      answer = vhsa_fail(272, reportErrors, at - 3);
    } else if (character_encoding_is_unicode(encodingId) != 0) {
      checked = false;
      const char* encodingName = character_encoding_get_name(encodingId);
      // This message inserts the encoding's name, so it calls vhperr directly and has to test the
      // reporting switch itself.
      if (*reportErrors != 0) {
        vhperr(2426, 32, at - 2, 1, kInsertText, encodingName,
               static_cast<int>(std::strlen(encodingName)));
      }
      answer = kAnswerError;
    } else {
      // A sequence comes either as a number or as a pointer to a named one; kind 2 marks the
      // pointer form.
      if (sequence->kind == kFieldValueSequence) {
        d.collationNumber = sequence->first.integer;
      } else {
        d.collatingSequence = sequence->first.pointer;
        d.collationKind = 2;
      }
      d.collationLocation = vhsa_position(at - 3);
    }
  } else if (encoding->kind == kPhraseCode && !character) {
    checked = false;
    answer = vhsa_fail(2424, reportErrors, at - 2);
  }
  // Only a field of data type 0 gets here, as the checks above clear the flag for an encoding on
  // any other type. The settings travel through a typed local because the call takes the pointer's
  // address and may set it.
  if (checked && encoding->kind == kPhraseCode) {
    // Every encoding but ASCII also describes the field's charset and byte order.
    d.encoding = encodingId;
    auto* settings = static_cast<FieldEncodingDescriptor*>(d.formatSettings);
    unicode_make_char_charset(encodingId, &settings);
    d.formatSettings = settings;
  }
  const std::int32_t indication = nullOption->kind == kPhraseCode ? nullOption->first.integer : 0;
  field->layout.nullIndication = indication;
  // The value 8 is stored in the field and still refused, so the statement parses on with the
  // fault reported at the null option.
  if (indication == kNullBytePrefix) answer = vhsa_fail(2640, reportErrors, at - 1);
  return answer;
}

// A group ends: its occurrence count and the field count of its direct members.
int closeDelimitedGroup(TaskDefinition* task, ParserValue* top, SourceLocation* at,
                        int* reportErrors, ParserValue* result) {
  // The phrase is group start, item list, closing brace, repeat option, so the group is three
  // below the top and its last member two below.
  FieldDefinition* group = fieldOf(top - 3);
  const FieldDefinition* lastMember = fieldOf(top - 2);
  const std::int32_t innerLevel = task->layoutNestingLevel;
  // Members sit one level deeper than their group, so closing steps back by one, for example from
  // 2 to 1. The floor of 1 covers a top-level group whose name was refused: its start never raised
  // the level.
  task->layoutNestingLevel = std::max(innerLevel - 1, 1);
  // The phrase carries the last member, not the group. If that member is open-ended so is the
  // group, and the list rule or an enclosing group can make the same zero test on it.
  vhsa_set_pointer(result, const_cast<FieldDefinition*>(lastMember));
  if (group == nullptr) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  // An item of the group failed, so its field count cannot be worked out; the group stays in the
  // layout with state 2 and gets no occurrences.
  if (lastMember == nullptr) {
    group->definitionState = 2;
    return kAnswerContinue;
  }
  const std::int32_t occurrences = top->kind == kPhraseCheckedCount ? top->first.integer : 1;
  std::int64_t fields = 0;
  if (fieldCountOf(lastMember) != 0) {
    // Layout fields are chained in written order, so the members follow the group directly and the
    // walk ends at the first shallower one. Only direct members add up, because a nested group
    // already holds its own total. For a, b occurring 3 times, and a group of two fields occurring
    // twice, the sum is 1 + 3 + 4 = 8.
    for (const FieldDefinition* member = group->layout.nextLayoutField;
         member != nullptr && member->layout.positionPart->level >= innerLevel;
         member = member->layout.nextLayoutField) {
      const auto& d = member->layout.positionPart->delimited;
      if (member->layout.positionPart->level == innerLevel) {
        fields += static_cast<std::int64_t>(std::max(d.occurrenceCount, 1)) * d.fieldCount;
      }
    }
  }
  PositionPart* part = group->layout.positionPart;
  part->delimited.fieldCount = static_cast<std::int32_t>(fields);
  setOccurrences(part, occurrences);
  // A repeated group must have a known size, since otherwise its second occurrence has no first
  // field number.
  if (occurrences > 1 && fields == 0) {
    group->definitionState = 2;
    return vhsa_fail(241, reportErrors, at - 2);
  }
  return kAnswerContinue;
}

}  // namespace

// Reductions come bottom up: the start rule sets the level and remembers the tail, items append
// fields, closing braces total their groups, and the whole layout is numbered last. An item that
// fails yields an empty phrase, which the list rules carry to the end so that numbering is
// skipped.
int vhsadrl(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kDelimitedLastRule) vhinterr("vhsadrl", 20);
  // Adding 43 maps 62 to 105 and 75 to 118, so both grammars must keep these productions in the
  // same order.
  if (rule >= 62) return vhfld60(rule + 43, top, at, reportErrors, result, reader, "vhsadrl");
  if (rule >= 32 && rule <= 51) {
    return vhsa_answer_code(result, kPhraseCode,
                            vhsa_encoding_of(kEncodingKeywordTokens[rule - 32]));
  }
  switch (rule) {
    case 1:
      return vhsa_end_statement(top, at);
    case 2: {  // delimited_layout: layout_start layout_item_list -- field numbers from 1
      // The first field of this statement follows the tail remembered at its start; with no tail
      // the list was empty then, and the statement's fields begin at its head.
      FieldDefinition* before = task->layoutFieldBefore;
      FieldDefinition* first =
          before != nullptr ? before->layout.nextLayoutField : task->layoutFields;
      // An empty phrase means an item failed, and then neither field numbers nor parent links are
      // set.
      if (first != nullptr && vhsa_has_pointer(top)) {
        vhdfldns(first, 1, 1);
        vh_link_layout_parents(first);
      }
      task->layoutNestingLevel = 0;
      task->layoutFieldBefore = nullptr;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 3:  // layout_start
      task->layoutNestingLevel = 1;
      // The tail has to be taken before any item is appended, or rule 2 could not tell this
      // statement's fields from those of earlier ones.
      task->layoutFieldBefore = task->layoutFieldsTail;
      vhsa_set_none(result);
      return kAnswerContinue;
    case 4: case 6: case 7:  // the item passes on
      *result = *top;
      return kAnswerContinue;
    case 5: {  // layout_item_list ',' layout_item
      const FieldDefinition* previous = fieldOf(top - 2);
      if (previous == nullptr) {
        vhsa_set_none(result);  // none from the first item that failed on
        return kAnswerContinue;
      }
      *result = *top;
      // Something follows an open-ended item, so the new item has no definite field number.
      if (fieldCountOf(previous) == 0) return vhsa_fail(241, reportErrors, at);
      return kAnswerContinue;
    }
    case 8: return closeDelimitedGroup(task, top, at, reportErrors, result);
    case 9: {  // group_start: layout_field_name '{'
      const ParserValue* name = top - 1;
      vhsa_set_none(result);
      if (name->kind != kValueWord) return kAnswerContinue;
      FieldDefinition* group = newDelimitedField(task, name, at - 1);
      // Raised after the group's field is made: the group keeps the outer level and its members
      // get the next one.
      ++task->layoutNestingLevel;
      vhsa_set_pointer(result, group);
      return kAnswerContinue;
    }
    case 10: vhsa_set_none(result); return kAnswerContinue;  // '}'
    case 11: return vhsa_error_rule(573, reportErrors, at, result);
    case 12: vhsa_set_none(result); return kAnswerContinue;  // repeat_option: empty
    case 13: *result = *top; return kAnswerContinue;
    case 14: return vhsa_checked_count(top, 1, 571, at, reportErrors, result);
    case 15: return vhsa_error_rule(235, reportErrors, at, result);
    case 16: return namedField(task, top, at, reportErrors, result);
    case 17: {  // FILLER filler_count_option
      FieldDefinition* filler = newDelimitedField(task, nullptr, at - 1);
      auto& d = filler->layout.positionPart->delimited;
      d.fillerFlag = 1;
      // Without a count the filler is open-ended and stores 0 fields. A count of 1 stores one
      // field and no occurrences; a count of 4 stores one field occurring 4 times, so a group's
      // total counts it as 4.
      const std::int32_t fillerCount = top->kind == kPhraseCheckedCount ? top->first.integer : 0;
      d.fieldCount = fillerCount > 1 ? 1 : fillerCount;
      setOccurrences(filler->layout.positionPart, fillerCount);
      vhsa_set_pointer(result, filler);
      return kAnswerContinue;
    }
    case 18: vhsa_set_none(result); return kAnswerContinue;  // no filler count
    case 19: return vhsa_checked_count(top, 1, 119, at, reportErrors, result);
    case 20: vhsa_set_none(result); return kAnswerContinue;  // no type: character
    case 27: *result = *top; return kAnswerContinue;          // DATETIME date_mask
    case 28: {  // layout_field_name: WORD
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        return vhsa_fail(472, reportErrors, at);
      }
      *result = *top;
      return kAnswerContinue;
    }
    case 29: return vhsa_error_rule(120, reportErrors, at, result);
    case 30: vhsa_set_none(result); return kAnswerContinue;  // no encoding
    case 31: *result = *top; return kAnswerContinue;
    case 52: return vhsa_error_rule(120, reportErrors, at, result);
    case 58: vhsa_set_none(result); return kAnswerContinue;  // trailing_errors: empty
    case 59: return vhsa_error_rule(132, reportErrors, at, result);
    case 60: case 61: *result = *top; return kAnswerContinue;
    default:
      // The cases and the tests before the switch take every other number, so what is left is 21
      // to 26 and 53 to 57. A new rule needs its own case, or it would index the null table out of
      // range.
      if (rule >= 21 && rule <= 26)
        return vhsa_answer_code(result, kFieldValueKey, kTypeKeys[rule - 21]);
      return vhsa_answer_code(result, kPhraseCode, kNullIndications[rule - 53]);  // 53-57
  }
}
