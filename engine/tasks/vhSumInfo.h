// Questions about a task's summary list that the option checks and the summary set-up ask. An
// entry of function 14 counts only when its field was given a precision; every other entry
// counts.
#pragma once

#include <cstdint>

struct SummaryFieldEntry;

// 1 when some entry's function is other than a total (the records are then described through a
// record descriptor).
int vhsuminfo_has_extended_functions(const SummaryFieldEntry* list);
// 1 when some entry's function is 12 or 13, which depend on the order of equal-keyed records. A
// null list is internal error "VHSUMINFO" 1.
int vhsuminfo_has_ordered_functions(const SummaryFieldEntry* list);
// 1 when some entry of an aggregation's field list counts. A null list is internal error
// "VHSUMINFO" 2.
int vhsuminfo_has_summary_fields(const SummaryFieldEntry* list);
// 1 when some entry is an average (6).
int vhsuminfo_has_average(const SummaryFieldEntry* list);
// 1 when averages are to travel in the phase-1 average extension: VARNHOLT_ISUM is unset or not
// 0, the task is a sort (application type 1) and the list has an average.
int vhsuminfo_integrated_average(int32_t applicationType, const SummaryFieldEntry* list);
