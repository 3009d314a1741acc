// Output record sets of the parallel phase-1 control; see vhOutputRecordSet.h.
#include "engine/sort/vhOutputRecordSet.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhcompq.h"
#include "engine/sort/vhs1load.h"
#include "engine/tasks/vhppctl.h"

namespace {

constexpr int kMsgWriteFailed = 75;  // unable to write to file "%.*s"

// Writes the set's buffer to its output; false (err set) when a write fails.
bool writeSetBuffer(OutputRecordSet* set) {
  const unsigned char* at = set->buffer;
  int64_t n = set->used;
  while (n > 0) {
    ssize_t w = write(set->fd, at, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      set->err = w < 0 ? errno : ENOSPC;
      return false;
    }
    at += w;
    n -= w;
  }
  set->used = 0;
  return true;
}

void raiseWriteFailed(int err) {
  vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &err, 4);
}

// The load's records have gone to every output: it is free for the reading again.
void releaseLoad(ParallelPhase1Control* c, Phase1Load* load) {
  vh_rsa_empty(load->area);
  vh_list_append(&c->queues[kQueueFreeLoads], load);
}

}  // namespace

void vh_output_sets_init(OutputRecordSets* sets, SortRunState* run) {
  *sets = OutputRecordSets{};
  if (run->sink != nullptr || run->outputCount < 1) return;
  const int64_t b = vh_block_size();
  const int64_t size = std::max<int64_t>(
      std::max<int64_t>(run->plan->outputPlan.recordBufferSize, run->recordLength) / b * b, b);
  sets->count = run->outputCount;
  sets->sets = static_cast<OutputRecordSet*>(vhgtmef(sizeof(OutputRecordSet) * sets->count));
  int64_t obtained = 0;
  vh_allocate_buffer(size * sets->count, size * sets->count, 1, &sets->allocation, &obtained);
  for (int32_t i = 0; i < sets->count; ++i) {
    OutputRecordSet* s = &sets->sets[i];
    *s = OutputRecordSet{};
    s->run = run;
    s->output = i;
    s->fd = run->outputFds[i];
    s->buffer = static_cast<unsigned char*>(sets->allocation) + size * i;
    s->capacity = size;
  }
}

void vh_output_sets_end(OutputRecordSets* sets) {
  int err = 0;
  for (int32_t i = 0; i < sets->count; ++i) {
    OutputRecordSet* s = &sets->sets[i];
    if (s->err == 0 && s->used > 0) writeSetBuffer(s);
    if (err == 0) err = s->err;
  }
  if (sets->allocation != nullptr) vh_free_buffer(&sets->allocation);
  if (sets->sets != nullptr) {
    void* p = sets->sets;
    vhfrmef(&p);
    sets->sets = nullptr;
  }
  sets->count = 0;
  if (err != 0) raiseWriteFailed(err);
}

void vh_output_sets_load_filled(ParallelPhase1Control* c, Phase1Load* load) {
  load->sequence = c->outputSets->nextSequence++;
  vh_list_append(&c->queues[kQueueSortedLoads], load);
  vh_output_sets_next_load(c);
}

void vh_output_sets_next_load(ParallelPhase1Control* c) {
  OutputRecordSets* o = c->outputSets;
  SortRunState* run = c->run;
  while (o->bound == nullptr) {
    // The loads wait in the order they were closed; the expected one is taken, the others keep
    // their turn.
    CountedList* waiting = &c->queues[kQueueSortedLoads];
    Phase1Load* load = nullptr;
    for (int32_t n = waiting->count; n > 0; --n) {
      auto* candidate = static_cast<Phase1Load*>(vh_list_take_first(waiting));
      if (load == nullptr && candidate->sequence == o->expectedSequence) {
        load = candidate;
      } else {
        vh_list_append(waiting, candidate);
      }
    }
    if (load == nullptr) return;
    ++o->expectedSequence;
    RecordStorageArea* area = load->area;
    run->recordsOut += area->entryCount;
    if (run->sink != nullptr || o->count == 0) {
      // The caller's writer runs on this thread; a run without outputs keeps nothing.
      if (run->sink != nullptr && area->entryCount > 0) {
        run->sink(run->sinkContext, area->tableStart, area->entryCount, run);
      }
      releaseLoad(c, load);
      continue;
    }
    o->bound = load;
    o->outstanding = o->count;
    for (int32_t i = 0; i < o->count; ++i) {
      OutputRecordSet* s = &o->sets[i];
      s->load = load;
      s->table = area->tableStart;
      s->entryCount = area->entryCount;
      s->position = 0;
      vh_list_append(&c->queues[kQueueOutputSets], s);
    }
    vh_output_sets_run(c);
  }
}

void vh_output_sets_run(ParallelPhase1Control* c) {
  CountedList* waiting = &c->queues[kQueueOutputSets];
  for (int32_t n = waiting->count; n > 0; --n) {
    auto* s = static_cast<OutputRecordSet*>(vh_list_take_first(waiting));
    vh_start_control_step(c, kStepOutputSet, s);
  }
}

void vh_output_set_done(ParallelPhase1Control* c, OutputRecordSet* set) {
  OutputRecordSets* o = c->outputSets;
  if (set->err != 0) raiseWriteFailed(set->err);
  set->load = nullptr;
  if (--o->outstanding > 0) return;
  Phase1Load* load = o->bound;
  o->bound = nullptr;
  releaseLoad(c, load);
  vh_output_sets_next_load(c);
}

void vh_step_output_set(StepContext* context) {
  auto* s = static_cast<OutputRecordSet*>(context->workNode);
  const SortRunState* run = s->run;
  context->status = 42;
  if (s->err != 0) return;
  for (; s->position < s->entryCount; ++s->position) {
    const unsigned char* data = s->table[s->position];
    const int64_t n = vh_stored_length(run, data);
    if (s->used + n > s->capacity && !writeSetBuffer(s)) return;
    std::memcpy(s->buffer + s->used, data, static_cast<size_t>(n));
    s->used += n;
  }
}

// A string's records as the merge of the kept loads reads them: the piece being read, the pieces
// after it, and its next and end entries.
struct KeptCursor {
  const StringPiece* piece;
  int32_t piecesLeft;
  const KeyAddress* at;
  const KeyAddress* end;
};

namespace {

// From the cursor's piece on, the first piece that holds records becomes the one read; false
// when the string has none left.
bool openPiece(KeptCursor* k) {
  while (k->piece != nullptr) {
    const RecordStorageArea* area = k->piece->area;
    if (area != nullptr && area->entryCount > 0) {
      k->at = area->tableStart;
      k->end = area->tableStart + area->entryCount;
      return true;
    }
    k->piece = k->piecesLeft-- > 0 ? k->piece->next : nullptr;
  }
  return false;
}

// True when cursor a's record goes out before cursor b's: by every part of the run's key, the
// hidden input sequence included; equal records (a run without that part) keep the strings'
// order. A string with no record left never goes first.
template <class Cursor>
bool goesFirst(const Cursor* cursors, int32_t a, int32_t b, const KeyCompareContext* context) {
  if (cursors[a].at == nullptr) return false;
  if (cursors[b].at == nullptr) return true;
  const int32_t r = vh_compare_key_parts(*cursors[a].at, *cursors[b].at, context,
                                         context->keys->partCount);
  return r != 0 ? r < 0 : a < b;
}

// A tree of losers over the strings' cursors: tree[0] names the string whose record goes out
// next, tree[n] (n from 1) the loser of the match at node n, the strings being the leaves
// strings + i. Replaying the winner's path after it moved on takes one comparison a level, half
// of what a heap's sift takes.
template <class Cursor>
void playTournament(int32_t* tree, int32_t* winners, int32_t strings, const Cursor* cursors,
                    const KeyCompareContext* context) {
  for (int32_t i = 0; i < strings; ++i) winners[strings + i] = i;
  for (int32_t n = strings - 1; n >= 1; --n) {
    const int32_t a = winners[2 * n];
    const int32_t b = winners[2 * n + 1];
    const bool aFirst = goesFirst(cursors, a, b, context);
    winners[n] = aFirst ? a : b;
    tree[n] = aFirst ? b : a;
  }
  tree[0] = strings > 1 ? winners[1] : 0;
}

// The winner's string moved on: its new record plays the losers on its way up.
template <class Cursor>
void replay(int32_t* tree, int32_t strings, const Cursor* cursors,
            const KeyCompareContext* context) {
  int32_t winner = tree[0];
  for (int32_t n = (strings + winner) / 2; n >= 1; n /= 2) {
    if (goesFirst(cursors, tree[n], winner, context)) std::swap(tree[n], winner);
  }
  tree[0] = winner;
}

// The in-memory pieces of one string as consecutive spans of its records.
struct Span {
  const KeyAddress* start;
  int64_t count;
};
struct StringSpans {
  const Span* spans;
  int32_t spanCount;
  int64_t records;
};

// The record at 0-based position at of a string.
const KeyAddress* recordAt(const StringSpans& s, int64_t at) {
  for (int32_t i = 0; i < s.spanCount; ++i) {
    if (at < s.spans[i].count) return s.spans[i].start + at;
    at -= s.spans[i].count;
  }
  vhinterr("VHOUTPUTRECORDSET", 2);
}

// A string's records of one key range as the range's merge reads them: the next one, the end
// of its span's share, the span, and the range's records after that share.
struct RangeCursor {
  const KeyAddress* at;
  const KeyAddress* end;
  const Span* span;
  const Span* lastSpan;
  int64_t left;
};

// Sets the cursor on a string's records [from, to); at is null when there are none.
void openRange(RangeCursor* k, const StringSpans& s, int64_t from, int64_t to) {
  *k = RangeCursor{nullptr, nullptr, nullptr, s.spans + s.spanCount - 1, to - from};
  if (to <= from) return;
  const Span* span = s.spans;
  while (from >= span->count) {
    from -= span->count;
    ++span;
  }
  const int64_t n = std::min(span->count - from, k->left);
  k->span = span;
  k->at = span->start + from;
  k->end = k->at + n;
  k->left -= n;
}

void advance(RangeCursor* k) {
  if (++k->at != k->end) return;
  while (k->left > 0 && k->span != k->lastSpan) {
    ++k->span;
    const int64_t n = std::min(k->span->count, k->left);
    if (n == 0) continue;
    k->at = k->span->start;
    k->end = k->at + n;
    k->left -= n;
    return;
  }
  k->at = nullptr;
}

// Where a key range of the strings starts in string s: the number of its records that go out
// before the splitter, record split of string t (the merge's order: keys, then the lower string
// first; in its own string the splitter's own place).
int64_t rangeStart(const StringSpans& s, int32_t index, const KeyAddress split, int32_t t,
                   int64_t splitAt, const KeyCompareContext* context) {
  if (index == t) return splitAt;
  int64_t low = 0;
  int64_t high = s.records;
  while (low < high) {
    const int64_t mid = low + (high - low) / 2;
    const int32_t r =
        vh_compare_key_parts(*recordAt(s, mid), split, context, context->keys->partCount);
    const bool before = r < 0 || (r == 0 && index < t);
    if (before) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

}  // namespace

// One key range of the kept loads' merge: the strings, where the range starts and ends in each,
// its own comparison context and where its records go.
struct KeptRangeMerge {
  const StringSpans* strings;
  int32_t stringCount;
  const int64_t* from;
  const int64_t* to;
  const KeyCompareContext* context;
  KeyAddress* out;
  int64_t count;
};

void vh_step_kept_merge(StepContext* step) {
  auto* m = static_cast<KeptRangeMerge*>(step->stepData);
  const int32_t strings = m->stringCount;
  auto* cursors = static_cast<RangeCursor*>(
      vhgtmef(static_cast<int64_t>(sizeof(RangeCursor)) * (strings + 1)));
  auto* tree =
      static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * (3 * strings + 1)));
  for (int32_t i = 0; i < strings; ++i) openRange(&cursors[i], m->strings[i], m->from[i], m->to[i]);
  playTournament(tree, tree + strings, strings, cursors, m->context);
  int64_t n = 0;
  while (n < m->count) {
    RangeCursor* top = &cursors[tree[0]];
    if (top->at == nullptr) break;
    m->out[n++] = *top->at;
    advance(top);
    replay(tree, strings, cursors, m->context);
  }
  void* p = cursors;
  vhfrmef(&p);
  p = tree;
  vhfrmef(&p);
  step->status = n == m->count ? 42 : 0;
}

namespace {

// The smallest merge worth cutting into key ranges, and the most ranges.
constexpr int64_t kRangedMergeRecords = 1 << 18;
constexpr int32_t kMostRanges = 8;

// The merge of the kept loads cut into key ranges, one a step (on the CPU workers beside the
// master's own range): the ranges' splitters are records at equal intervals of the longest
// string, and each range's records go to its own part of out. False when the run has no CPU
// worker, or its keys cannot be compared with a context of each step's own: the caller merges
// alone.
bool mergeByRanges(const SortRunState* run, int32_t strings, int64_t total, KeyAddress* out) {
  const int32_t workers = vhppctl_cpu_workers();
  if (workers < 1 || strings < 2 || total < kRangedMergeRecords ||
      !vh_load_keys_copyable(run->context)) {
    return false;
  }
  const int32_t ranges = std::min(workers + 1, kMostRanges);
  auto* spansOf = static_cast<StringSpans*>(
      vhgtmef(static_cast<int64_t>(sizeof(StringSpans)) * strings));
  int32_t longest = 0;
  int32_t i = 0;
  for (const SortString* s = run->firstString; s != nullptr; s = s->next, ++i) {
    auto* spans =
        static_cast<Span*>(vhgtmef(static_cast<int64_t>(sizeof(Span)) * std::max(s->pieceCount, 1)));
    int32_t n = 0;
    int64_t records = 0;
    const StringPiece* piece = s->firstPiece;
    for (int32_t p = 0; p < s->pieceCount && piece != nullptr; ++p, piece = piece->next) {
      spans[n++] = Span{piece->area->tableStart, piece->area->entryCount};
      records += piece->area->entryCount;
    }
    if (n == 0) spans[n++] = Span{nullptr, 0};
    spansOf[i] = StringSpans{spans, n, records};
    if (records >= spansOf[longest].records) longest = i;
  }
  // Range r runs in string s from bounds[r * strings + s] to bounds[(r + 1) * strings + s].
  auto* bounds = static_cast<int64_t*>(
      vhgtmef(static_cast<int64_t>(sizeof(int64_t)) * (ranges + 1) * strings));
  for (int32_t s = 0; s < strings; ++s) {
    bounds[s] = 0;
    bounds[static_cast<int64_t>(ranges) * strings + s] = spansOf[s].records;
  }
  const KeyCompareContext* context = run->context;
  for (int32_t r = 1; r < ranges; ++r) {
    const int64_t splitAt = spansOf[longest].records * r / ranges;
    const KeyAddress split = *recordAt(spansOf[longest], splitAt);
    for (int32_t s = 0; s < strings; ++s) {
      bounds[static_cast<int64_t>(r) * strings + s] =
          rangeStart(spansOf[s], s, split, longest, splitAt, context);
    }
  }
  auto* work = static_cast<KeptRangeMerge*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeptRangeMerge)) * ranges));
  auto* steps =
      static_cast<StepContext**>(vhgtmef(static_cast<int64_t>(sizeof(StepContext*)) * ranges));
  int64_t placed = 0;
  for (int32_t r = 0; r < ranges; ++r) {
    const int64_t* from = bounds + static_cast<int64_t>(r) * strings;
    const int64_t* to = from + strings;
    int64_t count = 0;
    for (int32_t s = 0; s < strings; ++s) count += to[s] - from[s];
    work[r] = KeptRangeMerge{spansOf, strings, from, to,
                             r == 0 ? context : vh_load_context_clone(context), out + placed,
                             count};
    placed += count;
  }
  if (placed != total) vhinterr("VHOUTPUTRECORDSET", 3);
  // The master takes the first range while the workers take the others.
  for (int32_t r = 1; r < ranges; ++r) steps[r] = vh_start_merge_step(kStepKeptMerge, &work[r]);
  vh_run_merge_step(kStepKeptMerge, &work[0]);
  for (int32_t r = 1; r < ranges; ++r) vh_wait_step(steps[r]);
  for (int32_t r = 0; r < ranges; ++r) {
    void* request = nullptr;
    int64_t kind = 0;
    if (vh_take_completion(&request, &kind) == 0 || kind != kCompletionMergeStep ||
        static_cast<StepContext*>(request)->type != kStepKeptMerge) {
      vhinterr("VHOUTPUTRECORDSET", 4);
    }
    void* item = nullptr;
    vhmrsack(static_cast<StepContext*>(request), &item);
  }
  for (int32_t r = 1; r < ranges; ++r) {
    void* p = const_cast<KeyCompareContext*>(work[r].context);
    vhfrmef(&p);
  }
  for (int32_t s = 0; s < strings; ++s) {
    void* p = const_cast<Span*>(spansOf[s].spans);
    vhfrmef(&p);
  }
  void* p = spansOf;
  vhfrmef(&p);
  p = bounds;
  vhfrmef(&p);
  p = work;
  vhfrmef(&p);
  p = steps;
  vhfrmef(&p);
  return true;
}

}  // namespace

// Records of a string ahead of the one it plays with that the merge asks the cache for.
constexpr int64_t kMergeAhead = 4;

struct KeptLoadsMerge {
  KeyCompareContext* context;
  KeptCursor* cursors;
  int32_t* tree;  // the tree of losers, and the winners while it is first played
  int32_t strings;
  int64_t total;  // records of every load
  int64_t given;  // records handed out so far
};

int64_t vh_kept_loads_open(const SortRunState* run, KeyAddress** table, KeptLoadsMerge** merge) {
  *table = nullptr;
  *merge = nullptr;
  int64_t total = 0;
  int64_t held = 0;
  int32_t strings = 0;
  const RecordStorageArea* only = nullptr;  // the load holding records, when one does
  int32_t filled = 0;
  for (const SortString* s = run->firstString; s != nullptr; s = s->next) {
    const StringPiece* piece = s->firstPiece;
    for (int32_t p = 0; p < s->pieceCount && piece != nullptr; ++p, piece = piece->next) {
      const RecordStorageArea* area = piece->area;
      if (piece->state != kPieceInMemory || area == nullptr) return -1;
      total += area->entryCount;
      held += area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity) + area->extraBytes;
      if (area->entryCount > 0) {
        only = area;
        ++filled;
      }
    }
    ++strings;
  }
  if (total > INT32_MAX) return -1;
  // One load in key order is the set itself.
  if (filled == 1) {
    *table = only->tableStart;
    return total;
  }
  // The merged table of every record must fit beside the loads within the run's memory (a
  // caller may ask for the rest as one set), or the road is not taken.
  const int64_t tableBytes = static_cast<int64_t>(sizeof(KeyAddress)) * std::max<int64_t>(total, 1);
  if (run->plan != nullptr && run->plan->memory > 0 && held + tableBytes > run->plan->memory) {
    return -1;
  }
  auto* m = static_cast<KeptLoadsMerge*>(vhgtmef(static_cast<int64_t>(sizeof(KeptLoadsMerge))));
  m->context = run->context;
  m->strings = strings;
  m->total = total;
  m->given = 0;
  m->cursors =
      static_cast<KeptCursor*>(vhgtmef(static_cast<int64_t>(sizeof(KeptCursor)) * (strings + 1)));
  m->tree =
      static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * (3 * strings + 1)));
  int32_t i = 0;
  for (const SortString* s = run->firstString; s != nullptr; s = s->next, ++i) {
    m->cursors[i] = KeptCursor{s->firstPiece, s->pieceCount - 1, nullptr, nullptr};
    openPiece(&m->cursors[i]);
  }
  // Routines of the key's parts find the run's context through the invocation, as in the merge.
  vhctx()->keyCompareContext = m->context;
  if (strings > 0) playTournament(m->tree, m->tree + strings, strings, m->cursors, m->context);
  *merge = m;
  return total;
}

int32_t vh_kept_loads_next(KeptLoadsMerge* m, KeyAddress* out, int32_t room) {
  const int32_t strings = m->strings;
  if (strings == 0) return 0;
  // The caller may have compared by other keys between two parts.
  vhctx()->keyCompareContext = m->context;
  const KeyCompareContext* context = m->context;
  KeptCursor* cursors = m->cursors;
  int32_t* tree = m->tree;
  int32_t n = 0;
  while (n < room) {
    KeptCursor* top = &cursors[tree[0]];
    if (top->at == nullptr) break;  // the winner has none left: no string has
    out[n++] = *top->at++;
    if (top->at == top->end) {
      top->piece = top->piecesLeft-- > 0 ? top->piece->next : nullptr;
      if (!openPiece(top)) top->at = nullptr;
    } else if (top->end - top->at > kMergeAhead) {
      // A load's records lie in their input order, far apart in key order: the string's record
      // a few places ahead is asked for now, so that it is in the cache when it plays.
      __builtin_prefetch(top->at[kMergeAhead]);
    }
    replay(tree, strings, cursors, context);
  }
  m->given += n;
  if (n < room && m->given != m->total) vhinterr("VHOUTPUTRECORDSET", 1);
  return n;
}

int64_t vh_kept_loads_left(const KeptLoadsMerge* m) { return m->total - m->given; }

void vh_kept_loads_close(KeptLoadsMerge* m) {
  if (m == nullptr) return;
  void* p = m->cursors;
  vhfrmef(&p);
  p = m->tree;
  vhfrmef(&p);
  p = m;
  vhfrmef(&p);
}

int64_t vh_output_set_of_kept_loads(const SortRunState* run, KeyAddress** table) {
  KeptLoadsMerge* merge = nullptr;
  const int64_t total = vh_kept_loads_open(run, table, &merge);
  if (merge == nullptr) return total;
  auto* out = static_cast<KeyAddress*>(
      vhgtmef(static_cast<int64_t>(sizeof(KeyAddress)) * std::max<int64_t>(total, 1)));
  // The whole table at once: the merge is cut into key ranges over the CPU workers where it can be.
  if (mergeByRanges(run, merge->strings, total, out)) {
    vh_kept_loads_close(merge);
    *table = out;
    return total;
  }
  const int32_t n = vh_kept_loads_next(merge, out, static_cast<int32_t>(total));
  vh_kept_loads_close(merge);
  if (n != total) vhinterr("VHOUTPUTRECORDSET", 1);
  *table = out;
  return n;
}

namespace {

constexpr int kMsgSetFileAccess = 369;  // unable to access work file "%.*s"
constexpr int64_t kSetFileBuffer = 1 << 20;

[[noreturn]] void raiseSetFile() {
  vhperr_raise(kMsgSetFileAccess, 1024, 1, kInsertText, "return", 6);
}

void freeSetList(void* pointer) {
  if (pointer != nullptr) vhfrmef(&pointer);
}

void setFileFlush(OutputSetFile* f) {
  int64_t done = 0;
  while (done < f->used) {
    const ssize_t w = write(f->fd, f->buffer + done, static_cast<size_t>(f->used - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) raiseSetFile();
    done += w;
  }
  f->size += f->used;
  f->used = 0;
}

}  // namespace

int vh_output_set_unnamed_file() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/T$XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    vhperr_raise(kMsgSetFileAccess, 1024, 1, kInsertText, name.data(),
                 static_cast<int>(name.size()));
  }
  unlink(name.c_str());
  return fd;
}

int32_t vh_output_set_list_fits(int64_t count, int32_t sourced, OutputSetRoom room) {
  const int64_t each = static_cast<int64_t>(sizeof(char*)) + (sourced != 0 ? 2 : 0);
  return room.memory <= 0 || count <= room.memory / each ? 1 : 0;
}

int32_t vh_output_set_of_file(int fd, int64_t size, int64_t offset, int32_t variable,
                              int32_t recordLength, int32_t sourced, OutputSetRoom room,
                              FileOutputSet* set) {
  *set = FileOutputSet{};
  if (offset >= size) return 0;
  void* mapped = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) raiseSetFile();
  // The caller reads the set once, front to back.
  madvise(mapped, static_cast<size_t>(size), MADV_SEQUENTIAL);
  set->mapping = mapped;
  set->mappingSize = size;
  const auto* base = static_cast<const unsigned char*>(mapped);
  const int32_t prefix = sourced != 0 ? 2 : 0;
  const int32_t header = prefix + (variable != 0 ? 2 : 0);
  // Counted first, so that the lists are made once in their size.
  int64_t count = 0;
  int64_t at = offset;
  while (at + header <= size) {
    const int64_t length =
        variable != 0 ? (base[at + prefix] << 8 | base[at + prefix + 1]) : recordLength;
    if (at + header + length > size) break;
    ++count;
    at += header + length;
  }
  if (at != size) {
    vh_output_set_of_file_release(set);
    raiseSetFile();  // a record cut short: the file is not what the return wrote
  }
  if (count > INT32_MAX) {
    vh_output_set_of_file_release(set);
    vh_raise_not_built("not built: an output set of more than 2147483647 records");
  }
  // The list comes from the general area, within the run's memory as every load of it.
  if (vh_output_set_list_fits(count, sourced, room) == 0) {
    vh_output_set_of_file_release(set);
    vhperr_raise(room.message, 1024, 0);
  }
  set->count = static_cast<int32_t>(count);
  set->records = static_cast<char**>(vhgtmef(static_cast<int64_t>(sizeof(char*)) * count));
  if (sourced != 0) {
    set->sources = static_cast<uint16_t*>(vhgtmef(static_cast<int64_t>(sizeof(uint16_t)) * count));
  }
  at = offset;
  for (int32_t i = 0; i < set->count; ++i) {
    const unsigned char* p = base + at;
    if (sourced != 0) std::memcpy(&set->sources[i], p, sizeof(uint16_t));
    const int64_t length = variable != 0 ? (p[prefix] << 8 | p[prefix + 1]) : recordLength;
    set->records[i] = const_cast<char*>(reinterpret_cast<const char*>(p + prefix));
    at += header + length;
  }
  return set->count;
}

void vh_output_set_of_file_release(FileOutputSet* set) {
  if (set->mapping != nullptr) munmap(set->mapping, static_cast<size_t>(set->mappingSize));
  freeSetList(set->records);
  freeSetList(set->sources);
  *set = FileOutputSet{};
}

void vh_output_set_file_open(OutputSetFile* file, int32_t variable, int32_t recordLength,
                             int32_t sourced) {
  *file = OutputSetFile{};
  file->fd = -1;
  file->fd = vh_output_set_unnamed_file();
  file->variable = variable;
  file->recordLength = recordLength;
  file->sourced = sourced;
  file->capacity = std::max<int64_t>(kSetFileBuffer, 4 + 65535);
  file->buffer = static_cast<unsigned char*>(vhgtmef(file->capacity));
}

void vh_output_set_file_add(OutputSetFile* file, char* const* records, int32_t count,
                            int32_t dataOffset, const uint16_t* sources) {
  const int32_t lengthBytes = file->variable != 0 ? 2 : 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto* data = reinterpret_cast<const unsigned char*>(records[i]) + dataOffset;
    const int64_t n =
        lengthBytes + (file->variable != 0 ? (data[-2] << 8 | data[-1]) : file->recordLength);
    const int64_t prefix = file->sourced != 0 ? 2 : 0;
    if (file->used + prefix + n > file->capacity) setFileFlush(file);
    if (prefix != 0) {
      const uint16_t source = sources != nullptr ? sources[i] : 0;
      std::memcpy(file->buffer + file->used, &source, sizeof source);
      file->used += prefix;
    }
    std::memcpy(file->buffer + file->used, data - lengthBytes, static_cast<size_t>(n));
    file->used += n;
  }
}

int32_t vh_output_set_file_map(OutputSetFile* file, OutputSetRoom room, FileOutputSet* set) {
  struct Abandon {
    OutputSetFile* file;
    ~Abandon() { vh_output_set_file_abandon(file); }
  } abandon{file};
  setFileFlush(file);
  // The set's list takes the buffer's place.
  freeSetList(file->buffer);
  file->buffer = nullptr;
  return vh_output_set_of_file(file->fd, file->size, 0, file->variable, file->recordLength,
                               file->sourced, room, set);
}

void vh_output_set_file_abandon(OutputSetFile* file) {
  freeSetList(file->buffer);
  file->buffer = nullptr;
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
}
