// The task parse entry and the statement entries of /AGGREGATE and the report statements; see
// vhtaskparse.h.
//
// The task level is the tiny task grammar whose action vhsakw runs each statement's own grammar;
// this module starts it and completes the options afterwards. The report statements' entries make
// the checks that precede their parse (a report target, a section for the section lines, no part
// given twice) and run the statement's grammar; a report line statement is parsed into a line
// target whose lines then go to their place in the report.
#include "engine/language/vhtaskparse.h"

#include <cstdint>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhtaskopt.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsakw.h"
#include "engine/language/vhsaclm.h"
#include "engine/language/vhsahdr.h"
#include "engine/language/vhsarep.h"
#include "engine/language/vhsasct.h"
#include "engine/language/vhscan.h"
#include "engine/tasks/vhncph0.h"
#include "engine/reports/vhreport.h"

namespace {

std::int32_t unixSortCompatible = 0;

// The report parts a statement supplies.
enum class ReportPart { Columns, PageFooter, PageHeader, Report, Section, SectionHeader,
                        SectionFooter, Title, Trailer };

bool isSectionBand(ReportPart part) {
  return part == ReportPart::SectionHeader || part == ReportPart::SectionFooter;
}

// The slot of a part that may be supplied once, and the message of a second one; null for
// /SECTION, which may come any number of times.
void* partSlot(ReportDefinition* report, ReportPart part, int* duplicate) {
  switch (part) {
    case ReportPart::Columns: *duplicate = 636; return report->columns;
    case ReportPart::PageFooter: *duplicate = 637; return report->pageFooterLines;
    case ReportPart::PageHeader: *duplicate = 638; return report->pageHeaderLines;
    case ReportPart::Report: *duplicate = 640; return report->reportSettings;
    case ReportPart::SectionFooter: *duplicate = 641; return report->sectionsTail->footerLines;
    case ReportPart::SectionHeader: *duplicate = 642; return report->sectionsTail->headerLines;
    case ReportPart::Title: *duplicate = 643; return report->titleLines;
    case ReportPart::Trailer: *duplicate = 644; return report->trailerLines;
    case ReportPart::Section: break;
  }
  return nullptr;
}

int rejectReport(int number, int report, const SourceLocation* location) {
  if (report != 0) vhperr(number, 32, location, 0);
  return kStatementRejected;
}

// The option a line statement may not carry: PAGETOP of /TITLE and /PAGEHEADER, NOSKIP of
// /TRAILER and /SECTIONFOOTER (0: none).
int32_t refusedOption(ReportPart part) {
  switch (part) {
    case ReportPart::Title: case ReportPart::PageHeader: return 1;
    case ReportPart::Trailer: case ReportPart::SectionFooter: return 2;
    default: return 0;
  }
}

// A report line statement: parsed into a line target, whose lines then go to the report.
int reportLines(const StatementKeyword& keyword, ReportDefinition* report, ReportPart part) {
  TaskDefinition* task = keyword.task;
  const bool header = part == ReportPart::Title || part == ReportPart::PageHeader ||
                      part == ReportPart::SectionHeader;
  auto* target = static_cast<ReportLineTarget*>(vhgtmef(sizeof(ReportLineTarget)));
  *target = ReportLineTarget{};
  target->targetKind = part == ReportPart::Title || part == ReportPart::Trailer ? 1 : 2;
  task->reportLineTarget = target;
  int answer = header ? vhsakw_run_grammar(keyword, vhgrammar_headings_init, vhsahdr)
                      : vhsakw_run_grammar(keyword, vhgrammar_footings_init, vhsaftr);
  task->reportLineTarget = nullptr;
  switch (part) {
    case ReportPart::Title: report->titleLines = target->lines; break;
    case ReportPart::Trailer: report->trailerLines = target->lines; break;
    case ReportPart::PageHeader: report->pageHeaderLines = target->lines; break;
    case ReportPart::PageFooter:
      report->pageFooterLines = target->lines;
      report->pageFooterNoSkip = target->optionFlag;
      break;
    case ReportPart::SectionHeader:
      report->sectionsTail->headerLines = target->lines;
      report->sectionsTail->headerAtPageTop = target->optionFlag;
      break;
    case ReportPart::SectionFooter: report->sectionsTail->footerLines = target->lines; break;
    default: break;
  }
  if (refusedOption(part) != 0 && target->optionFlag == refusedOption(part)) {
    if (keyword.report != 0) {
      const TextPosition& at = target->optionLocation;
      auto* line = const_cast<TaskTextLine*>(at.line);
      SourceLocation location{line, at.column, line, at.column};
      vhperr(132, 32, &location, 0);
    }
    answer = kStatementRejected;
  }
  vhfrmef(reinterpret_cast<void**>(&target));
  return answer;
}

// The checks every report statement makes before its grammar runs, then its grammar.
int reportStatement(TaskDefinition* task, ReportPart part, const SourceLocation* location,
                    int report, void* reader, void* sources, const ParserValue* keywordValue,
                    int token) {
  if (vhreport_takes_report(task) == 0) return rejectReport(645, report, location);
  ReportDefinition* parts = vhreport_of_current_output(task, isSectionBand(part) ? 0 : 1);
  if (isSectionBand(part) && (parts == nullptr || parts->sectionsTail == nullptr)) {
    return rejectReport(646, report, location);
  }
  int duplicate = 0;
  if (partSlot(parts, part, &duplicate) != nullptr) return rejectReport(duplicate, report, location);
  const StatementKeyword keyword{task, token, keywordValue, location, report, reader, sources};
  switch (part) {
    case ReportPart::Report: return vhsakw_run_grammar(keyword, vhgrammar_report_init, vhsarep);
    case ReportPart::Section: return vhsakw_run_grammar(keyword, vhgrammar_section_init, vhsasct);
    case ReportPart::Columns:
      parts->columnsLocation = {location->startLine, location->startColumn};
      return vhsakw_run_grammar(keyword, vhgrammar_columns_init, vhsaclm);
    default: return reportLines(keyword, parts, part);
  }
}

}  // namespace

void ParseAndCompleteOptionAssignments(TaskDefinition* task, TaskTextReader* reader,
                                       TaskTextSource** sources, GrammarDescriptor* taskGrammar,
                                       ParserLexer lexer, ParserAction action, int wordToken) {
  // Nothing done before the parse counts as the task's outcome.
  SavedReturnRecords* saved = vhrc_save();
  task->statisticsWanted = vhmsgctl_statistics_wanted();
  vhrc_restore(saved);
  // A command that changed the text (message 61) makes the text be parsed again from its first
  // line, as the command left it, into a fresh task definition.
  for (bool parsed = false; !parsed;) {
    vhscan_init();
    // The list ends kept by the statements belong to one parse.
    vhctx()->statementListEnds = StatementListEnds{};
    ErrorFrame frame{};
    parsed = true;
    vherrframe_guard(
        frame, vhncph0_reparse_handler, nullptr,
        [&] { vhparse(task, reader, *sources, taskGrammar, lexer, action, wordToken); },
        [&] {
          // What the text said before it changed is not the task's outcome: both return records
          // go back to what they held before the first parse.
          vhrc_restore(saved);
          const int32_t statisticsWanted = task->statisticsWanted;
          vhipstrc(task);
          task->statisticsWanted = statisticsWanted;
          vhsymb_init();
          reader->current = reader->first;
          reader->column = reader->first != nullptr ? reader->first->startColumn : 1;
          parsed = false;
        });
  }
  vhrc_free_saved(saved);
  vhctx()->statementListEnds = StatementListEnds{};
  vhtask_complete_options(task);
}

void ParseAndCompleteOptionAssignments(TaskDefinition* task, TaskTextReader* reader,
                                       TaskTextSource** sources) {
  GrammarDescriptor taskGrammar{};
  vhgrammar_task_init(&taskGrammar);
  ParseAndCompleteOptionAssignments(task, reader, sources, &taskGrammar, vhscan_next_token,
                                    vhsakw, kRetryWord);
}

int vhparse_columns(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                    const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Columns, location, report, reader, sources, keyword, 273);
}
int vhparse_page_footer(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                        const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::PageFooter, location, report, reader, sources, keyword, 333);
}
int vhparse_page_header(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                        const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::PageHeader, location, report, reader, sources, keyword, 334);
}
int vhparse_report(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                   const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Report, location, report, reader, sources, keyword, 339);
}
int vhparse_section(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                    const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Section, location, report, reader, sources, keyword, 345);
}
int vhparse_section_header(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                           const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::SectionHeader, location, report, reader, sources, keyword, 346);
}
int vhparse_section_footer(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                           const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::SectionFooter, location, report, reader, sources, keyword, 344);
}
int vhparse_title(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                  const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Title, location, report, reader, sources, keyword, 355);
}
int vhparse_trailer(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                    const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Trailer, location, report, reader, sources, keyword, 356);
}

void vh_set_unix_sort_compatible() { unixSortCompatible = 1; }

int vh_unix_sort_compatible() { return unixSortCompatible; }
