// The /SECTION statement; see vhsasct.h. Rule numbers are those of grammars/section.y. The rules
// of a field written in place have the shapes of rules of the field sub-grammar (fields.y) and
// run as those under vhfld60 (kSectionSubGrammarRule); the statement's own rules are below.
#include "engine/language/vhsasct.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"
#include "engine/reports/vhreport.h"

namespace {

constexpr int kSectionLastRule = 81;
constexpr int kSectionMsgName = 120;  // PNMIV
constexpr int kMsgDash = 229;         // PEXDH
constexpr int kSectionMsgDataType = 232;   // PEXDT
constexpr int kSectionMsgInteger = 235;    // PEXIN
constexpr int kSectionMsgLineCount = 627;  // LINECOUNTIV

// Phrase value of a section field: first the NameReference or the field, second 1 in place.
constexpr int32_t kSectionPhraseField = 30;

// The rule of fields.y each rule of section.y runs as (0: the statement's own). Rules 18-81.
constexpr int kSectionSubGrammarRule[kSectionLastRule + 1] = {
    // 0-18: the statement's own
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11, 12, 15,          // 19-21 inline_field_spec
    57, 58,              // 22-23 inline_positional_type
    63, 64, 65, 66,      // 24-27 inline_character_type
    67, 68, 69, 0,       // 28-31 inline_numeric_type (31: own)
    29, 49,              // 32-33 inline_delimited_field
    33,                  // 34 inline_delimited_character
    36,                  // 35 delimited_position
    44,                  // 36 delimited_end
    47, 0,               // 37-38 end_dash ('-' as a colon; the error is own)
    78, 79, 80, 81, 82, 83, 84, 85, 97, 86, 87,  // 39-49 aggregate_type keywords
    89, 90, 91, 92, 93,  // 50-54 INTEGER and UINTEGER forms
    97,                  // 55 en_keyword
    102, 17, 37,         // 56-58 field_length, start_position, field_number
    38, 39, 40,          // 59-61 byte_offset_option
    41, 42,              // 62-63 noblank_option
    45, 46,              // 64-65 end_field_number
    47, 48,              // 66-67 colon
    34, 35,              // 68-69 default_character_type
    94, 95, 96,          // 70-72 byte_order_option, big_endian
    110, 111, 112, 113, 114, 115, 116,  // 73-79 collating_sequence
    117, 118,                           // 80-81 collating_sequence_option
};

ReportDefinition* reportOf(TaskDefinition* task) {
  ReportDefinition* report = vhreport_of_current_output(task, 0);
  if (report == nullptr) vhinterr("vhsasct", 2);
  return report;
}

}  // namespace

int vhsasct(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kSectionLastRule) vhinterr("vhsasct", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (kSectionSubGrammarRule[rule] != 0) {
    return vhfld60(kSectionSubGrammarRule[rule], top, at, reportErrors, result, reader, "vhsasct");
  }
  switch (rule) {
    case 6: {  // section_definition: section_field break_option
      const ParserValue* field = top - 1;
      vhsa_set_none(result);
      if (field->kind != kSectionPhraseField || field->first.pointer == nullptr)
        return kAnswerContinue;
      auto* section = static_cast<SectionDefinition*>(vhgtmps(sizeof(SectionDefinition)));
      section->field = field->first.pointer;
      section->fieldIsInlineField = field->second.integer;
      section->fieldLocation = vhsa_position(at - 1);
      if (top->kind == kPhraseCode) {
        section->breakAction = top->first.integer;
        section->breakLines = top->second.integer;
      }
      ReportDefinition* report = reportOf(task);
      if (report->sectionsTail == nullptr) report->sections = section;
      else report->sectionsTail->nextSection = section;
      report->sectionsTail = section;
      return kAnswerContinue;
    }
    case 7:  // section_field: WORD (a qualified name keeps its chain)
      vhsa_set_code(result, kSectionPhraseField, 0);
      result->first.pointer = vhsymref_from_operand(top);
      result->second.integer = 0;
      return kAnswerContinue;
    case 8:  // section_field: inline_field
      *result = *top;
      return kAnswerContinue;
    case 9: return vhsa_error_rule(kSectionMsgName, reportErrors, at, result);
    case 10:  // break_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 11:  // ONBREAK break_spec
      *result = *top;
      return kAnswerContinue;
    case 12:  // break_spec: break_lines lines_option
      vhsa_set_none(result);
      if ((top - 1)->kind != kPhraseCount) return kAnswerContinue;
      vhsa_set_code(result, kPhraseCode, 2);
      result->second.integer = static_cast<int32_t>(vhsa_count(top - 1));
      return kAnswerContinue;
    case 13:  // break_spec: NEWPAGE
      vhsa_set_code(result, kPhraseCode, 1);
      result->second.integer = 0;
      return kAnswerContinue;
    case 14:  // break_lines: NUMBER, an integer of at least 1
      if (top->kind != kValueInteger || top->first.integer < 0) {
        return vhsa_fault(kSectionMsgInteger, reportErrors, at, result);
      }
      if (top->first.integer == 0)
        return vhsa_fault(kSectionMsgLineCount, reportErrors, at, result);
      vhsa_set_count(result, top->first.integer);
      return kAnswerContinue;
    case 15: return vhsa_error_rule(kSectionMsgInteger, reportErrors, at, result);
    case 16: case 17:  // lines_option
      vhsa_set_none(result);
      return kAnswerContinue;
    case 18: {  // inline_field: inline_field_spec -- an unnamed layout field of the task
      vhsa_set_code(result, kSectionPhraseField, 0);
      result->first.pointer = nullptr;
      result->second.integer = 1;
      if (top->kind != kFieldValuePart) return kAnswerContinue;
      FieldDefinition* field =
          vhsafld_append_layout_field(task, static_cast<PositionPart*>(top->first.pointer));
      field->nameLocation = vhsa_position(at);
      result->first.pointer = field;
      return kAnswerContinue;
    }
    case 31:  // inline_numeric_type: error
      return vhsa_error_rule(kSectionMsgDataType, reportErrors, at, result);
    default:  // 38 end_dash: error
      return vhsa_error_rule(kMsgDash, reportErrors, at, result);
  }
}
