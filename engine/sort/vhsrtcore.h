// The run state of one sort inside the sort core: what phase 1 and the merge share besides the
// run blocks, and the sorted strings phase 1 hands to the merge.
//
// Stored record form (memory loads and sortwork strings alike): an 8-byte big-endian input
// sequence number, the run's key area when it has one (vhkeyarea.h), for variable records a
// 2-byte big-endian length, then the record's data,
// padded with the key fill byte when it is shorter than the run's key minimum. The key address
// of a record is its data address. The sequence number is the key list's hidden part, so equal
// keys keep their input order through the in-memory sort and the merge.
//
// Records of plain fixed-length files or text lines that fit in memory are not stored at all:
// the loads hold the records' addresses in a mapping of the files (vhpp1map.h), they carry no
// prefix (a line's length is found from its terminator), and the hidden part orders equal keys
// by address, which is input order.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswio.h"

struct InputCounters;
struct KeyAreaPlan;
struct MappedInput;
struct MappedLineStretch;
struct DealtLineValues;
struct PlacedAhead;
struct RecordStorageArea;
struct SortworkString;
struct RecordSource;
struct FileInputList;
struct SortRunState;
struct TagSortRun;

constexpr int32_t kSequenceBytes = 8;

// A tie-break routine of the task: (last placed record, new record, their lengths, context word)
// answers what the merge does with two records of equal keys.
using TieBreakRoutine = int (*)(unsigned char* record1, unsigned char* record2, int32_t* length1,
                                int32_t* length2, void** context);

// Piece states.
constexpr int32_t kPieceInMemory = 1;
constexpr int32_t kPieceOnSortwork = 2;
constexpr int32_t kPieceMergeInput = 3;

struct SortString;

struct StringPiece {
  int32_t state;
  RecordStorageArea* area;    // while in memory
  SortworkString* extents;    // once written
  int64_t records;            // records of the piece
  SortString* owner;
  StringPiece* next;
  int32_t shortestRecord = -1;  // data length of its shortest record as its load's sort saw it;
                                // -1 when not known
};

struct SortString {
  int32_t pieceCount;
  int32_t inMemoryPieces;
  unsigned char* lowKey;   // the string's first and last record (data addresses), kept while
  unsigned char* highKey;  // the run's key range switch is on; copies for strings on sortwork
  StringPiece* firstPiece;
  SortString* next;
};

// Output target kinds of a pass.
constexpr int32_t kOutputFiles = 1;
constexpr int32_t kOutputSortwork = 4;

// Receives merged records in blocks: data addresses in key order, count of them. The caller's
// own writer, used instead of the file outputs when set.
using SortRecordSink = void (*)(void* context, const KeyAddress* records, int32_t count,
                                const SortRunState* run);

struct SortRunState {
  KeyCompareContext* context;  // with the hidden sequence part last
  int32_t variable;            // 1: records carry the 2-byte length
  int32_t recordLength;        // fixed length, or the longest variable record
  RecordSource* source;
  FileInputList* inputs;
  SortMemoryPlan* plan;
  SortworkSet* sortwork;
  RunRecordInfo* recordInfo;
  RunModes* modes;
  // Outputs of the final pass.
  int32_t outputCount;
  int* outputFds;
  SortRecordSink sink;
  void* sinkContext;
  // The sink's outputs as the final merge may write them straight at their places (vhmrgswr.h):
  // none, or a routine that answers their descriptors (at most room) when they take the records
  // as they stand and nothing of them is written yet, else 0; and one that books records so
  // written, and one that ends the run after a failed write to target t of them (as the
  // outputs' own writer reports it; it does not return). All get the sink's context.
  int32_t (*placedTargets)(void* context, int* fds, int32_t room);
  void (*placedWritten)(void* context, int64_t records);
  // Text lines left in their mappings are offered too when placedLinesWritten books them: lines
  // written, their bytes with a terminator each.
  void (*placedLinesWritten)(void* context, int64_t lines, int64_t bytes);
  void (*placedFailed)(void* context, int32_t target, int error);
  int32_t keyRange;         // 1: strings keep their first and last record for the key ranges
  int32_t expectedLength;   // variable records: the length the plan expects, 0 unknown
  // The key end of records cut by the inputs' record procedures (both 0 when no record can fall
  // short of it): a record shorter than shortestKeyed ends before a key part that may not be
  // padded and is discarded with 189; one shorter than keyMinimum is stored padded with keyFill
  // up to it, so that no comparison reads past its data.
  int32_t shortestKeyed;
  int32_t keyMinimum;
  uint8_t keyFill;
  void* pushState;          // phase 1 of records handed over one at a time, while it runs
  TagSortRun* tag;          // a tag sort: stored records are keys and tags (vhtagsrt.h)
  // The key area built before each stored record (vhkeyarea.h): none, or its plan and length.
  KeyAreaPlan* keyArea;
  int32_t keyAreaLength;
  // Records with a variable section of key values behind their data (vhkeyarea.h): where its
  // 32-bit length lies from the data address, the bytes the longest section stored so far takes
  // (at set-up the common section of vh_key_area_variable_set_up; phase 1 raises it for a record
  // that needs more, so that the merge's rooms are made for the sections it reads), and the most
  // a section may take; all 0 when records have none.
  int32_t keyVariableWithin;
  int32_t keyVariableLongest;
  int32_t keyVariableMost;
  // Strings in phase-1 order (oldest first) and their count.
  SortString* firstString;
  SortString* lastString;
  int32_t stringCount;
  // Statistics.
  uint64_t nextSequence;
  int64_t recordsIn;
  int64_t recordsOut;
  int32_t stringsWritten;   // strings phase 1 wrote to sortwork
  int32_t mergePasses;      // passes of the merge, the final one included
  int32_t largestOrder;     // most strings one pass merged
  int32_t replans;          // merge plans made again for lack of memory
  // Phase 1 may sort the records where a mapping of their files holds them: the run's phases
  // write every record to the outputs before they end, and the mappings end with them; the
  // mappings, one per input in input order, while they are held.
  int32_t mapAllowed;
  MappedInput* mappedInputs;
  int32_t mappedCount;
  // Text lines may be left in their files so too when the outputs take them through the sink,
  // which lays each one out behind its length again (lineMapAllowed); the mapped records are
  // such lines, each ended by mappedTerminator or its mapping's end (mappedLines), none longer
  // than mappedLongest while the files stay as they were counted.
  int32_t lineMapAllowed;
  int32_t mappedLines;
  uint8_t mappedTerminator;
  int32_t mappedLongest;
  // The stretches the mapped lines were counted in, kept until their lines are cut into the
  // loads (vhpp1map.h); null when none are kept.
  MappedLineStretch* lineStretches;
  int32_t lineStretchCount;
  // The shortest mapped line; and the lines dealt into the loads by key range, by leading value
  // (vh_deal_mapped_lines), held with the mappings; null when they were not dealt so.
  int32_t mappedShortest;
  DealtLineValues* dealtLines;
  // Records phase 1 wrote at their places in the outputs before the final pass (vhplcahead.h):
  // none, or what was written, for the final pass to take or cut back.
  PlacedAhead* placedAhead = nullptr;
};

// Bytes in front of a record's data: the sequence number, the key area and the length of a
// variable record; none for records left in their files' mappings.
inline int32_t vh_record_prefix(const SortRunState* run) {
  if (run->mappedCount > 0) return 0;
  return kSequenceBytes + run->keyAreaLength + (run->variable != 0 ? 2 : 0);
}

// A stored record's data length.
inline int32_t vh_stored_length(const SortRunState* run, const unsigned char* data) {
  if (run->variable == 0) return run->recordLength;
  return (static_cast<int32_t>(data[-2]) << 8) | data[-1];
}

// Bytes a stored record takes, prefix, key padding and variable section of key values included.
inline int64_t vh_stored_span(const SortRunState* run, const unsigned char* data) {
  const int32_t length = vh_stored_length(run, data);
  const int64_t span = vh_record_prefix(run) + (length < run->keyMinimum ? run->keyMinimum : length);
  if (run->keyVariableWithin == 0) return span;
  int32_t section;
  __builtin_memcpy(&section, data + run->keyVariableWithin, sizeof section);
  return span + section;
}

// Asks for the first two lines of the stored record (prefix included) eight entries after entry
// i of a sorted table, when the table has it: the copies out of a sorted table read records
// that lie anywhere in their load.
inline void vh_prefetch_stored(const KeyAddress* records, int32_t i, int32_t count,
                               int32_t prefix) {
  constexpr int32_t kAhead = 8;
  if (i + kAhead >= count) return;
  const unsigned char* ahead = records[i + kAhead] - prefix;
  __builtin_prefetch(ahead);
  __builtin_prefetch(ahead + 64);
}

// As vh_prefetch_stored for records of one length, span bytes each (prefix included): asks for
// every line of the record sixteen entries after entry i, its last one too (a record that does
// not start at a line's start reaches into one line more).
inline void vh_prefetch_stored_span(const KeyAddress* records, int32_t i, int32_t count,
                                    int32_t prefix, int64_t span) {
  constexpr int32_t kAhead = 16;
  if (i + kAhead >= count) return;
  const unsigned char* ahead = records[i + kAhead] - prefix;
  for (int64_t at = 0; at < span; at += 64) __builtin_prefetch(ahead + at);
  __builtin_prefetch(ahead + span - 1);
}

// Discards the selected records of a batch (results[i] not -1) that are shorter than the run's
// shortestKeyed: message 189 for each, its result becomes -1, and it is counted with its bytes
// as discarded on the input's counters (when given). Called only while shortestKeyed is set.
void vh_discard_unkeyed_records(const SortRunState* run, InputCounters* counters,
                                const int32_t* lengths, int32_t* results, int32_t n);

// A copy of a stored record (prefix included) from the invocation's memory; its data address.
unsigned char* vh_copy_stored_record(const SortRunState* run, const unsigned char* data);

// Makes a key list of the given parts followed by the hidden sequence part, and a comparison
// context over it for the record form (fixed length, or variable with its 2-byte length).
KeyCompareContext* vh_sort_core_context(const KeyPart* parts, int16_t partCount, int variable,
                                        int32_t fixedLength, uint8_t padByte);

// Appends a new string (one piece) at the end of the run's list.
SortString* vh_add_sort_string(SortRunState* run, int32_t state, RecordStorageArea* area,
                               SortworkString* extents, int64_t records);

// Phase 1 of a sort with file inputs: reads every input through the run's record source into
// memory loads, sorts each full load and writes sorted loads to sortwork while input remains.
// Loads sorted when the input has ended stay in memory as strings for the merge.
void vh_phase1_files(SortRunState* run);

// Phase 1 of a sort with file inputs under the plan's read mode: the parallel phase-1 control
// (vhpp1ctl.h) when the run qualifies for it, else vh_phase1_files. The run's modes then say
// which ran (read mode 10 the parallel control, 1 the serial phase 1).
void vh_phase1_by_read_mode(SortRunState* run);

// Phase 1 of records handed over one at a time (records the caller released beyond one load):
// the loads, sorts and sortwork strings of vh_phase1_files without a file input. Begin once,
// put every record in input order, end once; the strings then wait for the merge. group is the
// number of the task's group that took the record, kept in its key area when the run numbers them.
void vh_phase1_push_begin(SortRunState* run);
void vh_phase1_push(SortRunState* run, const unsigned char* data, int32_t length,
                    int32_t group = 0);
void vh_phase1_push_end(SortRunState* run);

// The merge phase after phase 1: merges the strings pass by pass into the outputs. Sortwork
// files are closed and removed by vh_sort_core_end.
void vh_merge_sorted_strings(SortRunState* run);

// Closes and removes the run's sortwork files; also after a failed run.
void vh_sort_core_end(SortRunState* run);

// Phase 1 and the merge of a sort whose run state is set up. Inputs phase 1 mapped are unmapped
// at the end; one cut short meanwhile ends the run with message 81 for its file.
void vh_run_sort_phases(SortRunState* run);

// Writes the bytes of one sortwork string through a buffer of whole blocks: every full buffer
// becomes one extent without padding, the last one is padded to its block. With a spare buffer
// (vh_writer_split) a full buffer's write is left in flight on the I/O worker while the other
// buffer fills; at most one write is in flight, and it is booked before the next extent is
// taken, so the sortwork bookkeeping never changes while a transfer runs.
struct SortworkStringWriter {
  unsigned char* buffer;
  int64_t capacity;  // a multiple of the block size
  int64_t used;
  SortworkString* string;
  SortworkDirectorySet* directories;
  unsigned char* spare;      // the other half of the buffer, none without a worker
  int32_t inFlight;          // 1 while pending is a started write
  SortworkRequest pending;
};

// Halves the writer's buffer into two of whole blocks when sortwork transfers go to I/O workers
// and each half still holds minimum bytes; otherwise the writer stays single.
void vh_writer_split(SortworkStringWriter* writer, int64_t minimum);

// Waits for the write in flight and books it.
void vh_writer_settle(SortworkStringWriter* writer);

// Writes the full buffer as the string's next extent.
void vh_writer_flush(SortworkStringWriter* writer);

// Appends bytes, writing every buffer that fills.
inline void vh_writer_put(SortworkStringWriter* writer, const unsigned char* bytes, int64_t n) {
  while (n > 0) {
    int64_t room = writer->capacity - writer->used;
    if (room == 0) {
      vh_writer_flush(writer);
      continue;
    }
    int64_t c = n < room ? n : room;
    std::memcpy(writer->buffer + writer->used, bytes, static_cast<size_t>(c));
    writer->used += c;
    bytes += c;
    n -= c;
  }
}

// Writes whatever the buffer holds (padded) and hands the finished string over.
SortworkString* vh_writer_finish(SortworkStringWriter* writer);
