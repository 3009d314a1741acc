// The sort planner's capacities; see vhplancap.h.
#include "engine/sort/vhplancap.h"

#include "engine/definitions/vhmemfrm.h"

void vh_plan_input_kind(int32_t mode2, int32_t parallelInputs, int32_t* kind, int32_t* sets) {
  vh_plan_buffer_mode(mode2, parallelInputs, kind, sets);
}

int64_t vh_plan_rsa_capacity(int64_t memory, const PlanCapacityFacts* facts) {
  // Units are the input buffer sets; each keeps one input buffer (H per unit, G units) and, with
  // an input kind, a record buffer with its key table.
  RecordsInMemoryInputs in{};
  in.n = facts->workers;
  in.memory = memory;
  in.c = facts->recordBuffer;
  in.h = facts->inputBuffer;
  in.l = facts->planningLength;
  in.f = facts->storedLength;
  in.x = facts->summaryShare;
  in.p = facts->inputBuffer;
  in.j = facts->perBufferExtra;
  in.q = facts->entrySize;
  in.r = facts->inputKind;
  in.g = facts->bufferSets;
  in.flag1 = facts->parallelKeys;
  in.t = facts->fixedAmount;
  in.flag2 = facts->inputKind > 1 ? 1 : 0;
  in.mode = facts->inputKind;
  int64_t bytes = 0;
  vh_plan_records_in_memory(&in, &bytes);
  return bytes;
}

int64_t vh_plan_string_capacity(int64_t memory, const PlanCapacityFacts* facts) {
  AreaSizeInputs in{};
  in.n = facts->workers;
  in.memory = memory;
  in.c = facts->planningLength;
  in.d = facts->storedLength;
  in.e = facts->entrySize;
  in.f = 0;  // no key copies: the key addresses cost 8 / Ls a byte
  in.x = facts->summaryShare;
  in.header = facts->longestInput;
  in.flag1 = facts->parallelKeys;
  in.t = facts->fixedAmount;
  in.flag2 = 0;
  in.unit = facts->alignment;
  in.slotSize = facts->blockSize;
  int64_t size = 0;
  vh_plan_area_size(&in, &size);
  return size;
}

int64_t vh_plan_phase1_capacity(int64_t memory, int64_t bufferSize, int64_t mergeBuffer,
                                const PlanCapacityFacts* facts) {
  BufferRecordsInputs in{};
  in.memory = memory;
  in.c = bufferSize;
  in.k = mergeBuffer;
  in.l = facts->planningLength;
  in.z = facts->storedLength;
  in.f = facts->storedLength;
  in.x = facts->summaryShare;
  in.s = facts->inputKind == 2 ? 1 : 0;
  in.j = facts->perBufferExtra;
  in.q = facts->entrySize;
  in.r = 0;
  in.g = 1;
  int64_t count = 0;
  vh_plan_buffer_records(&in, &count);
  return count;
}
