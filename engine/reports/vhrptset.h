// The report set-up's building blocks: the steps of a report's printed lines made from the items
// of a target's checked ReportDefinition. A run of printed items is one printed line, a step per
// item; every aggregate an item names gets its own accumulator in the aggregate list of the
// entity whose lines print it (report, page or section). The characteristics of the report
// (ReportCharacteristics.h) decide which runs, blank lines, page throws and skips make a format.
//
// The columns of /COLUMNS make the detail line and the column headings: a column is as wide as
// the widest of its field, its heading lines and its WIDTH; numbers stand right-aligned, other
// values left-aligned; without any spacing given the columns stand one blank apart, else a column
// is preceded by the previous column's spacing after it (COLUMNSPACING's second number, the
// report's default, else 1) and its own spacing before it (the first number, else 0; the first
// column takes the report's first number). Heading lines align at the bottom; a column without a
// heading where others have one is headed by its field's name.
//
// Fields a report reads where the record holds them (positional fields) are read in place; a
// delimited field or a value field of the task is evaluated for each line it is printed for,
// serves as a section's break and as the field an aggregate adds, and is truncated as it comes.
#pragma once

#include <cstdint>

#include "engine/reports/vhrptlin.h"

struct FieldDefinition;
struct LayoutItem;
struct NumericEditMask;
struct OutputReformatPlan;
struct ProcessingContext;
struct ReportDefinition;
class TAggregateList;
class TAllFormat;
class TLineFormat;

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

// What the set-up keeps while it builds one report (the items' context).
struct ReportLineContext {
  ProcessingContext* side;
  NumericEditMask* pageNumberMask;
  char today[11];  // MM/DD/YYYY
};

// The context of a definition's lines: its page-number mask and today's date.
void vhrptset_context(ReportLineContext* context, const ReportDefinition* definition,
                      ProcessingContext* side);

// The printed line of the run of items from first up to (not including) end, whose aggregates
// go into *aggregates (made on first need); *width receives the most bytes the line can take.
TLineFormat* vhrptset_line_format(const LayoutItem* first, const LayoutItem* end,
                                  const ReportLineContext* context, TAggregateList** aggregates,
                                  int32_t* width);

// The columns' detail line and heading lines (either null when the report has no columns, the
// headings null when no column has one); *widest is raised to the longest line they print.
void vhrptset_columns(const ReportDefinition* definition, ProcessingContext* side,
                      TAllFormat** detail, TAllFormat** headings, int32_t* widest);

// The step that reads a section's break field (checked): kind 0 with the field's offset and
// length when the field lies in place, else a value step evaluated per line.
ReportLineStep vhrptset_break_step(FieldDefinition* field, ProcessingContext* side);

// The control item of a layout item, or null for a printed item.
struct LineItem;
const LineItem* vhrptset_control(const LayoutItem* item);
