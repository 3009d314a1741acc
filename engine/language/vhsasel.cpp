// Record selection and pad character statements; see vhsasel.h.
#include "engine/language/vhsasel.h"

#include <cstdlib>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

// Value kinds of include_target.
constexpr std::int32_t kIncludeByName = 40;  // first: the NameReference
constexpr std::int32_t kIncludeAll = 41;

// A record count as a double: a 32-bit integer above 0, or a larger integer (packed decimal of
// fewer than 32 digits, as the lexer gives it) converted. Not above 0 gives `rangeMessage`, a
// number with a fraction or exponent 235.
int recordCount(const ParserValue& number, const SourceLocation* location, int rangeMessage,
                double* count, int* reportErrors) {
  // The 32-bit case comes first. A value of 0 or below leaves *count as it was and answers with
  // the message of the calling statement, so a count stored here is at least 1.
  if (number.kind == kValueInteger) {
    if (number.first.integer <= 0) return vhfld_report(rangeMessage, reportErrors, location);
    *count = number.first.integer;
    return kAnswerContinue;
  }
  // A large integer without its digits fails this test and ends at message 235, like a number of
  // another kind.
  if (number.kind == kValueLargeInteger && number.first.pointer != nullptr) {
    const auto* packed = static_cast<const unsigned char*>(number.first.pointer);
    char digits[32];
    // Each byte holds two digits, high half first: a byte 0x12 gives 1 at an even i and 2 at the
    // odd i after it. The 31 digits take bytes 0 to 15, and the low half of byte 15 is not read.
    for (int i = 0; i < 31; ++i) {
      const int nibble = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
      if (nibble > 9) {
        // Not a decimal digit: the conversion fails; the count is dropped without an error.
        if (*reportErrors != 0) vhperr(rangeMessage, 32, location, 0);
        *count = 0;
        return kAnswerContinue;
      }
      digits[i] = static_cast<char>('0' + nibble);
    }
    // strtod needs the terminator. Leading zeros do not change the value, but a count above 2 to
    // the power 53 may be rounded, because a double cannot hold every integer that large.
    digits[31] = '\0';
    *count = std::strtod(digits, nullptr);
    return kAnswerContinue;
  }
  return vhfld_report(235, reportErrors, location);
}

// The rules of /SKIPRECORD, /STOPAFTER and /IGNORE: count_statement (1), record_total: NUMBER
// (2), record_total: error (3), then the frame.
int countStatement(double* count, int rangeMessage, int rule, ParserValue* valueTop,
                   SourceLocation* locationTop, int* reportErrors, ParserValue* result,
                   const char* traceId) {
  switch (rule) {
    case 1:
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2:
      // The result is cleared before the conversion, so the rule leaves no value on the parser
      // stack whether the count is accepted or refused.
      vhsa_set_none(result);
      return recordCount(*valueTop, locationTop, rangeMessage, count, reportErrors);
    case 3: vhsa_set_none(result); return vhfld_report(235, reportErrors, locationTop);
    case 4: case 5: case 6: case 7:
      // With 5 as the trailing-error rule, 4 clears the result, 5 reports message 132, and 6 and 7
      // pass the terminator up, where rule 1 hands it back.
      return vhsa_frame_rule(5, rule, valueTop, locationTop, reportErrors, result);
    default:
      vhinterr(traceId, 1);
  }
}

}  // namespace

// Only two rule numbers are tested and any other passes its value on, so callers must first narrow
// `rule` to the four frame rules of their grammar.
int vhsa_frame_rule(int trailingError, int rule, ParserValue* valueTop,
                    SourceLocation* locationTop, int* reportErrors, ParserValue* result) {
  if (rule == trailingError) {
    // The answer of the report is dropped on purpose of the flow below: trailing text gives its
    // message, yet the action still answers continue and the operand already stored stays in
    // place.
    vhfld_report(132, reportErrors, locationTop);
    vhsa_set_none(result);
  } else if (rule == trailingError - 1) {
    vhsa_set_none(result);
  } else {
    *result = *valueTop;
  }
  return kAnswerContinue;
}

// Writes through `byte` and `given` happen only when rule 2 accepts the string; after a fault both
// keep their earlier values.
int vhsa_pad_statement(int rule, ParserValue* valueTop, SourceLocation* locationTop,
                       int* reportErrors, ParserValue* result, char* byte, std::int32_t* given,
                       const char* traceId) {
  switch (rule) {
    case 1:  // pad statement: pad_character trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2:  // pad_character: STRING -- exactly one byte
      vhsa_set_none(result);
      // For a string the length is in `first` and the text in `second`. Testing the length first
      // keeps an empty string from being read at index 0; a two-byte string such as "ab" is
      // refused too.
      if (valueTop->first.integer != 1) return vhfld_report(127, reportErrors, locationTop);
      *byte = valueTop->second.text[0];
      *given = 1;
      return kAnswerContinue;
    case 3:  // pad_character: error
      vhsa_set_none(result);
      return vhfld_report(127, reportErrors, locationTop);
    case 4: case 5: case 6: case 7:
      return vhsa_frame_rule(5, rule, valueTop, locationTop, reportErrors, result);
    default:
      vhinterr(traceId, 1);
  }
}

// A name takes two steps: rule 4 turns the word into a NameReference of kind kIncludeByName, then
// rule 2 makes the selection from it. ALL needs only rule 3.
int vhsainc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case 1:  // include_statement: include_target trailing_errors statement_end
      vhfld_hand_back_terminator(valueTop, locationTop);
      return kActionStop;
    case 2:    // include_target: condition_reference
    case 3: {  // include_target: KW_ALL
      vhsa_set_none(result);
      const bool all = rule == 3;
      // Rules 4 and 5 leave another kind after their error, so nothing is added and no second
      // message is given.
      if (!all && valueTop->kind != kIncludeByName) return kAnswerContinue;
      // ALL is stored as action 1, no condition and resolution 1; a named condition as action 0,
      // its reference and resolution 2.
      const std::int32_t action = all ? 1 : 0;
      void* condition = all ? nullptr : valueTop->first.pointer;
      const std::int32_t resolution = all ? 1 : 2;
      const TextPosition location = vhfld_position(locationTop);
      // The owner depends on what has been read so far: once the task has an output, the selection
      // goes to the latest one; before that it goes to the task itself.
      if (OutputEntry* output = task->outputList.tail; output != nullptr) {
        SelectionItem* item = nullptr;
        vh_new_selection_item(&item);
        item->action = action;
        item->condition = condition;
        item->resolution = resolution;
        item->location = location;
        // A null tail means an empty list, so the item also becomes the head. Appending at the
        // tail keeps the selections in statement order.
        if (output->lastSelection == nullptr) {
          output->selections = item;
        } else {
          output->lastSelection->nextSelection = item;
        }
        output->lastSelection = item;
      } else {
        OutputSelection* group = nullptr;
        vh_new_output_selection(&group);
        group->action = action;
        group->condition = condition;
        group->resolution = resolution;
        group->location = location;
        // Same append as above, on the task's own list: head and tail must both be set for the
        // first group.
        if (task->taskSelectionsTail == nullptr) {
          task->taskSelections = group;
        } else {
          task->taskSelectionsTail->next = group;
        }
        task->taskSelectionsTail = group;
      }
      return kAnswerContinue;
    }
    case 4:  // condition_reference: WORD
      if (valueTop->kind != kValueWord) {
        vhsa_set_none(result);
        return vhfld_report(472, reportErrors, locationTop);
      }
      // This kind is what rule 2 tests before it uses the pointer.
      result->kind = kIncludeByName;
      result->first.pointer = vhsymref_from_operand(valueTop);
      return kAnswerContinue;
    case 5:  // condition_reference: error
      vhsa_set_none(result);
      return vhfld_report(120, reportErrors, locationTop);
    case 6: case 7: case 8: case 9:
      // This grammar has two more operand rules than the count statements, so its frame is 6 to 9
      // and the trailing error is 7.
      return vhsa_frame_rule(7, rule, valueTop, locationTop, reportErrors, result);
    default:
      vhinterr("vhsainc", 1);
  }
}

int vhsaasr(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // The count is written straight into the task, without a look at an earlier value, so a second
  // accepted statement replaces the first. The same holds for the two actions below, which differ
  // in field and message.
  return countStatement(&task->skipRecordCount, 274, rule, valueTop, locationTop, reportErrors,
                        result, "vhsaasr");
}

int vhsaasa(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  return countStatement(&task->stopAfterCount, 271, rule, valueTop, locationTop, reportErrors,
                        result, "vhsaasa");
}

int vhsaign(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  return countStatement(&task->ignoreRecordCount, 252, rule, valueTop, locationTop, reportErrors,
                        result, "vhsaign");
}

int vhsaapb(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // A task whose padByteGiven this action has not set to 1 has received no pad byte from the
  // statement.
  return vhsa_pad_statement(rule, valueTop, locationTop, reportErrors, result, &task->padByte,
                            &task->padByteGiven, "vhsaapb");
}
