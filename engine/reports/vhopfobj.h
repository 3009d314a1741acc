// The report set-up of an output: the data its report characteristics are made from (the report's
// head, its sections and the target's groups), and the column side of its formatter: the sets of
// columns a report line is cut into and the extraction of the current set's values from a record.
// The extraction is not built yet: it ends the run with message 1402 until the report formatter
// exists.
#pragma once

#include <cstdint>
#include <vector>

struct OutputReformatPlan;
struct RecordInstance;
struct ReportCharacteristicsInput;
struct ReportDefinition;
struct ReportLineContext;
struct ReportSectionInput;

// The report's head: its title, its trailer (a trailer whose first item throws pages starts on
// a page of its own, that item's first throw taken from it and the others kept at its start),
// page, column and section data; *sections holds the sections the input points at.
void vhopfobj_report_data(const ReportDefinition* definition, const ReportLineContext* context,
                          ReportCharacteristicsInput* input,
                          std::vector<ReportSectionInput>* sections);

// One entry per section of the report, outermost first: its header and footer lines, what
// follows its footer (a page throw or n skipped lines), its break field and whether its header
// is repeated on new pages.
void vhopfobj_sections_data(const ReportDefinition* definition, const ReportLineContext* context,
                            std::vector<ReportSectionInput>* sections);

// One group of a report target: its number in the target's reformat plan and whether it has a
// reformat list of its own.
struct ReportGroupData {
  int32_t group;
  int32_t ownFormat;
};

// The groups of the target's reformat plan, in plan order; none without a plan.
std::vector<ReportGroupData> vhopfobj_groups_data(const OutputReformatPlan* plan);

// One range of a column: the first and last values it covers and how many entries it spans.
struct ReportColumnRange {
  int32_t first;
  int32_t last;
  int32_t entryCount;
  ReportColumnRange* next;
};

// One column of a set: whether its value must be taken from the record again, and its ranges.
struct ReportColumnEntry {
  int32_t recompute;
  ReportColumnRange* ranges;
};

// The columns of one set.
struct ReportColumnSet {
  int32_t entryCount;
  ReportColumnEntry* entries;
};

// The formatter of a report output, as far as its columns go.
struct ReportColumnFormatter {
  int32_t currentSet;  // index into sets
  int32_t setCount;
  ReportColumnSet* sets;
};

// Extracts the values of the formatter's current columns from the record.
void vhopfobj_extract_current_column(ReportColumnFormatter* formatter, RecordInstance* record);
