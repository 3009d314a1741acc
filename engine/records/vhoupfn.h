// The choice of each output's record procedure and the direct writers, which copy records
// unchanged into fixed, variable and stream outputs: padded or cut to the output's limits,
// framed, re-separated when the output's field separator differs (each record from its own
// input's, where the inputs' delimiters differ), aligned, counted and warned about per record
// whose length changed.
#pragma once

#include <cstdint>

#include "engine/records/vhoutfmt.h"

// Mode 4: records fetched one at a time by the caller. The procedure then is the single-record
// writer vhrfmr1 (vhrfmr.h), to be called as a SingleRecordProcedure.
constexpr int32_t kOutputChoiceCallerFetch = 4;

// The output record procedure for the target: by the target's code, whether it reformats (a
// reformat plan or derived chain, or for variable targets a leading part) and whether the input
// is fixed. An unknown target code is the internal error VHOUPFN 1.
OutputRecordProcedure vhoupfn(RecLevelProcInfo* input, RecLevelProcInfo* output, int32_t mode);

// Installs a target's reformat: the plan (null for a target that takes the records as they are)
// is hung on the target's organisation descriptor (vh_hang_reformat_plan), and the target's
// record procedure is the one vhoupfn then chooses.
OutputRecordProcedure vh_install_reformat_output(RecLevelProcInfo* input,
                                                 RecLevelProcInfo* output,
                                                 OutputReformatPlan* plan, int32_t mode);
// Hangs the plan on a fixed, stream or variable target's organisation descriptor; another
// target code is the internal error VHOUPFN 1.
void vh_hang_reformat_plan(RecLevelProcInfo* output, OutputReformatPlan* plan);
// The reformat plan hung on an output of code 8, 16 or 32, or none.
OutputReformatPlan* vh_reformat_plan_of(const RecLevelProcInfo* output);

// Fixed input to fixed output; fixed input to variable output; any input to stream output.
int vhftofr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhftovr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhctosr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);

// The variable-input twins of vhftofr and vhftovr: each record's length is read from its own
// 2-byte length.
int vhmixed_to_fixed_writer(RecLevelProcInfo* source, RecLevelProcInfo* target,
                            RecordInstance* record, ValueEvaluationState* state, char** records,
                            const int32_t* sourceIndexes, int64_t bytesFree, int32_t* count,
                            char** cursor, RecordAddressTable* addresses);
int vhmixed_to_variable_writer(RecLevelProcInfo* source, RecLevelProcInfo* target,
                               RecordInstance* record, ValueEvaluationState* state,
                               char** records, const int32_t* sourceIndexes, int64_t bytesFree,
                               int32_t* count, char** cursor, RecordAddressTable* addresses);

// The roads of the whole-record copy of fixed outputs (records of the target's length): moves of
// up to 16 bytes, or of 32 bytes where the processor has them. The writers take the widest road
// the processor has, chosen once a process.
enum class RecordCopyRoad { Plain, Avx2 };

// True when the processor has the road.
bool vh_record_copy_road_available(RecordCopyRoad road);

// Copies count records of n bytes each, found offset bytes after each address, one after the
// other from out, by the road (which the processor must have); answers the end of the copies.
char* vh_copy_whole_records(RecordCopyRoad road, char* out, char* const* records, int32_t count,
                            int32_t offset, int32_t n);

// Where a stream record's terminator stands (shared with the reformatting stream writer).
struct StreamEnding {
  int32_t dataLength;   // bytes of data without a removed pair
  int32_t keepsOwn;     // 1: the data ends with a terminator character it keeps
};
// Looks at the last character of data (kind 4): a carriage-return line-feed pair is removed, a
// single terminator character is kept as the record's own.
StreamEnding vh_stream_ending(const StreamOutputFormat* format, const char* data, int32_t length);
