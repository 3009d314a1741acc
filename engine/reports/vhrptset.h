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

struct ProcessingContext;
struct ReportDefinition;
class TReport;

// A new report for the definition (checked before the run: every item's field resolved). Delimited
// fields and the task's value fields are evaluated per record on the side's processing
// information (side must be given when the report prints any). When widestLine is given it
// receives the length of the longest line the report can print.
TReport* vhrptset_build(ReportDefinition* definition, ProcessingContext* side = nullptr,
                        int32_t* widestLine = nullptr);
