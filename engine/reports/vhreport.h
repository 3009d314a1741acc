// The report of a target: the parts the report statements supply, one report per target that
// takes a report (a file target).
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct TaskDefinition;

// One /SECTION of a report with its bands.
struct ReportSection {
  void* definition;
  void* header;
  int32_t headerState;
  void* footer;
  ReportSection* next;
  int32_t headerLineCount;  // filled by the page check before a run
  int32_t footerLineCount;
};

// The parts of one report (null: not supplied yet).
struct ReportParts {
  void* definition;      // /REPORT
  void* title;
  void* trailer;
  void* pageHeader;
  void* pageFooter;
  int32_t pageFooterState;
  void* columns;
  TextPosition columnsLocation;
  ReportSection* sections;
  ReportSection* currentSection;  // the last /SECTION
  // Line counts filled by the page check before a run (vh_check_report_page).
  int32_t titleLineCount;
  int32_t trailerLineCount;
  int32_t pageHeaderLineCount;
  int32_t pageFooterLineCount;
  int32_t columnLineCount;     // the most lines of a column value that has more than one
  int32_t columnHeadingCount;  // 1 once the columns are counted
};

// 1 when the task's current (last) target takes a report: a file target.
int vhreport_takes_report(const TaskDefinition* task);

// The report of the task's current (last) target. Null when that target takes no report (none, or
// not a file); when it has no report yet one is made if make is 1, else null.
ReportParts* vhreport_of_current_output(TaskDefinition* task, int make);
