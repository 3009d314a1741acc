// Phase 1 of the sort: the record storage area and the key address table that released and
// read records go into.
//
// Each stored record takes, from the area's next free byte upwards: its key area (the converted
// key fields), a 2-byte big-endian length prefix when the records are variable, the record bytes
// and padding to the area's alignment. The key address table holds one 8-byte entry per record:
// the offset of the record's space from the start of the area. Only the intake is built; sorting
// a full table into a sortwork string and the end of input are not built yet and report that
// with message 1402.
#pragma once

#include <cstdint>
#include <cstring>

struct SortRunState;

struct SortPhase1 {
  // Record storage area.
  char* areaStart;
  char* areaNext;            // next free byte
  char* areaEnd;
  int64_t minimumFree;       // least free space seen since the area was emptied
  // Key address table.
  uint64_t* keyTable;
  int64_t keyCount;
  int64_t keyCapacity;
  // Record form of the sort's input.
  int32_t variable;          // 1: records carry the 2-byte length prefix
  int32_t minimumLength;
  int32_t maximumLength;
  int32_t keyAreaLength;     // bytes of converted key fields before each record
  int32_t alignment;         // modulus each record's space is padded to; 0 and 1 pad nothing
  int32_t workPending;       // 1: the sort must finish work before it takes another record
  int32_t selecting;         // 1: released records pass the run's input selection first
  // The key end of the task's keys (vhs1_set_key_end): a record shorter than shortestKeyed is
  // discarded with 189, one shorter than keyMinimum is stored padded with keyFill up to it.
  // Records shorter than storedAsIs (the larger of minimumLength and keyMinimum) take the
  // wrapped intake, which applies both rules; the fast intake stores the rest as they are.
  int32_t shortestKeyed;
  int32_t keyMinimum;
  int32_t storedAsIs;
  uint8_t keyFill;
  // Input statistics: records and bytes stored, the longest stored, and the records the key
  // end discarded with their bytes.
  int64_t recordsIn;
  int64_t bytesIn;
  int32_t longestIn;
  int64_t recordsDiscarded;
  int64_t bytesDiscarded;
  // After the end of input: the records' data addresses in key order (over the key table).
  unsigned char** sorted;
  int64_t sortedCount;
  // Records beyond one load: the sort core's run that takes them over load by load (its
  // strings go to sortwork), set up by the sort application; none for a sort of one load.
  SortRunState* core;
  int32_t coreStarted;       // 1: the run's phase 1 has taken records
  // 1: each record goes straight to the core's run, whose loads build the key area in front of
  // it (values copied into the key); the area stays empty and the fast intake declines.
  int32_t toCore;
};

// The space one record of length bytes takes in the area, padding included.
inline int64_t vhs1_record_space(const SortPhase1* p, int length) {
  int64_t n = static_cast<int64_t>(p->keyAreaLength) + (p->variable != 0 ? 2 : 0) + length;
  int64_t a = p->alignment;
  if (a <= 1) return n;
  if ((a & (a - 1)) == 0) return (n + a - 1) & ~(a - 1);
  return (n + a - 1) / a * a;
}

// Stores one record when nothing unusual applies: no work pending, room in the key address table
// and the area, the length within the task's limits and long enough to be stored as it is under
// the key end, and no key fields to convert (keys are compared where they lie in the records).
// Returns 1 when stored, 0 when the caller must take the wrapped intake.
inline int vhs1_store_record(SortPhase1* p, const char* record, int length) {
  if (p->workPending != 0 || p->keyCount >= p->keyCapacity || p->keyAreaLength != 0 ||
      p->toCore != 0)
    return 0;
  if (length < p->storedAsIs || length > p->maximumLength) return 0;
  int64_t space = vhs1_record_space(p, length);
  if (p->areaEnd - p->areaNext < space) return 0;
  char* at = p->areaNext;
  p->keyTable[p->keyCount] = static_cast<uint64_t>(at - p->areaStart);
  char* bytes = at;
  if (p->variable != 0) {
    bytes[0] = static_cast<char>((length >> 8) & 0xFF);
    bytes[1] = static_cast<char>(length & 0xFF);
    bytes += 2;
  }
  std::memcpy(bytes, record, static_cast<size_t>(length));
  p->areaNext = at + space;
  int64_t free = p->areaEnd - p->areaNext;
  if (free < p->minimumFree) p->minimumFree = free;
  ++p->recordsIn;
  p->bytesIn += length;
  if (length > p->longestIn) p->longestIn = length;
  ++p->keyCount;
  return 1;
}

// The caller's fast intake: as vhs1_store_record, but a run that selects its records takes the
// wrapped intake.
inline int vhs1_store_fast(SortPhase1* p, const char* record, int length) {
  return p->selecting != 0 ? 0 : vhs1_store_record(p, record, length);
}

// The intake of the wrapped release path: raises 270 for a length outside the task's limits,
// applies the key end (189 and a discarded record, or padding), stores the record when it fits,
// and otherwise asks vhs1ctl to sort and spill the area first.
void vhs1_release(SortPhase1* p, const char* record, int length);

// Sends every record straight to the core's run (p->core, which must be set), counted as the
// area counts its records: the run builds the key area of each.
void vhs1_send_to_core(SortPhase1* p);

// Sets the key end of the released records (both 0: none); a handed-over record is padded by
// the sort core's run by its own key minimum.
void vhs1_set_key_end(SortPhase1* p, int32_t shortestKeyed, int32_t keyMinimum, uint8_t fill);

// The area is full: its records, in the order they were released, go to the sort core's run
// (p->core), whose phase 1 sorts them in loads and writes every full load to sortwork as a
// string; the area is emptied for the next records. Without a run: message 1402.
void vhs1ctl(SortPhase1* p);

// The sort's end of input: when every record is still in the area, the key table becomes the
// records' data addresses sorted by the invocation's key comparison context (sorted,
// sortedCount) and the area takes no more records. When records went to the sort core's run,
// the area's last records follow them and the run's phase 1 ends (its strings wait for the
// merge; sortedCount stays 0).
void vhs1_end_input(SortPhase1* p);

// Makes a phase-1 block over an area of areaSize bytes and a key address table of keyCapacity
// entries, both from the invocation's general area. Fixed records unless variable is 1.
SortPhase1* vhs1_new(int64_t areaSize, int64_t keyCapacity, int variable, int minimumLength,
                     int maximumLength, int alignment);
// Empties the area and the table (after a string was written); statistics stay.
void vhs1_reset(SortPhase1* p);
// The calling invocation's phase-1 block, or null while the sort has none.
SortPhase1* vhs1_current();
void vhs1_set_current(SortPhase1* p);

struct SortRunState;

// What takes the records of each full load in place of its sort (the hash table of an
// aggregation path): records holds the load's data addresses in input order.
struct Phase1LoadFold {
  void (*records)(void* owner, unsigned char** records, int32_t count);
  void* owner;
};

// Phase 1 over the file inputs as vh_phase1_files reads them, each full load handed to the fold
// instead of being sorted and then emptied for the next records, the last one at the end of
// input: nothing goes to sortwork and no string is kept for a merge.
void vh_phase1_files_folded(SortRunState* run, const Phase1LoadFold& fold);

// 1 when vh_phase1_files can cut the run's inputs: file inputs with a record source of fixed or
// length-prefixed records, or cut by their input record procedures.
int vh_phase1_files_readable(const SortRunState* run);

// The phase-1 entry of a sort by its plan: plan kind 1 (memory loads under phase-1 control, the
// kind every sort plans) runs phase 1 over the file inputs (vh_phase1_files).
void vh_run_phase1_by_plan(SortRunState* run);
