// The memory-plan formulas of the sort planner: how many records and how much key and buffer
// space phase 1 can hold in the memory it has. The meaning of each input belongs to the planner;
// this module fixes only the arithmetic and its constants. Integer divisions truncate toward
// zero and a double converted to an integer is truncated.
//
// A divisor the planner hands over as 0 or less is taken as 1 (the largest per-record cost), so
// a degenerate input plans fewer records instead of dividing by zero.
#pragma once

#include <cstdint>

// Message 71 (IVMFS): there is insufficient virtual memory to perform the sort.
constexpr int kMsgInsufficientMemory = 71;

// 1 in *result when count is positive and the parallel-processing control is in parallel mode
// (asked once per input); 0 otherwise. The inputs are not examined.
void vh_any_parallel_input(int32_t count, const void* const* inputs, int32_t* result);

// Inputs of formula A (records that fit in memory).
struct RecordsInMemoryInputs {
  int64_t n;        // N: a count of units
  int64_t memory;   // M
  int64_t c;        // C: a record count
  int64_t h;        // H: an overhead per unit
  int64_t l;        // L: a length (divisor of C)
  int64_t f;        // F: a divisor
  double x;         // X: a per-record cost
  int64_t p;        // P: a minimum count
  int64_t j;        // J: a fixed overhead
  int64_t q;        // Q: a per-unit count
  int64_t r;        // R: a units count
  int64_t g;        // G: a cost per record group
  int32_t flag1;
  int64_t t;        // T: a fixed amount
  int32_t flag2;
  int32_t mode;
};

// Formula A: returns the per-record divisor D and writes the count floor(A / D). A count below
// twice the minimum P raises message 71 at severity 1024 (the run ends).
double vh_plan_records_in_memory(const RecordsInMemoryInputs* in, int64_t* count);

// Inputs of formula B (records of the buffers).
struct BufferRecordsInputs {
  int64_t memory;   // M
  int64_t c;        // C
  int64_t k;        // K: a length
  int64_t l;        // L
  int64_t z;        // Z: a divisor for the key part
  int64_t f;        // F
  double x;         // X
  int32_t s;        // S: the active (second) flag of the buffer mode
  int64_t j;        // J
  int64_t q;        // Q
  int64_t r;        // R
  int64_t g;        // G
};

// Formula B: writes the count; a count below 2F becomes 131072. (When 2F exceeds 131072 the
// result is then below 2F: the floor is 131072, not 2F.)
void vh_plan_buffer_records(const BufferRecordsInputs* in, int64_t* count);

// mode 0 when not active, 2 when the second flag is set, else 1; count 2.
void vh_plan_buffer_mode(int32_t active, int32_t secondFlag, int32_t* mode, int32_t* count);

// Inputs of formula C (size of the area); unit and slotSize are the invocation's allocation unit
// and slot size.
struct AreaSizeInputs {
  int64_t n;        // N
  int64_t memory;   // M
  int64_t c;        // C
  int64_t d;        // D: a divisor
  int64_t e;        // E
  int64_t f;        // F
  double x;         // X
  int64_t header;   // g: a header length
  int32_t flag1;
  int64_t t;        // T
  int32_t flag2;
  int64_t unit;     // U
  int64_t slotSize; // Sz
};

// Formula C: writes the size, a whole number of three-slot groups after the rounded header;
// R1 + Sz when fewer than three slots fit.
void vh_plan_area_size(const AreaSizeInputs* in, int64_t* size);
