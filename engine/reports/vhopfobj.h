// The column side of a report output's formatter: the sets of columns a report line is cut into
// and the extraction of the current set's values from a record. The extraction is not built yet:
// it ends the run with message 1402 until the report formatter exists.
#pragma once

#include <cstdint>

struct RecordInstance;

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
