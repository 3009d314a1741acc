// The /REPORT statement; see vhsarep.h. Rule numbers are those of grammars/report.y. Each
// "/REPORT" makes new settings (every field not given) for the last target's report; a setting
// given twice in one statement is refused with message 87, and what was read before an error is
// kept.
#include "engine/language/vhsarep.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhsaval.h"
#include "engine/reports/vhreport.h"

namespace {

constexpr int kReportLastRule = 20;
constexpr int kReportMsgDuplicate = 87;          // PDPAR
constexpr int kReportMsgExpectingInteger = 235;  // PEXIN
constexpr int kMsgReportOption = 626;    // EXREPORTQUAL
constexpr int kMsgLineCount = 627;       // LINECOUNTIV
// The value kind that marks a LINES keyword read after a page length.
constexpr std::int32_t kLinesRead = 31;
constexpr int32_t kReportNotGiven = -1;

ReportSettings* reportSettingsOf(TaskDefinition* task) {
  ReportDefinition* report = vhreport_of_current_output(task, 0);
  if (report == nullptr || report->reportSettings == nullptr) vhinterr("vhsarep", 2);
  return report->reportSettings;
}

}  // namespace

int vhsarep(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kReportLastRule) vhinterr("vhsarep", 1);
  switch (rule) {
    case 1:  // report_statement: report_start report_option_list statement_end
      return vhsa_end_statement(top, at);
    case 2: {  // report_start: empty
      ReportSettings* settings = nullptr;
      vh_new_report_settings(&settings);
      ReportDefinition* report = vhreport_of_current_output(task, 1);
      if (report == nullptr) vhinterr("vhsarep", 3);
      report->reportSettings = settings;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 3: case 4:  // the option list
    case 7: case 9: {  // NOCOLUMNHEADINGS, NODETAIL (again: no further effect)
      if (rule == 7) reportSettingsOf(task)->columnHeadings = 2;
      if (rule == 9) reportSettingsOf(task)->detail = 2;
      vhsa_set_none(result);
      return kAnswerContinue;
    }
    case 5: {  // report_option: NUMBER lines_keyword
      vhsa_set_none(result);
      if (top->kind != kLinesRead) return kAnswerContinue;  // the missing LINES is reported
      ReportSettings* settings = reportSettingsOf(task);
      if (settings->pageLength != kReportNotGiven)
        return vhsa_fail(kReportMsgDuplicate, reportErrors, at - 1);
      int32_t lines = 0;
      if (!vhsa_integer_of(top - 1, &lines)) return kAnswerContinue;
      if (lines <= 0) return vhsa_fail(kMsgLineCount, reportErrors, at - 1);
      settings->pageLength = lines;
      return kAnswerContinue;
    }
    case 6: {  // report_option: PAGESTART report_number
      vhsa_set_none(result);
      ReportSettings* settings = reportSettingsOf(task);
      if (settings->pageStart != kReportNotGiven)
        return vhsa_fail(kReportMsgDuplicate, reportErrors, at - 1);
      int32_t first = 0;
      if (vhsa_integer_of(top, &first)) settings->pageStart = first;
      return kAnswerContinue;
    }
    case 8:  // report_option: COLUMNSPACING spacing_pair (the pair set the spacings)
      vhsa_set_none(result);
      return kAnswerContinue;
    case 10:  // report_option: error
    case 12:  // lines_keyword: error
      return vhsa_error_rule(kMsgReportOption, reportErrors, at, result);
    case 11:  // lines_keyword: LINES
      vhsa_set_none(result);
      result->kind = kLinesRead;
      return kAnswerContinue;
    case 13:  // report_number: NUMBER
    case 19: case 20:  // statement_end
      *result = *top;
      return kAnswerContinue;
    case 14:  // report_number: error
      return vhsa_error_rule(kReportMsgExpectingInteger, reportErrors, at, result);
    case 15: {  // spacing_pair: report_number second_spacing_option
      ReportSettings* settings = reportSettingsOf(task);
      const ParserValue* first = top - 1;
      vhsa_set_none(result);
      if (settings->columnSpacing[0] != kReportNotGiven)
        return vhsa_fail(kReportMsgDuplicate, reportErrors, at - 1);
      if (settings->columnSpacing[1] != kReportNotGiven)
        return vhsa_fail(kReportMsgDuplicate, reportErrors, at);
      int32_t spacing = 0;
      if (vhsa_integer_of(first, &spacing)) settings->columnSpacing[0] = spacing;
      if (vhsa_integer_of(top, &spacing)) settings->columnSpacing[1] = spacing;
      return kAnswerContinue;
    }
    case 16: {  // spacing_pair: ',' report_number
      ReportSettings* settings = reportSettingsOf(task);
      vhsa_set_none(result);
      if (settings->columnSpacing[0] != kReportNotGiven ||
          settings->columnSpacing[1] != kReportNotGiven) {
        return vhsa_fail(kReportMsgDuplicate, reportErrors, at - 1);
      }
      int32_t spacing = 0;
      if (vhsa_integer_of(top, &spacing)) settings->columnSpacing[1] = spacing;
      return kAnswerContinue;
    }
    case 17:  // second_spacing_option: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    default:  // 18 second_spacing_option: ',' report_number
      *result = *top;
      return kAnswerContinue;
  }
}
