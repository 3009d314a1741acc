// The merge's memory: how spare memory is shared among read-ahead, merge input and output
// buffers, what the loads still held in memory occupy, whether the process is under memory
// pressure, and where the outputs keep the widths their extra buffers need.
#pragma once

#include <cstdint>

struct RecordStorageArea;
struct SortMemoryPlan;
struct RunOutputDescription;
struct RecordWidthInfo;

// Bytes a chain of loads (linked by next) holds: each load's record bytes plus 8 bytes per
// record.
int64_t vh_record_set_bytes(const RecordStorageArea* chain);

// The pressure rule: d = allocated memory - load memory; *ratio = (d - resident) / d (at least 0;
// 0 when d or the resident memory is not positive). With a ratio above 0.1, reserved memory above
// the allocated memory and a run of at least two minutes, performance warning 2502 and 1;
// else 0.
int vh_memory_pressure_check(SortMemoryPlan* plan, double* ratio, double reserved);

// Fills the plan's allocated memory (the invocation's) and resident memory (the process's
// resident set now) for the pressure check.
void vh_note_merge_memory(SortMemoryPlan* plan);

// Gives the spare memory (budget - base) to one read-ahead buffer, output growth, further
// read-ahead buffers (at most 15 more, fewer than strings), merge buffer growth (first to
// carry + max(B, 64 KiB), then to carry + max(MBUF, B)) and the output buffers (at most
// min(strings + 1, 16) x OBUF over the streams). Sizes in bytes; perStream is the read-ahead
// factor, outLength and mergeLength record lengths, carryLength and outCarryLength the longest
// records the buffers carry.
void vh_distribute_merge_memory(double budget, double base, int32_t strings, double reserve,
                                int32_t strings2, int64_t mergeBuffer, int64_t outBuffer,
                                int32_t streams, double outMemory, int32_t lengthField,
                                int32_t outLength, int32_t mergeLength, int32_t carryLength,
                                int32_t outCarryLength, int32_t perStream, int32_t* readAhead,
                                int64_t* mergeBufferSize, int64_t* outputBufferSize);

// The record-width info of the outputs: the file outputs' or the caller output's own block;
// internal error "VHGETRWI" for any other output kind.
RecordWidthInfo* vh_get_record_width_info(RunOutputDescription* outputs);
