// The task parse entry and the statement entries of /AGGREGATE and the report statements; see
// vhtaskparse.h.
//
// The task level is the tiny task grammar whose action vhsakw runs each statement's own grammar;
// this module starts it and completes the options afterwards. The grammars of /AGGREGATE and of
// the report statements are not built yet: their entries make every check that precedes the
// parse and then refuse the statement with message 269, so none is ever accepted unparsed.
#include "engine/language/vhtaskparse.h"

#include <cstdint>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhinvoc.h"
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
#include "engine/language/vhsarep.h"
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
void** partSlot(ReportParts* report, ReportPart part, int* duplicate) {
  switch (part) {
    case ReportPart::Columns: *duplicate = 636; return &report->columns;
    case ReportPart::PageFooter: *duplicate = 637; return &report->pageFooter;
    case ReportPart::PageHeader: *duplicate = 638; return &report->pageHeader;
    case ReportPart::Report: *duplicate = 640; return &report->definition;
    case ReportPart::SectionFooter: *duplicate = 641; return &report->currentSection->footer;
    case ReportPart::SectionHeader: *duplicate = 642; return &report->currentSection->header;
    case ReportPart::Title: *duplicate = 643; return &report->title;
    case ReportPart::Trailer: *duplicate = 644; return &report->trailer;
    case ReportPart::Section: break;
  }
  return nullptr;
}

int rejectReport(int number, int report, const SourceLocation* location) {
  if (report != 0) vhperr(number, 32, location, 0);
  return kStatementRejected;
}

// The checks every report statement makes before its grammar runs.
int reportStatement(TaskDefinition* task, ReportPart part, const SourceLocation* location,
                    int report, void* reader = nullptr, void* sources = nullptr,
                    const ParserValue* keywordValue = nullptr) {
  if (vhreport_takes_report(task) == 0) return rejectReport(645, report, location);
  ReportParts* parts = vhreport_of_current_output(task, isSectionBand(part) ? 0 : 1);
  if (isSectionBand(part) && (parts == nullptr || parts->currentSection == nullptr)) {
    return rejectReport(646, report, location);
  }
  int duplicate = 0;
  void** slot = partSlot(parts, part, &duplicate);
  if (slot != nullptr && *slot != nullptr) return rejectReport(duplicate, report, location);
  if (part == ReportPart::Columns) {
    parts->columnsLocation = {location->startLine, location->startColumn};
  }
  if (part == ReportPart::Report) {
    const StatementKeyword keyword{task, 339, keywordValue, location, report, reader, sources};
    return vhsakw_run_grammar(keyword, vhgrammar_report_init, vhsarep);
  }
  // The statement's grammar and its line collector are not built yet.
  return vhsakw_not_built(location);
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

int vhparse_aggregate(TaskDefinition*, GrammarDescriptor*, void*, void*, const ParserValue*,
                      const SourceLocation* location, int) {
  // The /AGGREGATE grammar is not built yet.
  return vhsakw_not_built(location);
}

int vhparse_columns(TaskDefinition* task, GrammarDescriptor*, void*, void*, const ParserValue*,
                    const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Columns, location, report);
}
int vhparse_page_footer(TaskDefinition* task, GrammarDescriptor*, void*, void*,
                        const ParserValue*, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::PageFooter, location, report);
}
int vhparse_page_header(TaskDefinition* task, GrammarDescriptor*, void*, void*,
                        const ParserValue*, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::PageHeader, location, report);
}
int vhparse_report(TaskDefinition* task, GrammarDescriptor*, void* reader, void* sources,
                   const ParserValue* keyword, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Report, location, report, reader, sources, keyword);
}
int vhparse_section(TaskDefinition* task, GrammarDescriptor*, void*, void*, const ParserValue*,
                    const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Section, location, report);
}
int vhparse_section_header(TaskDefinition* task, GrammarDescriptor*, void*, void*,
                           const ParserValue*, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::SectionHeader, location, report);
}
int vhparse_section_footer(TaskDefinition* task, GrammarDescriptor*, void*, void*,
                           const ParserValue*, const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::SectionFooter, location, report);
}
int vhparse_title(TaskDefinition* task, GrammarDescriptor*, void*, void*, const ParserValue*,
                  const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Title, location, report);
}
int vhparse_trailer(TaskDefinition* task, GrammarDescriptor*, void*, void*, const ParserValue*,
                    const SourceLocation* location, int report) {
  return reportStatement(task, ReportPart::Trailer, location, report);
}

void vh_set_unix_sort_compatible() { unixSortCompatible = 1; }

int vh_unix_sort_compatible() { return unixSortCompatible; }
