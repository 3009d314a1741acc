// The /AGGREGATE statement; see vhsaagg.h. Rule numbers are those of grammars/aggregate.y. The
// rules of a field written in place have the shapes of rules of the field sub-grammar (fields.y)
// and run as those under vhfld60 (kSubGrammarRule); the statement's own rules are below. The
// aggregate is appended to the task's list as soon as its name is read (aggregate_start), so the
// rules that follow work on the list's tail; its name is set and entered last.
#include "engine/language/vhsaagg.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhrnfld.h"
#include "engine/language/vhedt.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kLastRule = 101;
constexpr int kMsgClosingParenthesis = 100;  // PEXCP
constexpr int kMsgName = 120;                // PNMIV
constexpr int kMsgDataType = 232;            // PEXDT
constexpr int kMsgInteger = 235;             // PEXIN
constexpr int kMsgQualifiedName = 472;       // IVQNM
constexpr int kMsgFunction = 634;            // EXAGGREGATE

constexpr int kAggregateKeyCharacter = 2;
constexpr int32_t kFunctionTotal = 2;
constexpr int32_t kResultTypeAndLength = 1;
constexpr int32_t kResultEditMask = 3;
constexpr int32_t kStateInvalid = 2;

// Phrase values: an operand (first the NameReference or field, second 1 when in place), a
// parsed edit mask, the form of a type and length.
constexpr int32_t kPhraseOperand = 30;
constexpr int32_t kPhraseMask = 31;
constexpr int32_t kPhraseForm = 32;

// The rule of fields.y each rule of aggregate.y runs as (0: the statement's own).
constexpr int kSubGrammarRule[kLastRule + 1] = {
    // 0-23: the statement's own
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11, 15,              // 24-25 inline_field_spec
    57, 58,              // 26-27 inline_positional_type
    63, 65, 66,          // 28-30 inline_character_type
    67, 68, 69, 0, 0,    // 31-35 inline_numeric_type (34, 35: own)
    29, 49,              // 36-37 inline_delimited_field
    33, 36,              // 38-39 inline_delimited_character, delimited_position
    43, 44,              // 40-41 delimited_end_option
    78, 79, 80, 81, 82, 83, 84, 85, 97, 86, 87,  // 42-52 aggregate_type keywords
    89, 90, 91, 92, 93,  // 53-57 INTEGER and UINTEGER forms
    97, 102,             // 58-59 en_keyword, field_length
    0, 0, 0, 0, 0, 0,    // 60-65 result_format_option
    102, 0,              // 66-67 result_length
    0, 0, 0, 0, 0, 0, 0, 0, 0,  // 68-76 result_type, the forms, edit-mask parentheses
    17, 37,              // 77-78 start_position, field_number
    38, 39, 40,          // 79-81 byte_offset_option
    41, 42,              // 82-83 noblank_option
    45, 46,              // 84-85 end_field_number
    47, 48,              // 86-87 colon
    34, 35,              // 88-89 default_character_type
    94, 95, 96,          // 90-92 byte_order_option, big_endian
    110, 111, 112, 113, 114, 115, 116,  // 93-99 collating_sequence
    117, 118,            // 100-101 collating_sequence_option
};

FieldDefinition* current(TaskDefinition* task) {
  if (task->aggregatesTail == nullptr) vhinterr("vhsaagg", 2);
  return task->aggregatesTail;
}

// A result of a data-type key and a written length (a phrase of kFieldValueNumber): checked as a
// field's type and length; in error, the aggregate is marked invalid.
int typedResult(TaskDefinition* task, int key, const ParserValue& length,
                const SourceLocation* phrase, int* reportErrors) {
  FieldDefinition* aggregate = current(task);
  if (key < 0 || length.kind != kFieldValueNumber) {
    aggregate->definitionState = kStateInvalid;
    return kAnswerContinue;
  }
  ParserValue part{};
  const int answer = vhfld_typed_part(key, length.first.integer, true, kFieldValuePart, phrase,
                                      reportErrors, &part);
  if (part.kind != kFieldValuePart) {
    aggregate->definitionState = kStateInvalid;
    return answer;
  }
  const auto* position = static_cast<const PositionPart*>(part.first.pointer);
  aggregate->aggregate.resultFormatKind = kResultTypeAndLength;
  aggregate->aggregate.dataType = position->positional.dataType;
  aggregate->aggregate.formatSettings = position->positional.formatSettings;
  aggregate->aggregate.resultLength = position->positional.length;
  return answer;
}

int keyOf(const ParserValue& value) {
  return value.kind == kFieldValueKey ? value.first.integer : -1;
}

}  // namespace

int vhsaagg(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kLastRule) vhinterr("vhsaagg", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (kSubGrammarRule[rule] != 0) {
    return vhfld60(kSubGrammarRule[rule], top, at, reportErrors, result, reader, "vhsaagg");
  }
  switch (rule) {
    case 6: {  // aggregate_name aggregate_start aggregate_function_spec result_format_option
      const ParserValue* name = top - 3;
      vhsa_set_none(result);
      if (name->kind != kValueWord) return kAnswerContinue;
      FieldDefinition* aggregate = current(task);
      aggregate->name.length = vhsa_length(name);
      aggregate->name.data = const_cast<char*>(vhsa_text(name));
      aggregate->nameLocation = vhsa_position(at - 3);
      int32_t level = 1;
      SymbolEntry* entry = vhrnfld(vhsa_text(name), at - 3, vhsa_length(name), &level, 0);
      entry->data = aggregate;
      return kAnswerContinue;
    }
    case 7:  // aggregate_name: WORD, not a qualified name
      if (top->kind != kValueWord) return vhsa_fault(kMsgQualifiedName, reportErrors, at, result);
      *result = *top;
      return kAnswerContinue;
    case 8: return vhsa_error_rule(kMsgName, reportErrors, at, result);
    case 9: {  // aggregate_start: the aggregate, appended at once
      auto* aggregate = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
      aggregate->kind = 0;
      if (task->aggregatesTail == nullptr) task->aggregates = aggregate;
      else task->aggregatesTail->aggregate.nextAggregate = aggregate;
      task->aggregatesTail = aggregate;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 10: {  // aggregate_function_spec: value_function aggregate_operand
      const ParserValue* operand = top;
      vhsa_set_none(result);
      if (operand->kind != kPhraseOperand || operand->first.pointer == nullptr) {
        return kAnswerContinue;
      }
      FieldDefinition* aggregate = current(task);
      const int32_t function = (top - 1)->kind == kPhraseCode ? (top - 1)->first.integer : 0;
      aggregate->aggregate.aggregateFunction = function != 0 ? function : kFunctionTotal;
      aggregate->aggregate.operand = operand->first.pointer;
      aggregate->aggregate.operandIsInlineField = operand->second.integer;
      aggregate->aggregate.operandLocation = vhsa_position(at);
      return kAnswerContinue;
    }
    case 11:  // aggregate_function_spec: count_function
      current(task)->aggregate.aggregateFunction = top->first.integer;
      vhsa_set_none(result);
      return kAnswerContinue;
    case 12: return vhsa_answer_code(result, kPhraseCode, 2);  // TOTAL
    case 13: return vhsa_answer_code(result, kPhraseCode, 3);  // RUNTOTAL
    case 14: return vhsa_answer_code(result, kPhraseCode, 4);  // MAXIMUM
    case 15: return vhsa_answer_code(result, kPhraseCode, 5);  // MINIMUM
    case 16: return vhsa_answer_code(result, kPhraseCode, 6);  // AVERAGE
    case 17: return vhsa_error_rule(kMsgFunction, reportErrors, at, result);
    case 18: return vhsa_answer_code(result, kPhraseCode, 10);  // COUNT
    case 19: return vhsa_answer_code(result, kPhraseCode, 11);  // RUNCOUNT
    case 20:  // aggregate_operand: WORD (a qualified name keeps its chain)
      vhsa_set_code(result, kPhraseOperand, 0);
      result->first.pointer = vhsymref_from_operand(top);
      result->second.integer = 0;
      return kAnswerContinue;
    case 21:  // aggregate_operand: inline_field
      *result = *top;
      return kAnswerContinue;
    case 22: return vhsa_error_rule(kMsgName, reportErrors, at, result);
    case 23:  // inline_field: inline_field_spec -- an unnamed layout field of the task
      vhsafld_inline_field_result(task, top, at, kPhraseOperand, result);
      return kAnswerContinue;
    case 34: case 35:  // inline_numeric_type: field_length error, error
      return vhsa_error_rule(kMsgDataType, reportErrors, at, result);
    case 60:  // result_format_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 61:  // aggregate_type type_first_form result_length
      vhsa_set_none(result);
      return typedResult(task, keyOf(top[-2]), top[0], at - 2, reportErrors);
    case 62:  // field_length length_first_form result_type
      vhsa_set_none(result);
      return typedResult(task, keyOf(top[0]), top[-2], at, reportErrors);
    case 63:  // CHARACTER character_first_form result_length
      vhsa_set_none(result);
      return typedResult(task, kAggregateKeyCharacter, top[0], at - 2, reportErrors);
    case 64:  // field_length CHARACTER character_last_form
      vhsa_set_none(result);
      return typedResult(task, kAggregateKeyCharacter, top[-2], at - 1, reportErrors);
    case 65: {  // edit_mask_open edit_mask_close
      vhsa_set_none(result);
      FieldDefinition* aggregate = current(task);
      auto* mask = (top - 1)->kind == kPhraseMask
                       ? static_cast<MaskHolder*>((top - 1)->first.pointer)
                       : nullptr;
      if (mask == nullptr || mask->maskClass == 0) {
        aggregate->definitionState = kStateInvalid;
        return kAnswerContinue;
      }
      aggregate->aggregate.resultFormatKind = kResultEditMask;
      aggregate->aggregate.formatSettings = mask;
      return kAnswerContinue;
    }
    case 67: return vhsa_error_rule(kMsgInteger, reportErrors, at, result);
    case 68: *result = *top; return kAnswerContinue;  // result_type: aggregate_type
    case 69: return vhsa_error_rule(kMsgDataType, reportErrors, at, result);
    case 70: {  // edit_mask_open: '(' -- the mask is read from the text right here
      MaskHolder* mask = nullptr;
      vh_new_mask_holder(&mask);
      vhedt_parse(mask, static_cast<TaskTextReader*>(reader));
      vhsa_set_code(result, kPhraseMask, 0);
      result->first.pointer = mask;
      return kAnswerContinue;
    }
    case 71: case 72: case 73: case 74:  // the forms of a type and length
      return vhsa_answer_code(result, kPhraseForm, rule - 70);
    case 75:  // edit_mask_close: ')'
      vhsa_set_none(result);
      return kAnswerContinue;
    default:  // 76 edit_mask_close: error
      return vhsa_error_rule(kMsgClosingParenthesis, reportErrors, at, result);
  }
}
