// The /COLUMNS statement; see vhsaclm.h. Rule numbers are those of grammars/columns.y: rules
// 29-136 are the field sub-grammar, run by vhfld60 under their numbers in fields.y (11-118). The
// empty option list appends the column; its options and its source then fill the report's last
// column.
#include "engine/language/vhsaclm.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"
#include "engine/reports/vhreport.h"

namespace {

constexpr int kColumnsFirstFieldRule = 29;
constexpr int kColumnsLastRule = 136;
constexpr int kFieldRuleOffset = kColumnsFirstFieldRule - kFieldRuleFirstSpec;

constexpr int kMsgDuplicate = 87;        // PDPAR
constexpr int kColumnsMsgName = 120;     // PNMIV
constexpr int kColumnsMsgInteger = 235;  // PEXIN
constexpr int kMsgWidth = 628;           // COLUMNWIDTHIV
constexpr int kMsgHeading = 629;         // EXCOLUMNHEAD
constexpr int kMsgQualifier = 630;       // EXCOLUMNQUAL
constexpr int32_t kColumnsNotGiven = -1;

// Phrase value of a column's source: first the NameReference or field, second 1 in place.
constexpr int32_t kPhraseSource = 30;

ReportColumn* lastColumn(TaskDefinition* task) {
  ReportDefinition* report = vhreport_of_current_output(task, 0);
  if (report == nullptr || report->columnsTail == nullptr) vhinterr("vhsaclm", 2);
  return report->columnsTail;
}

}  // namespace

int vhsaclm(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kColumnsLastRule) vhinterr("vhsaclm", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kColumnsFirstFieldRule) {
    return vhfld60(rule - kFieldRuleOffset, top, at, reportErrors, result, reader, "vhsaclm");
  }
  switch (rule) {
    case 6: case 7:  // column_list
      vhsa_set_none(result);
      return kAnswerContinue;
    case 8: {  // column: column_source column_option_list
      const ParserValue* source = top - 1;
      vhsa_set_none(result);
      if (source->kind != kPhraseSource || source->first.pointer == nullptr) return kAnswerContinue;
      ReportColumn* column = lastColumn(task);
      column->columnReference = source->first.pointer;
      column->columnIsInlineField = source->second.integer;
      column->columnLocation = vhsa_position(at - 1);
      return kAnswerContinue;
    }
    case 9:  // column_source: WORD (a qualified name keeps its chain)
      vhsa_set_code(result, kPhraseSource, 0);
      result->first.pointer = vhsymref_from_operand(top);
      result->second.integer = 0;
      return kAnswerContinue;
    case 10:  // column_source: inline_column_field
      *result = *top;
      return kAnswerContinue;
    case 11: return vhsa_error_rule(kColumnsMsgName, reportErrors, at, result);
    case 12:  // inline_column_field: field_spec -- an unnamed layout field of the task
      vhsafld_inline_field_result(task, top, at, kPhraseSource, result);
      return kAnswerContinue;
    case 13: {  // column_option_list: empty -- a new column with the defaults
      auto* column = static_cast<ReportColumn*>(vhgtmps(sizeof(ReportColumn)));
      column->columnSpacing1 = kColumnsNotGiven;
      column->columnSpacing2 = kColumnsNotGiven;
      column->columnWidth = kColumnsNotGiven;
      ReportDefinition* report = vhreport_of_current_output(task, 0);
      if (report == nullptr) vhinterr("vhsaclm", 3);
      if (report->columnsTail == nullptr) report->columns = column;
      else report->columnsTail->nextColumn = column;
      report->columnsTail = column;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 14:  // column_option_list column_option
      vhsa_set_none(result);
      return kAnswerContinue;
    case 15: {  // COLUMNSPACING spacing_first spacing_second_option
      vhsa_set_none(result);
      ReportColumn* column = lastColumn(task);
      if (column->columnSpacing1 != kColumnsNotGiven)
        return vhsa_fault(kMsgDuplicate, reportErrors, at - 2, result);
      int32_t spacing = 0;
      if (vhsa_integer_of(top - 1, &spacing)) column->columnSpacing1 = spacing;
      if (vhsa_integer_of(top, &spacing)) column->columnSpacing2 = spacing;
      return kAnswerContinue;
    }
    case 16: {  // heading_text: the ring of texts, opened here
      vhsa_set_none(result);
      auto* last = vhsa_has_pointer(top) ? static_cast<HeadingText*>(top->first.pointer) : nullptr;
      if (last == nullptr) return kAnswerContinue;
      HeadingText* first = last->next;
      last->next = nullptr;
      ReportColumn* column = lastColumn(task);
      if (column->columnHeading != nullptr) {
        return vhsa_fault(kMsgDuplicate, reportErrors, at, result);
      }
      column->columnHeading = first;
      return kAnswerContinue;
    }
    case 17: {  // WIDTH column_width
      vhsa_set_none(result);
      ReportColumn* column = lastColumn(task);
      if (column->columnWidth != kColumnsNotGiven)
        return vhsa_fault(kMsgDuplicate, reportErrors, at - 1, result);
      if (top->kind == kPhraseCount) column->columnWidth = static_cast<int32_t>(vhsa_count(top));
      return kAnswerContinue;
    }
    case 18: return vhsa_error_rule(kMsgQualifier, reportErrors, at, result);
    case 19:  // spacing_first: NUMBER (0 allowed; not an integer: ignored)
    case 22:  // spacing_second_option: NUMBER
      *result = *top;
      return kAnswerContinue;
    case 20: return vhsa_error_rule(kColumnsMsgInteger, reportErrors, at, result);
    case 21:
      vhsa_set_none(result);
      return kAnswerContinue;
    case 23: case 24: {  // heading_text: STRING, heading_text '+' heading_part
      const ParserValue* text = top;
      auto* last = rule == 24 && vhsa_has_pointer(top - 2)
                       ? static_cast<HeadingText*>((top - 2)->first.pointer) : nullptr;
      if (rule == 24 && text->kind != kValueString) {
        vhsa_set_pointer(result, last);
        return kAnswerContinue;
      }
      HeadingText* node = nullptr;
      vh_new_heading_text(&node);
      node->length = vhsa_length(text);
      node->text = vhsa_text(text);
      if (last == nullptr) {
        node->next = node;
      } else {
        node->next = last->next;
        last->next = node;
      }
      vhsa_set_pointer(result, node);
      return kAnswerContinue;
    }
    case 25: *result = *top; return kAnswerContinue;  // heading_part: STRING
    case 26: return vhsa_error_rule(kMsgHeading, reportErrors, at, result);
    case 27:  // column_width: NUMBER, an integer of at least 1
      if (top->kind == kValueInteger && top->first.integer >= 1) {
        vhsa_set_count(result, top->first.integer);
        return kAnswerContinue;
      }
      return vhsa_fault(
          top->kind == kValueInteger && top->first.integer == 0 ? kMsgWidth : kColumnsMsgInteger,
          reportErrors, at, result);
    default:  // 28 column_width: error
      return vhsa_error_rule(kColumnsMsgInteger, reportErrors, at, result);
  }
}
