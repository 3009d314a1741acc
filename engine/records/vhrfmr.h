// The reformatting output record procedures: records built by a reformat plan (or copied when
// the target only has a derived-value chain) written into fixed (vhrfmrf), variable (vhrfmrv) and
// stream (vhrfmrs) targets, with the batch contract of vhoutfmt.h.
#pragma once

#include <cstdint>

#include "engine/records/vhoutfmt.h"

int vhrfmrf(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhrfmrv(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhrfmrs(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);

// Writes a stream target's header line at *cursor when it has one not yet written, as vhrfmrs
// does in front of the target's first record, and moves *cursor past it. Answers 0 when the line
// did not fit into bytesFree bytes (nothing written), else 1.
int vhrfmrs_write_header(RecLevelProcInfo* source, RecLevelProcInfo* target,
                         RecordInstance* record, ValueEvaluationState* state, int64_t bytesFree,
                         char** cursor);

// The single-record writer of records fetched by the caller: the record of the source index
// (-1: none, answers 2) written into the caller's buffer of *length bytes, reformatted or
// re-separated, cut to the maximum or padded to the minimum; *length receives the delivered
// length. A buffer smaller than the record gets the record's first bytes, warning 348, and the
// record counts as truncated. Answers 0 after a record was delivered.
using SingleRecordProcedure = int (*)(RecLevelProcInfo* source, RecLevelProcInfo* target,
                                      RecordInstance* record, ValueEvaluationState* state,
                                      char** stored, int32_t sourceIndex, char* destination,
                                      int32_t* length);
int vhrfmr1(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** stored, int32_t sourceIndex, char* destination,
            int32_t* length);

// 1 when the records of source reach the target the caller fetches from only laid out: by its
// reformat, or re-separated with a field separator of its own.
int vhrfmr1_lays_out(const RecLevelProcInfo* source, const RecLevelProcInfo* target);

// One record built by a plan outside a batch (a report's detail line, a fetched record): the
// record (data, length) is bound to record, the plan's entry (the group's number; a number beyond
// the entries takes the first) prepared for it and built into out, its delimited items separated
// by the target's separator where it differs from the record's (separator). Answers the bytes
// built; when the record needs more than room bytes nothing is built and the answer is minus the
// bytes it needs.
int64_t vhrfmr_build_record(OutputReformatPlan* plan, int32_t entryIndex, RecordInstance* record,
                            ValueEvaluationState* state, void* evaluationList,
                            int32_t evaluationMode, const char* data, int32_t length, char* out,
                            int64_t room, const FieldSeparatorDescription* separator = nullptr,
                            const FieldSeparatorDescription* targetSeparator = nullptr);
