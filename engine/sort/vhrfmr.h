// The reformatting output record procedures: records built by a reformat plan (or copied when
// the target only has a derived-value chain) written into fixed (vhrfmrf), variable (vhrfmrv) and
// stream (vhrfmrs) targets, with the batch contract of vhoutfmt.h.
#pragma once

#include <cstdint>

#include "engine/sort/vhoutfmt.h"

int vhrfmrf(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhrfmrv(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
int vhrfmrs(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses);
