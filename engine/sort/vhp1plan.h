// Phase-1 plan decisions: whether a sort runs in memory or through sortwork and how its strings
// merge, whether phase 1 runs under the parallel control, the smallest data size for parallel
// processing, the size and number of the string buffers, and the merge's buffer descriptors.
// These routines compute; they allocate nothing.
//
// Notation: B is the I/O block size, A the buffer alignment; a length L rounded to A after k is
// ((L + A - k) / A) x A; a length with a carry block is that length plus the larger of B and
// 32768.
#pragma once

#include <cstdint>

// The record-processing settings the decisions read.
struct PlanSettings {
  int64_t granularity;  // e
  int64_t unit;         // g (also the unit u of the merge order)
  int64_t longest;      // l, the longest stored record
  int64_t keyCopy;      // h, the key copy length of a string's low and high keys
  int64_t blockSize;    // B
  int64_t alignment;    // A
};

// What vh_plan_sort_mode decides.
struct SortModeDecision {
  int32_t planKind;        // 1
  int32_t sortworkMode;    // 1 in memory, 2 through sortwork
  int32_t keyRangeSwitch;  // strings keep their low and high keys
  double mergeClass;       // 1 in memory, 2 several passes, 3 one pass (or the strings' share)
  int64_t keyCopyLength;   // the process plan's key copy length (h)
  int64_t stringCount;     // strings planned when step 6 recounted them, else 0
};

// Decides the sort mode from the data size D (KiB), the phase-1 capacity C (bytes, in/out), the
// string capacity S (bytes), the memory and the fits flag (the loads hold the data).
void vh_plan_sort_mode(int32_t callerRecords, int64_t* capacity, int64_t stringCapacity,
                       int64_t memory, int32_t granularitySwitch, int64_t dataKiB,
                       int32_t hasOutputs, const PlanSettings* settings, int32_t fits,
                       SortModeDecision* decision);

// The passes a merge of n strings in order k needs: the smallest m >= 1 with k^m >= n, or
// 1000000 when k is below 2.
int32_t vh_plan_passes(double strings, double order);

// The merge order K(G, p, q) of the memory for a merge buffer G.
double vh_plan_merge_order(int64_t memory, int64_t mergeBuffer, double p, double q,
                           int32_t hasOutputs, const PlanSettings* settings);

// 1 when phase 1 runs under the parallel control (read mode 10): worker threads, VARNHOLT_ULTRA
// not 0, a memory limit above 100 MiB - 1, at least 100 MiB of data, two CPU workers, a file
// input part, no pipeline role and the settings flag 0; with VARNHOLT_ULTRA=1234 whenever there is
// a file input part and the settings flag is 0.
int vh_plan_ultra(int64_t memoryLimit, int32_t hasFileInputPart, int32_t settingsFlag,
                  int64_t dataBytes);

// The same decision for a run that only the parallel control can serve, whatever its memory and
// data size: worker threads, VARNHOLT_ULTRA not 0, a file input part and the settings flag 0.
int vh_plan_ultra_any_size(int32_t hasFileInputPart, int32_t settingsFlag);

// While on (1), the runs of the calling thread take the parallel phase 1 whatever their data
// size (runs that only the parallel control's aggregation can serve); 0 restores the minimum.
void vh_parallel_any_size(int32_t on);

// VARNHOLT_MIN_PP_FSIZE when set, else 5120 (KiB).
int64_t vh_min_parallel_data_size();

// 1 unless VARNHOLT_KSA is set to a decimal integer equal to 0.
int vh_ksa_enabled();

// The string buffers: size, count and merge order for data of dataKiB KiB with carry length
// carry in memory bytes; reduced is 1 (and the order one less) when the count is below the
// order and reduction is allowed.
void vh_plan_string_buffers(int32_t inputs, int32_t fixedSwitch, int32_t noReduceSwitch,
                            int64_t order, int64_t carry, int64_t memory, int64_t dataKiB,
                            double growth, const PlanSettings* settings, int64_t* size,
                            int64_t* count, int64_t* orderOut, int32_t* reduced);

// The string size estimate for x bytes over n inputs at merge order r.
double vh_plan_string_size_estimate(double bytes, int32_t inputs, double order);

// The merge's input buffer descriptor and its output descriptor.
struct MergeInputBuffers {
  int64_t size;
  int32_t count;
  int32_t secondCount;
  int64_t bufferWithCarry;
  int32_t switches[4];      // 1, 1, 0, 1
  int32_t readAhead;
  int64_t recordsPerBuffer;
  int64_t pointerCapacity;
};
struct MergeOutputBuffers {
  int32_t outputs;
  int64_t blocks;           // twice the work divided by the group size
  int32_t extraOutputs;
};

// Read-ahead buffers: min(spare / buffer size, inputs + 1, 16) with a single group or no group
// switch (else 0); *used grows by that many buffers.
int32_t vh_fill_merge_read_ahead(int64_t memory, int64_t* used, int64_t bufferSize,
                                 int32_t inputs, int32_t singleGroup);

// Fills the input descriptor; records per buffer = size / record length and the pointer capacity
// the larger of that and (spare + 8 x inputs x records per buffer) / inputs / 8 (2147483647 when
// that passes 2^34 / 8).
void vh_fill_merge_input_buffers(int64_t size, int32_t inputs, int64_t recordLength,
                                 int64_t spare, int32_t readAhead, const PlanSettings* settings,
                                 MergeInputBuffers* buffers);

// Fills the output descriptor; a single input keeps at least the records per buffer.
void vh_fill_merge_output_buffers(int32_t outputs, int64_t work, int64_t groupSize,
                                  int32_t extraOutputs, int32_t inputs, int64_t recordsPerBuffer,
                                  MergeOutputBuffers* buffers);
