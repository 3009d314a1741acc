// The report set-up: a target's checked ReportDefinition turned into the report object that
// formats its records (TReport). Each line list becomes a format: a run of printed items one
// printed line (a step per item), NEWLINE items blank lines (the first of them ending the line
// printed before it), NEWPAGE items page throws, and a section's ONBREAK its footer's last unit (a
// page throw, or skipped lines). Every aggregate an item names gets its own accumulator in the
// aggregate list of the entity whose lines print it (report, page or section).
//
// The columns of /COLUMNS make the detail line and the column headings: a column is as wide as
// the widest of its field, its heading lines and its WIDTH; numbers stand right-aligned, other
// values left-aligned; without any spacing given the columns stand one blank apart, else a column
// is preceded by the previous column's spacing after it (COLUMNSPACING's second number, the
// report's default, else 1) and its own spacing before it (the first number, else 0; the first
// column takes the report's first number). Heading lines align at the bottom; a column without a
// heading where others have one is headed by its field's name.
#pragma once

#include <cstdint>

struct OutputReformatPlan;
struct ProcessingContext;
struct ReportDefinition;
class TReport;

// What the target gives the report besides its definition.
struct ReportSetUpInputs {
  ProcessingContext* side;       // the run's record side: delimited and value fields are
                                 // evaluated on its processing information
  OutputReformatPlan* plan;      // the target's reformat (its own list and its groups'), or none
  void* evaluationList;          // the target's evaluation list and mode for the plan
  int32_t evaluationMode;
  int32_t planLongest;           // the longest record the plan builds
  int32_t* widestLine;           // receives the longest line the report can print, or none
};

// A new report for the definition (checked before the run: every item's field resolved). Without
// columns, a target with a reformat prints each detail record as its reformat builds it (its
// group's list, else the target's); without either a detail line is the record itself.
TReport* vhrptset_build(ReportDefinition* definition, const ReportSetUpInputs* inputs = nullptr);
