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

constexpr int kFirstFieldRule = 26;
constexpr int kLastRule = 133;
constexpr int kFieldRuleOffset = kFirstFieldRule - kFieldRuleFirstSpec;

constexpr int kMsgName = 120;              // PNMIV
constexpr int kMsgInteger = 235;           // PEXIN
constexpr int kMsgFieldQualifier = 631;    // EXREPORTFIELDQUA
constexpr int kMsgNewPage = 632;           // NEWPAGEIV
constexpr int kMsgRepeat = 633;            // REPEATIV

constexpr int32_t kLineNewPage = 1;
constexpr int32_t kLineNewLine = 2;
constexpr int32_t kDerivationTruncate = 1;
constexpr int32_t kDerivationPageNumber = 3;
constexpr int32_t kDerivationToday = 4;
constexpr int32_t kConstantString = 1;
constexpr int32_t kConstantToday = 7;
constexpr int32_t kValuePageNumber = 4;

// Phrase values: a field's reference (first: pointer; second: 2 a name, 1 a field in place).
constexpr int32_t kPhraseField = 30;

int setPointer(ParserValue* result, void* pointer) {
  vhsa_set_pointer(result, pointer);
  return kAnswerContinue;
}

int code(ParserValue* result, int32_t value) {
  vhsa_set_code(result, kPhraseCode, value);
  return kAnswerContinue;
}

int32_t codeOf(const ParserValue* value) {
  return value->kind == kPhraseCode ? value->first.integer : 0;
}

ValueSpec* newValue(int32_t kind, void* node) {
  ValueSpec* value = nullptr;
  vh_new_value_spec(&value);
  value->valueKind = kind;
  value->node = node;
  return value;
}

// A field value: the target is a NameReference (reference kind 2) or a field (kind 1).
ValueSpec* fieldValue(void* target, int32_t referenceKind, const SourceLocation* at) {
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = target;
  node->referenceKind = referenceKind;
  node->nameLocation = vhsa_position(at);
  return newValue(0, node);
}

LayoutItem* itemOf(ValueSpec* value) {
  LayoutItem* item = nullptr;
  vh_new_layout_item(&item);
  item->itemValue = value;
  return item;
}

// An unnamed value field (entered in no list) whose value is value, derived as told.
LayoutItem* valueFieldItem(ValueSpec* value, int32_t derivation, void* argument,
                           const SourceLocation* at) {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->nameLocation = vhsa_position(at);
  field->value.value = value;
  field->value.derivationKind = derivation;
  field->value.derivationArgument = argument;
  return itemOf(fieldValue(field, 1, at));
}

ConditionOperand* newConstant(int32_t kind, const SourceLocation* at) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = kind;
  constant->location = vhsa_position(at);
  return constant;
}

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

// Ring of items addressed by the last one.
int listRule(const ParserValue* list, const ParserValue* element, ParserValue* result) {
  auto* last = list != nullptr && vhsa_has_pointer(list)
                   ? static_cast<LayoutItem*>(list->first.pointer) : nullptr;
  if (vhsa_has_pointer(element)) {
    auto* item = static_cast<LayoutItem*>(element->first.pointer);
    if (last == nullptr) {
      item->next = item;
    } else {
      item->next = last->next;
      last->next = item;
    }
    last = item;
  }
  return setPointer(result, last);
}

LayoutItem* openRing(LayoutItem* last) {
  if (last == nullptr) return nullptr;
  LayoutItem* first = last->next;
  last->next = nullptr;
  return first;
}

// The repeat count of an item: 1 when none was written, else the number as the lexer gave it.
int32_t repeatOf(const ParserValue* count) {
  return count->kind == kPhraseCount ? static_cast<int32_t>(vhsa_count(count)) : 1;
}

int action(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
           ParserValue* result, void* reader, bool footer) {
  const char* traceId = footer ? "vhsaftr" : "vhsahdr";
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kLastRule) vhinterr(traceId, 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kFirstFieldRule) {
    return vhfld60(rule - kFieldRuleOffset, top, at, reportErrors, result, reader, traceId);
  }
  ReportLineTarget* lines = task->reportLineTarget;
  if (lines == nullptr) vhinterr(traceId, 2);
  switch (rule) {
    case 6: {  // report_line: line_item_list option
      LayoutItem* first = openRing(vhsa_has_pointer(top - 1)
                                       ? static_cast<LayoutItem*>((top - 1)->first.pointer)
                                       : nullptr);
      const bool given = codeOf(top) == 1;
      if (!footer || first != nullptr) {
        lines->lines = first;
        if (footer) lines->optionFlag = given ? 2 : 1;
        else lines->optionFlag = given ? 1 : 2;
        if (given) lines->optionLocation = vhsa_position(at);
      }
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 7: return code(result, 0);
    case 8: return code(result, 1);  // PAGETOP, NOSKIP
    case 9: return listRule(nullptr, top, result);
    case 10: return listRule(top - 2, top, result);
    case 11: {  // line_item: item_field truncate_option
      const ParserValue* field = top - 1;
      if (field->kind != kPhraseField || field->first.pointer == nullptr) {
        return setPointer(result, nullptr);
      }
      ValueSpec* value = fieldValue(field->first.pointer, field->second.integer, at - 1);
      if (codeOf(top) != 1) return setPointer(result, itemOf(value));
      return setPointer(result, valueFieldItem(value, kDerivationTruncate,
                                               reinterpret_cast<void*>(uintptr_t{2}), at - 1));
    }
    case 12: {  // repeat_count STRING
      if ((top - 1)->kind == kPhraseSkipped) return setPointer(result, nullptr);
      ConditionOperand* constant = newConstant(kConstantString, at);
      constant->repeatCount = repeatOf(top - 1);
      constant->valueWords[0] = reinterpret_cast<uintptr_t>(vhsa_text(top));
      constant->valueWords[1] = static_cast<uintptr_t>(vhsa_length(top));
      constant->valueWords[2] = static_cast<uintptr_t>(top->fourth);
      return setPointer(result, valueFieldItem(newValue(1, constant), 0, nullptr, at));
    }
    case 13:  // repeat_count NEWLINE
      if ((top - 1)->kind == kPhraseSkipped) return setPointer(result, nullptr);
      return setPointer(result, lineItem(kLineNewLine, repeatOf(top - 1), at));
    case 14:  // repeat_count NEWPAGE: titles and trailers only
      if (lines->targetKind != 1) return vhsa_fault(kMsgNewPage, reportErrors, at, result);
      if ((top - 1)->kind == kPhraseSkipped) return setPointer(result, nullptr);
      return setPointer(result, lineItem(kLineNewPage, repeatOf(top - 1), at));
    case 15: {  // PAGENUMBER
      ReportDefinition* report = vhreport_of_current_output(task, 0);
      return setPointer(result, valueFieldItem(newValue(kValuePageNumber, nullptr),
                                               kDerivationPageNumber,
                                               report != nullptr ? report->pageNumberMask : nullptr,
                                               at));
    }
    case 16: {  // TODAY
      ReportDefinition* report = vhreport_of_current_output(task, 0);
      return setPointer(result,
                        valueFieldItem(newValue(1, newConstant(kConstantToday, at)),
                                       kDerivationToday,
                                       report != nullptr ? report->todayMask : nullptr, at));
    }
    case 17: {  // item_field: WORD (a qualified name keeps its chain)
      vhsa_set_code(result, kPhraseField, 0);
      result->first.pointer = vhsymref_from_operand(top);
      result->second.integer = 2;
      return kAnswerContinue;
    }
    case 18:  // item_field: inline_item_field
      *result = *top;
      return kAnswerContinue;
    case 19: return vhsa_error_rule(kMsgName, reportErrors, at, result);
    case 20:  // inline_item_field: field_spec -- an unnamed layout field of the task
      vhsafld_inline_field_result(task, top, at, kPhraseField, result);
      return kAnswerContinue;
    case 21: return code(result, 0);
    case 22: return code(result, 1);  // TRUNCATE
    case 23: return vhsa_error_rule(kMsgFieldQualifier, reportErrors, at, result);
    case 24:  // repeat_count: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    default: {  // 25 repeat_count: NUMBER
      if (footer) {
        if (top->kind != kValueInteger) {
          vhsa_fault(kMsgInteger, reportErrors, at, result);
          result->kind = kPhraseSkipped;
          return kAnswerError;
        }
        if (top->first.integer < 1) {
          vhsa_fault(top->first.integer == 0 ? kMsgRepeat : kMsgInteger, reportErrors, at, result);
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
  return action(target, rule, top, at, reportErrors, result, reader, false);
}

int vhsaftr(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  return action(target, rule, top, at, reportErrors, result, reader, true);
}
