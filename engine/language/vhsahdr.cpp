// The report line statements; see vhsahdr.h. Rule numbers are those of grammars/headings.y and
// grammars/footings.y, which differ only in their option keyword (PAGETOP, NOSKIP): rules
// 26-133 are the field sub-grammar, run by vhfld60 under their numbers in fields.y (11-118).
#include "engine/language/vhsahdr.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"
#include "engine/reports/vhreport.h"

namespace {

// Builds the item list of one report line, a heading or a footing, and stores it in the line
// target that the task currently points to. Each item rule turns its phrase into a LayoutItem, the
// list rules chain the items into a ring, and the report_line rule opens that ring and saves it
// with the line's option. Both entry points run the same action; the footer flag changes the trace
// id, the coding of the option and how strictly a repeat count is checked. A part that was refused
// yields a null item pointer, so later rules have to test before using one.
constexpr int kHeadingFirstFieldRule = 26;
constexpr int kHeadingLastRule = 133;
// The difference between the two numberings: 26 - 11 = 15, so rule 26 runs as 11 and rule 133 as
// 118.
constexpr int kHeadingFieldRuleOffset = kHeadingFirstFieldRule - kFieldRuleFirstSpec;

constexpr int kHeadingMsgName = 120;       // PNMIV
constexpr int kHeadingMsgInteger = 235;    // PEXIN
constexpr int kMsgFieldQualifier = 631;    // EXREPORTFIELDQUA
constexpr int kMsgNewPage = 632;           // NEWPAGEIV
constexpr int kMsgRepeat = 633;            // REPEATIV

constexpr int32_t kLineNewPage = 1;
constexpr int32_t kLineNewLine = 2;
constexpr int32_t kDerivationTruncate = 1;
constexpr int32_t kDerivationPageNumber = 3;
constexpr int32_t kDerivationToday = 4;
constexpr int32_t kHeadingConstantString = 1;
constexpr int32_t kConstantToday = 7;
constexpr int32_t kValuePageNumber = 4;

// Phrase values: a field's reference (first: pointer; second: 2 a name, 1 a field in place).
constexpr int32_t kPhraseField = 30;

// An unnamed value field (entered in no list) whose value is value, derived as told.
LayoutItem* valueFieldItem(ValueSpec* value, int32_t derivation, void* argument,
                           const SourceLocation* at) {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->nameLocation = vhsa_position(at);
  field->value.value = value;
  field->value.derivationKind = derivation;
  // What the argument means depends on the derivation: the number 2 cast to a pointer for
  // truncation, a mask for the page number and today's date, null for a plain string.
  field->value.derivationArgument = argument;
  // The 1 marks the pointer as a field in place; 2 would have it taken for a name reference.
  return vhsa_new_item(vhsa_field_value(field, 1, at));
}

// Makes an item that stands for line or page breaks instead of a value. The action says which of
// the two, and the LineItem's address goes into the item's first word.
LayoutItem* lineItem(int32_t action, int32_t count, const SourceLocation* at) {
  LineItem* line = nullptr;
  vh_new_line_item(&line);
  line->lineAction = action;
  line->lineCount = count;
  line->lineLocation = vhsa_position(at);
  LayoutItem* item = nullptr;
  vh_new_layout_item(&item);
  item->itemWords[0] = reinterpret_cast<uintptr_t>(line);
  return item;
}

// The repeat count of an item: 1 when none was written, else the number as the lexer gave it.
int32_t repeatOf(const ParserValue* count) {
  // A refused count has kind kPhraseSkipped and would come out as 1 here, so callers test for that
  // kind first.
  return count->kind == kPhraseCount ? static_cast<int32_t>(vhsa_count(count)) : 1;
}

int headingAction(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
                  ParserValue* result, void* reader, bool footer) {
  const char* traceId = footer ? "vhsaftr" : "vhsahdr";
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kHeadingLastRule) vhinterr(traceId, 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  // Field rules go to the sub-grammar before the line target is looked up, so they do not depend
  // on one being set.
  if (rule >= kHeadingFirstFieldRule) {
    return vhfld60(rule - kHeadingFieldRuleOffset, top, at, reportErrors, result, reader, traceId);
  }
  ReportLineTarget* lines = task->reportLineTarget;
  // Every rule from 6 to 25 runs with a target in place; starting this grammar without one is
  // internal error 2.
  if (lines == nullptr) vhinterr(traceId, 2);
  switch (rule) {
    case 6: {  // report_line: line_item_list option
      LayoutItem* first = vhsa_open_ring(
          vhsa_has_pointer(top - 1) ? static_cast<LayoutItem*>((top - 1)->first.pointer) : nullptr);
      const bool given = vhsa_code_of(top, 0) == 1;
      // A footing without items leaves the target as it was, option included. A heading without
      // items still stores a null list and its option.
      if (!footer || first != nullptr) {
        lines->lines = first;
        // The two statements code the option in opposite ways: a footing stores 2 when its keyword
        // is written and 1 when not, a heading 1 when written and 2 when not.
        if (footer) lines->optionFlag = given ? 2 : 1;
        else lines->optionFlag = given ? 1 : 2;
        // Without the keyword the location is not touched, so it is meaningful only when the flag
        // says that the option was given.
        if (given) lines->optionLocation = vhsa_position(at);
      }
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 7: return vhsa_answer_code(result, 0);
    case 8: return vhsa_answer_code(result, 1);  // PAGETOP, NOSKIP
    case 9: return vhsa_list_rule<LayoutItem>(nullptr, top, result);
    // The list so far lies two places down, with one symbol between it and the new item.
    case 10: return vhsa_list_rule<LayoutItem>(top - 2, top, result);
    case 11: {  // line_item: item_field truncate_option
      const ParserValue* field = top - 1;
      // Both tests are needed: a name error leaves a phrase of another kind, while a faulty field
      // spec leaves kPhraseField with a null pointer.
      if (field->kind != kPhraseField || field->first.pointer == nullptr) {
        return vhsa_answer_pointer(result, nullptr);
      }
      ValueSpec* value = vhsa_field_value(field->first.pointer, field->second.integer, at - 1);
      // Without TRUNCATE the field's value is the item itself. With it, the value is wrapped in an
      // unnamed value field that carries the truncate derivation.
      if (vhsa_code_of(top, 0) != 1) return vhsa_answer_pointer(result, vhsa_new_item(value));
      return vhsa_answer_pointer(
          result, valueFieldItem(value, kDerivationTruncate, reinterpret_cast<void*>(uintptr_t{2}),
                                 at - 1));
    }
    case 12: {  // repeat_count STRING
      if ((top - 1)->kind == kPhraseSkipped) return vhsa_answer_pointer(result, nullptr);
      ConditionOperand* constant = vhsa_new_constant(kHeadingConstantString, at);
      // The text is stored once with its count: 3 "-" keeps the single character and repeatCount
      // 3. The first value word points at the token's own text, which has to outlive the constant.
      constant->repeatCount = repeatOf(top - 1);
      constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(top));
      constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(top));
      constant->valueWords[2] = static_cast<uintptr_t>(top->fourth);
      return vhsa_answer_pointer(result,
                                 valueFieldItem(vhsa_new_value(1, constant), 0, nullptr, at));
    }
    case 13:  // repeat_count NEWLINE
      if ((top - 1)->kind == kPhraseSkipped) return vhsa_answer_pointer(result, nullptr);
      return vhsa_answer_pointer(result, lineItem(kLineNewLine, repeatOf(top - 1), at));
    case 14:  // repeat_count NEWPAGE: titles and trailers only
      // The target is tested before the count, so NEWPAGE in a line that may not have it gives
      // message 632 even if the count was refused too.
      if (lines->targetKind != 1) return vhsa_fault(kMsgNewPage, reportErrors, at, result);
      if ((top - 1)->kind == kPhraseSkipped) return vhsa_answer_pointer(result, nullptr);
      return vhsa_answer_pointer(result, lineItem(kLineNewPage, repeatOf(top - 1), at));
    case 15: {  // PAGENUMBER
      ReportDefinition* report = vhreport_of_current_output(task, 0);
      return vhsa_answer_pointer(
          result, valueFieldItem(vhsa_new_value(kValuePageNumber, nullptr), kDerivationPageNumber,
                                 report != nullptr ? report->pageNumberMask : nullptr, at));
    }
    case 16: {  // TODAY
      ReportDefinition* report = vhreport_of_current_output(task, 0);
      return vhsa_answer_pointer(
          result,
          valueFieldItem(vhsa_new_value(1, vhsa_new_constant(kConstantToday, at)), kDerivationToday,
                         report != nullptr ? report->todayMask : nullptr, at));
    }
    case 17: {  // item_field: WORD (a qualified name keeps its chain)
      vhsa_set_code(result, kPhraseField, 0);
      result->first.pointer = vhsymref_from_operand(top);
      // Tells rule 11 that the first word is a name reference; fields written in place carry 1
      // there.
      result->second.integer = 2;
      return kAnswerContinue;
    }
    case 18:  // item_field: inline_item_field
      *result = *top;
      return kAnswerContinue;
    case 19: return vhsa_error_rule(kHeadingMsgName, reportErrors, at, result);
    case 20:  // inline_item_field: field_spec -- an unnamed layout field of the task
      vhsafld_inline_field_result(task, top, at, kPhraseField, result);
      return kAnswerContinue;
    case 21: return vhsa_answer_code(result, 0);
    case 22: return vhsa_answer_code(result, 1);  // TRUNCATE
    case 23: return vhsa_error_rule(kMsgFieldQualifier, reportErrors, at, result);
    case 24:  // repeat_count: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    default: {  // 25 repeat_count: NUMBER
      // Footings accept only whole numbers from 1 up: 0 gives message 633, while a negative or
      // non-integer number gives 235. Headings skip this check and keep even a 0.
      if (footer) {
        if (top->kind != kValueInteger) {
          vhsa_fault(kHeadingMsgInteger, reportErrors, at, result);
          // Set after the fault call, which also receives the result. The kind makes rules 12 to
          // 14 drop the item instead of taking the count as 1.
          result->kind = kPhraseSkipped;
          return kAnswerError;
        }
        if (top->first.integer < 1) {
          vhsa_fault(top->first.integer == 0 ? kMsgRepeat : kHeadingMsgInteger, reportErrors, at,
                     result);
          result->kind = kPhraseSkipped;
          return kAnswerError;
        }
      }
      double count = 0;
      if (top->kind == kValueInteger) count = top->first.integer;
      else if (!vhsa_number_as_double(top, &count)) count = 1;
      vhsa_set_count(result, count);
      return kAnswerContinue;
    }
  }
}

}  // namespace

int vhsahdr(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  return headingAction(target, rule, top, at, reportErrors, result, reader, false);
}

int vhsaftr(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  return headingAction(target, rule, top, at, reportErrors, result, reader, true);
}
