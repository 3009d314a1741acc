// The report road of an output: the record procedure of a target written as a report, and the end
// of its report when the target closes. Each batch of records the run hands the target becomes a
// record address table; the report template turns its records into pages, whose lines are
// written into the target's output buffer as the target's records: on a stream target the line's
// bytes and the target's terminator (a blank line is a terminator alone); on a fixed or variable
// target the lines are first staged as records behind a 2-byte length (vhrptort), which the
// target's own record procedure writes as it writes any records of its organisation. Lines that do not fit the buffer
// wait in the report holder and are written first on the next call, before another record is
// taken.
#pragma once

#include <cstdint>

struct OutputFileControl;
struct RecLevelProcInfo;
struct RecordAddressTable;
struct RecordInstance;
struct ValueEvaluationState;
struct ReportDefinition;

// Sets the target's report up: its report template in a new holder of the level information (its
// delimited and value fields evaluated on the side's processing information). A
// fixed or variable target without a record length of its own (lengthGiven 0) takes the report's
// widest line as its longest record; its lines are padded to its shortest record as its
// organisation pads, and lines longer than its longest are cut with the organisation's warning.
// A stream target with a list of terminators stops with message 1402.
// The target's reformat (its own /REFORMAT and its groups', planLongest its longest record) is
// taken from its format: it makes the detail lines of a report without columns.
void vhrptout_install(RecLevelProcInfo* target, ReportDefinition* definition,
                      struct ProcessingContext* side, int32_t lengthGiven, int32_t planLongest);

// The reformat that makes a report target's detail lines, or none (a target without a report
// too).
const struct OutputReformatPlan* vhrptout_plan(const RecLevelProcInfo* target);

// The record procedure of a report target (an OutputRecordProcedure): takes records of the batch
// until the buffer cannot take the lines of a finished page; *count becomes the records taken
// (0 while the lines of earlier pages still wait). sourceIndexes, when given, are the records'
// group numbers (a report whose groups have reformats of their own).
int vhrptout_write(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
                   ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
                   int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);

// At the end of a complete run: writes what the target's report still holds (the waiting lines,
// then the last pages of the finished report) into the output, flushing its buffer as it fills.
// Nothing for a target without a report.
void vhrptout_finish(OutputFileControl* output);

// Deletes what a holder still holds besides its template (pages not written after a failed run).
void vhrptout_release(struct ReportHolder* holder);
