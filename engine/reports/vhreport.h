// The report of a target as the report statements build it: one ReportDefinition per file target
// that is written as a report (/REPORT, /SECTION, /COLUMNS and the report line statements), held
// by the target's OutputEntry as its reportDefinition. Every record comes from the invocation's
// permanent area and lives as long as the task definition.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct TaskDefinition;
struct LayoutItem;
struct MaskHolder;
struct HeadingText;
struct ReportSettings;

// One control break of "/SECTION".
struct SectionDefinition {
  void* field;                 // its NameReference, or the kind-2 FieldDefinition written in place
  int32_t fieldIsInlineField;  // 1: written in place
  TextPosition fieldLocation;
  int32_t breakAction;         // 0 none, 1 ONBREAK NEWPAGE, 2 ONBREAK n LINES
  int32_t breakLines;
  LayoutItem* headerLines;     // "/SECTIONHEADER"
  int32_t headerAtPageTop;     // 1 PAGETOP, 2 without, 0 no header
  LayoutItem* footerLines;     // "/SECTIONFOOTER"
  SectionDefinition* nextSection;
  int32_t headerLineCount;     // filled by the report checks before a run
  int32_t footerLineCount;
};

// One column of "/COLUMNS".
struct ReportColumn {
  void* columnReference;        // NameReference, kind-2 FieldDefinition, or null after an error
  int32_t columnIsInlineField;  // 1: written in place
  TextPosition columnLocation;
  int32_t columnSpacing1;       // -1 not given
  int32_t columnSpacing2;       // -1 not given
  int32_t columnWidth;          // -1 not given
  HeadingText* columnHeading;   // the heading texts in the order written, or null
  ReportColumn* nextColumn;
};

// The report of one target.
struct ReportDefinition {
  ReportSettings* reportSettings;  // null until "/REPORT" (the checks make the defaults)
  LayoutItem* titleLines;
  LayoutItem* trailerLines;
  LayoutItem* pageHeaderLines;
  LayoutItem* pageFooterLines;
  int32_t pageFooterNoSkip;        // 0 no page footer, 1 without NOSKIP, 2 with NOSKIP
  SectionDefinition* sections;
  SectionDefinition* sectionsTail;
  ReportColumn* columns;
  ReportColumn* columnsTail;
  TextPosition columnsLocation;
  MaskHolder* pageNumberMask;      // ZZZ9, made with the definition
  void* todayMask;                 // MM0/DD0/YEAR, made with the definition
  // Line counts filled by the report checks before a run.
  int32_t titleLineCount;
  int32_t trailerLineCount;
  int32_t pageHeaderLineCount;
  int32_t pageFooterLineCount;
  int32_t columnLineCount;
};

// What a report line statement builds while it is parsed (the TaskDefinition's
// reportLineTarget).
struct ReportLineTarget {
  int32_t targetKind;          // 1 /TITLE and /TRAILER, 2 page and section headers and footers
  LayoutItem* lines;           // the first item, null when none was made
  int32_t optionFlag;          // headers: 1 PAGETOP, 2 not; footers: 2 NOSKIP, 1 not, 0 no items
  TextPosition optionLocation;
};

// 1 when the task's current (last) target takes a report: a file target.
int vhreport_takes_report(const TaskDefinition* task);

// The report of the task's current (last) target. Null when that target takes no report (none, or
// not a file); when it has no report yet one is made (with its page-number mask) if make is 1,
// else null.
ReportDefinition* vhreport_of_current_output(TaskDefinition* task, int make);
