// The print formatting of a report output's columns: the values of a run of column entries are
// formatted from the record under evaluation. Not built yet: it ends the run with message 1402
// until the report formatter's print formatting exists.
#pragma once

#include <cstdint>

struct RecordInstance;
struct ReportColumnEntry;
struct ValueEvaluationState;

// Formats count column entries from the first one over the record; plainZoned is 1 when the
// invocation has no alternate-zoned settings. Answers 2 on a failure the caller must not meet.
int vhmkprnt(ReportColumnEntry* entries, int32_t count, RecordInstance* record,
             ValueEvaluationState* state, int32_t plainZoned);
