// The sort planner's capacities: how many bytes of records a memory load holds, how long a
// sortwork string may grow and how large phase 1's buffers may be for a given memory. Each is one
// of the memory-plan formulas (vhmemfrm) with the planner's own meaning given to its inputs, so
// the plans of the sort and of its merge reach the same figures for the same facts.
#pragma once

#include <cstdint>

// The facts of a plan the capacities read. Lengths in bytes.
struct PlanCapacityFacts {
  int64_t recordBuffer;      // H: the working record buffer
  int64_t inputBuffer;       // G: the working input buffer
  int32_t bufferSets;        // input buffer sets (2)
  int32_t inputKind;         // 0, 1 or 2 (vh_plan_input_kind)
  int64_t planningLength;    // Lp
  int64_t storedLength;      // Ls: bytes a record takes in a memory load
  int64_t longestInput;      // Lin
  int64_t perBufferExtra;    // X
  int32_t entrySize;         // E: bytes of a key address entry
  double summaryShare;       // the phase-1 summary share (0 without)
  int32_t workers;           // W: CPU workers
  int32_t parallelKeys;      // 1 when a parallel in-memory sort may take key tables
  int64_t blockSize;         // B
  int64_t alignment;         // A
  int64_t fixedAmount;       // bytes the plan keeps aside from the loads
};

// The input kind and buffer-set count: kind 0 when mode2 is 0, else 2 with parallel inputs,
// else 1; always two buffer sets.
void vh_plan_input_kind(int32_t mode2, int32_t parallelInputs, int32_t* kind, int32_t* sets);

// Bytes of records the memory loads hold in memory: what is left after the input buffers, the
// record buffers and their key tables, each record byte paying for its key address share.
// Raises message 71 at severity 1024 when two input buffers of records do not fit.
int64_t vh_plan_rsa_capacity(int64_t memory, const PlanCapacityFacts* facts);

// The longest sortwork string that memory can sort: a carry area for the longest input record
// and then whole groups of three I/O blocks.
int64_t vh_plan_string_capacity(int64_t memory, const PlanCapacityFacts* facts);

// The phase-1 buffer capacity beside a buffer of bufferSize and a merge buffer of mergeBuffer;
// 128 KiB when fewer than two stored records would fit.
int64_t vh_plan_phase1_capacity(int64_t memory, int64_t bufferSize, int64_t mergeBuffer,
                                const PlanCapacityFacts* facts);
