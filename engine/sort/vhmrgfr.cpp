// The merge application's key-range road; see vhmrgfr.h.
#include "engine/sort/vhmrgfr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhcopyout.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhchkliv.h"
#include "engine/sort/vhfbfc.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmrgip.h"
#include "engine/sort/vhmrgplc.h"
#include "engine/sort/vhntgso.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhkcopy.h"
#include "engine/tasks/vhppctl.h"

// The road's own names, apart from those of the sources built with it in one unit.
namespace {
namespace file_ranges {

constexpr int kMsgQuitRun = 77;
// Samples drawn per range: the cuts fall within about an eighth of a range of the even ones.
constexpr int64_t kSamplesPerRange = 8;
// The application's read buffers of all steps in flight together take at most this much.
constexpr int64_t kMostReadBytes = int64_t{64} << 20;
// Output buffers of a range's step, at most: while some wait for their write, the step fills the
// others. A step whose buffers all wait sleeps until half of them are written (see resumeLevel):
// with eight the writer wakes each step once for every four of its writes.
constexpr int32_t kOutputBuffers = 8;
// Its steps' memory: those read buffers and each worker's output buffers.
int64_t applicationMemory() {
  return kMostReadBytes +
         int64_t{std::max(vhppctl_cpu_workers(), 1)} * kOutputBuffers * kFileRangeWriteBytes;
}
// How long the writer sleeps at most with nothing to write before it looks for an interrupt.
constexpr auto kWriterSlice = std::chrono::milliseconds(2);
// A failure's place: a target, or none.
constexpr int32_t kFailedTarget = -2;
constexpr int32_t kNoFailure = -1;

// What every range's step reads of the merge, set once before the steps start.
struct FileRangeJob {
  const RangeInput* inputs;
  int32_t count;
  int32_t span;                // of every record in the inputs
  int32_t dataOffset;          // where the written record starts within it
  int32_t length;              // of the written record
  const KeyPart* parts;        // plain bytes, offsets from the data
  int32_t partCount;
  int32_t firstOffset;         // the first part, read as the leading number (from the span's start)
  int32_t firstLength;
  uint64_t flip;               // all ones for a descending first part
  const int* targets;
  const int64_t* places;
  int32_t targetCount;
  int64_t readBytes;           // whole spans
  int64_t writeBytes;          // whole records, of each of a step's output buffers
  int32_t buffers;             // output buffers of a step
  struct WriteQueue* writing;
};

// A filled output buffer waiting for its write, and the slot whose it is.
struct PendingOutput {
  const unsigned char* data = nullptr;
  int64_t bytes = 0;
  int64_t place = 0;
  struct FileRangeSlot* slot = nullptr;
};

// The writes of the targets. A file system lets one write into a file at a time: the master
// thread writes every step's full buffers, one after another as long as any wait, while the
// steps merge on into their free buffers; a step whose buffers all wait sleeps until the writer
// has written half of them. No step waits for another's write, and the file never waits for a
// writer to wake up (steps writing their own under a lock left it idle a third of the time). A
// step that runs on the master thread itself writes its buffers at once.
struct WriteQueue {
  std::mutex lock;
  std::condition_variable work;   // the writer: a buffer waits, or a range has ended
  std::unique_ptr<std::condition_variable[]> freed;  // per slot: a buffer of its was written
  PendingOutput* ring;            // room for every slot's buffers
  int32_t room;
  int32_t head = 0;
  int32_t count = 0;
  int32_t endings = 0;            // ranges whose every buffer has been written
  bool stop = false;              // a write failed or the run unwinds: the steps end
  std::thread::id master;
  RangeMergeFailure failure{-1, -1, -1, 0};  // the writer's first failed write
};

// One range in flight: its bounds in every input, its place in the targets, its buffers and
// the tree's tables, and how its transfers went.
struct FileRangeSlot {
  const FileRangeJob* job;
  const int64_t* from;         // the range's first record in each input
  const int64_t* to;           // the next range's
  int64_t offset;              // byte place of its first record from the targets' places
  unsigned char* buffers;      // count read buffers
  unsigned char* output;       // job.buffers output buffers, one after the other
  int32_t index;               // among the slots
  int64_t queued;              // the step's buffers handed to the writer (under the writer's
                               // lock when the master writes)
  int64_t written;             // and of them written
  bool ended;                  // every buffer of the range written (under the writer's lock)
  const unsigned char** at;    // per input its current record, none once it has ended
  const unsigned char** end;   // the end of its buffered records
  int64_t* next;               // its next record to read
  uint64_t* leading;           // its current record's leading number (~0 once ended)
  uint64_t* nodeKey;           // the tree's losers (nodes 1..count-1) with their numbers
  int32_t* nodeInput;
  int32_t* winners;            // the tree build's winners, 2 * count entries
  RangeMergeFailure failure;   // how its transfers went
  StepContext* step;           // on a worker until its completion is taken
  int32_t range;               // the range it merges
};

// The leading number of a record: the first part's first eight bytes big-endian (zeros beyond a
// shorter part), inverted for a descending part. Two records whose numbers differ order as the
// numbers do.
inline uint64_t leadingOf(const FileRangeJob& job, const unsigned char* record) {
  const unsigned char* key = record + job.firstOffset;
  uint64_t v = 0;
  if (job.firstLength >= 8) [[likely]] {
    std::memcpy(&v, key, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  } else {
    for (int32_t i = 0; i < 8; ++i) v = v << 8 | (i < job.firstLength ? key[i] : 0);
  }
  return v ^ job.flip;
}

// The key order of two records as they lie in the inputs.
inline int compareKeys(const FileRangeJob& job, const unsigned char* a, const unsigned char* b) {
  return vh_compare_byte_parts(a + job.dataOffset, b + job.dataOffset, job.parts, 0,
                               job.partCount);
}

// Whether record a of input i goes before record b of input j of the same leading number in
// the merged order (place in the input decides no further: a range has one current record per
// input).
inline bool recordBefore(const FileRangeJob& job, const unsigned char* a, int32_t i,
                         const unsigned char* b, int32_t j) {
  if (a == nullptr) return false;
  if (b == nullptr) return true;
  const int c = compareKeys(job, a, b);
  return c < 0 || (c == 0 && i < j);
}

bool readFully(int fd, unsigned char* into, int64_t bytes, int64_t at, int32_t* error) {
  while (bytes > 0) {
    const ssize_t n = pread(fd, into, static_cast<size_t>(bytes), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A fault, or an input that shrank under the merge.
      *error = n < 0 ? errno : EIO;
      return false;
    }
    into += n;
    bytes -= n;
    at += n;
  }
  return true;
}

// Reads bytes of the input (whole records) from its byte `at` on, stretch by stretch, or copies
// its records from memory; a failure tells which stretch and errno.
bool readInput(const FileRangeJob& job, const RangeInput& in, unsigned char* into, int64_t bytes,
               int64_t at, RangeMergeFailure* failure) {
  if (in.table != nullptr) {
    unsigned char* const* record = in.table + at / job.span;
    for (int64_t n = bytes / job.span; n > 0; --n, into += job.span) {
      std::memcpy(into, *record++ - job.dataOffset, static_cast<size_t>(job.span));
    }
    return true;
  }
  const RangeSegment* const first = in.segments;
  const RangeSegment* const last = first + in.segmentCount;
  const RangeSegment* s =
      std::upper_bound(first, last, at,
                       [](int64_t place, const RangeSegment& g) { return place < g.start; }) -
      1;
  while (bytes > 0) {
    if (s < first || s == last) {
      failure->segment = static_cast<int32_t>(std::min(s, last - 1) - first);
      failure->error = EIO;  // beyond the input's bytes
      return false;
    }
    const int64_t within = at - s->start;
    const int64_t n = std::min(bytes, s->bytes - within);
    if (!readFully(s->fd, into, n, s->place + within, &failure->error)) {
      failure->segment = static_cast<int32_t>(s - first);
      return false;
    }
    into += n;
    bytes -= n;
    at += n;
    ++s;
  }
  return true;
}

// Writes a filled buffer at its place in every target; a failure tells which target and errno.
bool writeOut(const FileRangeJob& job, const PendingOutput& out, RangeMergeFailure* failure) {
  if (vh_write_at_places(job.targets, job.places, job.targetCount, out.place, out.data, out.bytes,
                         &failure->target, &failure->error)) {
    return true;
  }
  failure->input = kFailedTarget;
  return false;
}

// Keeps the writer's first failure and ends the steps (the caller holds the writer's lock).
void stopWriting(WriteQueue* q, const RangeMergeFailure& failure, int32_t slots) {
  if (q->failure.input == kNoFailure) q->failure = failure;
  q->stop = true;
  for (int32_t i = 0; i < slots; ++i) q->freed[i].notify_one();
}

// Hands the step's filled buffer to its writer (or writes it at once on the master thread);
// answers false once the step is to end.
bool handOver(FileRangeSlot* s, const unsigned char* data, int64_t bytes, int64_t place) {
  WriteQueue& q = *s->job->writing;
  const PendingOutput out{data, bytes, place, s};
  if (std::this_thread::get_id() == q.master) {
    RangeMergeFailure failure{kNoFailure, -1, -1, 0};
    const bool written = !q.stop && writeOut(*s->job, out, &failure);
    std::lock_guard<std::mutex> hold(q.lock);
    if (!written && !q.stop) stopWriting(&q, failure, q.room / kOutputBuffers);
    ++s->queued;
    ++s->written;
    return written;
  }
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.stop) return false;
  q.ring[(q.head + q.count) % q.room] = out;
  ++q.count;
  ++s->queued;
  q.work.notify_one();
  return true;
}

// Buffers of a step still waiting for their write when a step whose buffers all waited goes on:
// it sleeps until half of them are written, so that the writer wakes it once for every half of
// its buffers, not after each write. The writer is the merge's narrowest place, and a wake-up
// (a call into the kernel and a signal to the sleeper's processor) costs it a good part of a
// buffer's write.
inline int64_t resumeLevel(const FileRangeJob& job) { return job.buffers / 2; }

// Answers at once while the step has a free buffer; when all of them wait for their write,
// waits until no more than the resume level do. False once the step is to end.
bool awaitFreeBuffer(FileRangeSlot* s) {
  WriteQueue& q = *s->job->writing;
  std::unique_lock<std::mutex> hold(q.lock);
  if (s->queued - s->written < s->job->buffers) return !q.stop;
  const int64_t resume = resumeLevel(*s->job);
  q.freed[s->index].wait(hold, [&] { return q.stop || s->queued - s->written <= resume; });
  return !q.stop;
}

// Ends the step's range once its buffers are written, and tells the master.
void endRange(FileRangeSlot* s) {
  WriteQueue& q = *s->job->writing;
  std::unique_lock<std::mutex> hold(q.lock);
  q.freed[s->index].wait(hold, [&] { return q.stop || s->queued == s->written; });
  s->ended = true;
  ++q.endings;
  q.work.notify_one();
}

// The master thread's part: writes every buffer that waits, one after another, each handed back
// to its step once written; answers whether any waited. Once the writing has stopped the rest
// are handed back unwritten.
bool writeQueued(const FileRangeJob& job, WriteQueue* q, int32_t slots) {
  std::unique_lock<std::mutex> hold(q->lock);
  if (q->count == 0) return false;
  while (q->count > 0) {
    const PendingOutput out = q->ring[q->head];
    q->head = (q->head + 1) % q->room;
    --q->count;
    if (!q->stop) {
      hold.unlock();
      RangeMergeFailure failure{kNoFailure, -1, -1, 0};
      const bool written = writeOut(job, out, &failure);
      hold.lock();
      if (!written) stopWriting(q, failure, slots);
    }
    FileRangeSlot* slot = out.slot;
    ++slot->written;
    // The step waits for no other count: its buffers down to the resume level, or none left.
    const int64_t waiting = slot->queued - slot->written;
    if (waiting == resumeLevel(job) || waiting == 0) q->freed[slot->index].notify_one();
  }
  return true;
}

// Takes input i's next records of the range into its buffer; an input with none left ends.
bool refill(FileRangeSlot* s, int32_t i, const int64_t* last) {
  const FileRangeJob& job = *s->job;
  const RangeInput& in = job.inputs[i];
  const int64_t from = s->next[i] * job.span;
  const int64_t left = last[i] - s->next[i];
  if (left <= 0) {
    s->at[i] = nullptr;
    s->end[i] = nullptr;
    s->leading[i] = ~uint64_t{0};
    return true;
  }
  const int64_t records = std::min(job.readBytes / job.span, left);
  unsigned char* const at = s->buffers + job.readBytes * i;
  if (!readInput(job, in, at, records * job.span, from, &s->failure)) {
    s->failure.input = i;
    return false;
  }
  s->next[i] += records;
  s->at[i] = at;
  s->end[i] = at + records * job.span;
  s->leading[i] = leadingOf(job, at);
  return true;
}

// Merges the slot's range into its place in the targets.
void mergeRange(FileRangeSlot* s) {
  const FileRangeJob& job = *s->job;
  const int32_t k = job.count;
  const int32_t span = job.span;
  const int32_t length = job.length;
  const int64_t* const last = s->to;
  int64_t remaining = 0;
  for (int32_t i = 0; i < k; ++i) {
    s->next[i] = s->from[i];
    remaining += last[i] - s->from[i];
    if (!refill(s, i, last)) return;
  }
  const unsigned char** const at = s->at;
  const unsigned char** const end = s->end;
  uint64_t* const leading = s->leading;
  uint64_t* const nodeKey = s->nodeKey;
  int32_t* const nodeInput = s->nodeInput;
  auto before = [&](int32_t a, int32_t b) {
    if (leading[a] != leading[b]) return leading[a] < leading[b];
    return recordBefore(job, at[a], a, at[b], b);
  };
  // The tree: leaves at k..2k-1, each node keeps the loser of its two winners.
  int32_t* const winners = s->winners;
  for (int32_t i = 0; i < k; ++i) winners[k + i] = i;
  for (int32_t t = k - 1; t > 0; --t) {
    const int32_t a = winners[2 * t];
    const int32_t b = winners[2 * t + 1];
    const bool second = before(b, a);
    winners[t] = second ? b : a;
    nodeInput[t] = second ? a : b;
    nodeKey[t] = leading[nodeInput[t]];
  }
  int32_t w = k > 1 ? winners[1] : 0;
  // The records go into the output buffers in turn, each full one to the writer.
  int64_t handed = 0;
  unsigned char* output = s->output;
  unsigned char* full = output + job.writeBytes;
  unsigned char* o = output;
  int64_t place = s->offset;
  while (remaining > 0) {
    std::memcpy(o, at[w] + job.dataOffset, static_cast<size_t>(length));
    o += length;
    if (o == full) {
      if (!handOver(s, output, full - output, place)) return;
      place += full - output;
      ++handed;
      if (!awaitFreeBuffer(s)) return;
      output = s->output + job.writeBytes * (handed % job.buffers);
      full = output + job.writeBytes;
      o = output;
    }
    --remaining;
    at[w] += span;
    if (at[w] == end[w]) {
      if (!refill(s, w, last)) return;
    } else {
      leading[w] = leadingOf(job, at[w]);
    }
    // The winner's next record climbs from its leaf; the smaller number goes on up.
    uint64_t held = leading[w];
    int32_t player = w;
    for (int32_t t = (w + k) >> 1; t > 0; t >>= 1) {
      const uint64_t its = nodeKey[t];
      const int32_t other = nodeInput[t];
      const bool first =
          its != held ? its < held : recordBefore(job, at[other], other, at[player], player);
      nodeKey[t] = first ? held : its;
      nodeInput[t] = first ? player : other;
      held = first ? its : held;
      player = first ? other : player;
    }
    w = player;
  }
  if (o != output) handOver(s, output, o - output, place);
}

// A sample of the cut: a record of an input at its place.
struct CutSample {
  const unsigned char* record;
  int32_t input;
  int64_t place;
};

// The merged order of two records known by input and place.
bool sampleBefore(const FileRangeJob& job, const unsigned char* a, int32_t i, int64_t p,
                  const CutSample& b) {
  const int c = compareKeys(job, a, b.record);
  if (c != 0) return c < 0;
  return i != b.input ? i < b.input : p < b.place;
}

// The memory of the road. A run that unwinds while steps are in flight stops the writing (the
// steps waiting for the writer end) and ends the CPU workers (their queued steps run out), then
// frees.
struct FileRangeResources {
  void* blocks[8] = {};
  int32_t used = 0;
  bool workersOwed = false;
  WriteQueue* writing = nullptr;

  void* take(int64_t bytes) {
    void* p = vhgtmef_try(bytes);
    if (p != nullptr) blocks[used++] = p;
    return p;
  }
  ~FileRangeResources() {
    if (workersOwed) {
      {
        std::lock_guard<std::mutex> hold(writing->lock);
        writing->stop = true;
        for (int32_t i = 0; i < writing->room / kOutputBuffers; ++i) writing->freed[i].notify_one();
      }
      vh_workers_end_kind(kWorkerCpu);
    }
    for (int32_t i = used - 1; i >= 0; --i) vhfrmef(&blocks[i]);
  }
};

// Cuts the inputs into at most `wanted` ranges; bounds row r holds where range r starts in
// each input, the row after the last the inputs' sizes. Answers the ranges made, 0 when a read
// failed (*failure tells which).
int32_t cutRanges(const FileRangeJob& job, int64_t total, int32_t wanted, int64_t* bounds,
                  unsigned char* sampleBytes, CutSample* samples, int64_t sampleRoom,
                  unsigned char* probe, RangeMergeFailure* failure) {
  const int32_t k = job.count;
  const int64_t spacing = std::max<int64_t>(total / (int64_t{wanted} * kSamplesPerRange), 1);
  int64_t n = 0;
  for (int32_t i = 0; i < k; ++i) {
    const int64_t records = job.inputs[i].records;
    for (int64_t p = spacing - 1; p < records && n < sampleRoom; p += spacing) {
      unsigned char* into = sampleBytes + n * job.span;
      if (!readInput(job, job.inputs[i], into, job.span, p * job.span, failure)) {
        failure->input = i;
        return 0;
      }
      samples[n++] = CutSample{into, i, p};
    }
  }
  std::sort(samples, samples + n, [&job](const CutSample& a, const CutSample& b) {
    return sampleBefore(job, a.record, a.input, a.place, b);
  });
  for (int32_t i = 0; i < k; ++i) bounds[i] = 0;
  int32_t made = 1;
  int64_t lastPick = -1;
  for (int32_t r = 1; r < wanted; ++r) {
    const int64_t pick = n * r / wanted;
    if (pick >= n || pick == lastPick) continue;
    lastPick = pick;
    const CutSample& splitter = samples[pick];
    const int64_t* previous = bounds + static_cast<int64_t>(made - 1) * k;
    int64_t* row = bounds + static_cast<int64_t>(made) * k;
    int64_t cut = 0;
    for (int32_t i = 0; i < k; ++i) {
      // The first record of input i from the previous cut on that does not go before the
      // splitter (the cuts never go back, also over inputs that are not in order).
      int64_t lo = previous[i];
      int64_t hi = job.inputs[i].records;
      while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (!readInput(job, job.inputs[i], probe, job.span, mid * job.span, failure)) {
          failure->input = i;
          return 0;
        }
        if (sampleBefore(job, probe, i, mid, splitter)) {
          lo = mid + 1;
        } else {
          hi = mid;
        }
      }
      row[i] = lo;
      cut += lo - previous[i];
    }
    if (cut == 0) continue;  // an empty range: the row is made again by the next splitter
    ++made;
  }
  int64_t* row = bounds + static_cast<int64_t>(made) * k;
  for (int32_t i = 0; i < k; ++i) row[i] = job.inputs[i].records;
  return made;
}

void startRange(FileRangeSlot* s, const int64_t* bounds, int32_t r, int32_t* running) {
  const FileRangeJob& job = *s->job;
  s->range = r;
  s->from = bounds + static_cast<int64_t>(r) * job.count;
  s->to = s->from + job.count;
  int64_t before = 0;
  for (int32_t i = 0; i < job.count; ++i) before += s->from[i];
  s->offset = before * job.length;
  s->failure = RangeMergeFailure{kNoFailure, -1, -1, 0};
  s->queued = 0;
  s->written = 0;
  s->ended = false;
  s->step = vh_start_phase1_step(kStepMergeFileRange, s);
  // A step run inline is posted already: only its completion is left to take.
  if (s->step->onWorker == 0) s->step = nullptr;
  ++*running;
}

// Gives back the bytes of scratch inputs that lie before row (the first record of each input no
// unfinished range reads from on), in whole pages of their files; released[i]: input i's bytes
// given back so far. A page that also holds bytes still to be read stays.
void releaseStretches(const FileRangeJob& job, const int64_t* row, int64_t* released) {
  constexpr int64_t kPage = 4096;
  for (int32_t i = 0; i < job.count; ++i) {
    const RangeInput& in = job.inputs[i];
    const int64_t limit = row[i] * job.span;
    for (int32_t n = 0; n < in.segmentCount && released[i] < limit; ++n) {
      const RangeSegment& g = in.segments[n];
      const int64_t from = std::max(released[i], g.start);
      const int64_t to = std::min(limit, g.start + g.bytes);
      if (from >= to) continue;
      const int64_t first = (g.place + from - g.start + kPage - 1) / kPage * kPage;
      const int64_t last = (g.place + to - g.start) / kPage * kPage;
      // A file system without holes keeps the bytes until the file goes.
      if (last > first && fallocate(g.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                    static_cast<off_t>(first),
                                    static_cast<off_t>(last - first)) != 0)
        errno = 0;
    }
    released[i] = std::max(released[i], limit);
  }
}

// ---- the merge application's road ----

[[noreturn]] void raiseReadFailure(const FileInputEntry& e, int32_t error) {
  vhperr_raise(kMsgReadFailed, 1024, 2, kInsertText, e.name,
               static_cast<int>(std::strlen(e.name)), kInsertSystemError, &error, 4);
}

// The memory of the application's road and the descriptors it opened itself.
struct FileInputTables {
  void* block = nullptr;
  int* opened = nullptr;   // per input: a descriptor opened here, or -1
  int32_t count = 0;

  ~FileInputTables() {
    for (int32_t i = 0; opened != nullptr && i < count; ++i) {
      if (opened[i] >= 0) close(opened[i]);
    }
    if (block != nullptr) vhfrmef(&block);
  }
};

// The input entry of a merge input: its list's only file.
const FileInputEntry* entryOf(const DirectMerge* m, int32_t i) {
  const FileInputList* list = m->inputs[i].inputs;
  return list != nullptr && list->count == 1 ? &list->entries[0] : nullptr;
}

// Whether the merge and its target are of the road's kind (before any file is looked at).
bool roadOpen(const DirectMerge* m, const FileOutputs* outputs,
              const RecordProcessingControl* control) {
  if (m->keyArea != nullptr || m->removeDuplicates != 0 || m->sequenceCheck != 0 ||
      m->outSources != nullptr || m->handed != nullptr || m->variable != 0 ||
      m->inputCount < 1 || m->bytePartCount <= 0 || m->recordLength <= 0)
    return false;
  for (int32_t p = 0; p < m->bytePartCount; ++p) {
    const KeyPart& part = m->byteParts[p];
    if (part.offset < 0 || part.length <= 0 || part.offset + part.length > m->recordLength)
      return false;
  }
  if (vh_mpp_role_takes_output() != 0 || vh_records_pass_idle(control) == 0 ||
      vh_plain_fixed_target(outputs, m->recordLength) == 0)
    return false;
  for (int32_t i = 0; i < m->inputCount; ++i) {
    const FileInputEntry* e = entryOf(m, i);
    if (e == nullptr || e->name == nullptr || e->peeked != nullptr || e->peekedOpen != 0 ||
        std::strcmp(e->name, "/dev/stdin") == 0 ||
        vh_plain_fixed_entry(&m->inputs[i], *e) != m->recordLength)
      return false;
  }
  if (vhppctl_is_parallel() == 0 || vhppctl_steps_to_workers() == 0) return false;
  return vhppctl_cpu_workers() >= 2;
}

}  // namespace file_ranges
}  // namespace

void vh_step_merge_file_range(StepContext* context) {
  auto* slot = static_cast<file_ranges::FileRangeSlot*>(context->workNode);
  file_ranges::mergeRange(slot);
  file_ranges::endRange(slot);
  // A failed transfer is the slot's to report: the step itself has run.
  context->status = 42;
}

bool vh_merge_stored_by_key_ranges(const RangeFileMerge* merge, RangeMergeFailure* failure) {
  using namespace file_ranges;
  *failure = RangeMergeFailure{kNoFailure, -1, -1, 0};
  const int32_t k = merge->count;
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) total += merge->inputs[i].records;
  if (k < 1 || total == 0) return false;
  // The job and its writing outlive the resources: a run that unwinds ends the steps that read
  // them first.
  FileRangeJob job{};
  WriteQueue writing;
  FileRangeResources resources;
  const int32_t workers = std::max(vhppctl_cpu_workers(), 1);
  const auto wanted = static_cast<int32_t>(std::clamp<int64_t>(
      total / kFileRangeLeastRecords, 1, int64_t{workers} * kFileRangesPerWorker));
  const int32_t slotCount = std::min(wanted, workers);
  const KeyPart& lead = merge->parts[0];
  job.inputs = merge->inputs;
  job.count = k;
  job.span = merge->span;
  job.dataOffset = merge->dataOffset;
  job.length = merge->length;
  job.parts = merge->parts;
  job.partCount = merge->partCount;
  job.firstOffset = merge->dataOffset + lead.offset;
  job.firstLength = lead.length;
  job.flip = lead.descending != 0 ? ~uint64_t{0} : 0;
  job.targets = merge->targets;
  job.places = merge->places;
  job.targetCount = merge->targetCount;
  job.writing = &writing;
  job.buffers = kOutputBuffers;
  const int64_t share = merge->memory / slotCount;
  const int64_t writeShare = std::min(kFileRangeWriteBytes, share / (4 * job.buffers));
  const int64_t readShare = std::min(merge->readBytes, (share - writeShare) / k);
  job.readBytes = std::max<int64_t>(readShare / job.span, 1) * job.span;
  job.writeBytes = std::max<int64_t>(writeShare / job.length, 1) * job.length;
  // Per slot: the buffers, then the tables of the tree and the inputs.
  const int64_t tableBytes =
      ((static_cast<int64_t>(2 * sizeof(unsigned char*) + 3 * sizeof(int64_t) +
                             3 * sizeof(int32_t)) *
        (k + 1)) +
       63) &
      ~int64_t{63};
  const int64_t slotBytes =
      ((job.readBytes * k + job.buffers * job.writeBytes + tableBytes) + 63) & ~int64_t{63};
  const int64_t sampleRoom = int64_t{wanted} * kSamplesPerRange + k;
  auto* slots = static_cast<FileRangeSlot*>(
      resources.take(static_cast<int64_t>(sizeof(FileRangeSlot)) * slotCount));
  auto* memory = static_cast<unsigned char*>(resources.take(slotBytes * slotCount));
  writing.room = slotCount * kOutputBuffers;
  writing.ring = static_cast<PendingOutput*>(
      resources.take(static_cast<int64_t>(sizeof(PendingOutput)) * writing.room));
  writing.freed = std::make_unique<std::condition_variable[]>(static_cast<size_t>(slotCount));
  writing.master = std::this_thread::get_id();
  // The bounds, which ranges have ended and per input its first stretch not given back (as
  // many 64-bit words), the samples.
  const int64_t flags = (int64_t{wanted} + 1) / 2 + k;
  auto* bounds = static_cast<int64_t*>(resources.take(
      static_cast<int64_t>(sizeof(int64_t)) * ((wanted + 1) * k + flags) +
      static_cast<int64_t>(sizeof(CutSample)) * sampleRoom + (sampleRoom + 1) * job.span));
  if (slots == nullptr || memory == nullptr || writing.ring == nullptr || bounds == nullptr)
    return false;
  int64_t* released = bounds + static_cast<int64_t>(wanted + 1) * k;
  auto* finished = reinterpret_cast<int32_t*>(released + k);
  std::fill(released, released + k, 0);
  std::fill(finished, finished + wanted, 0);
  auto* samples =
      reinterpret_cast<CutSample*>(bounds + static_cast<int64_t>(wanted + 1) * k + flags);
  auto* sampleBytes = reinterpret_cast<unsigned char*>(samples + sampleRoom);
  unsigned char* probe = sampleBytes + sampleRoom * job.span;
  int32_t ended = 0;  // ranges 0..ended-1 have all ended
  const int32_t ranges =
      cutRanges(job, total, wanted, bounds, sampleBytes, samples, sampleRoom, probe, failure);
  if (ranges == 0) return true;
  for (int32_t s = 0; s < slotCount; ++s) {
    FileRangeSlot* slot = &slots[s];
    *slot = FileRangeSlot{};
    slot->job = &job;
    slot->index = s;
    unsigned char* at = memory + slotBytes * s;
    slot->next = reinterpret_cast<int64_t*>(at);
    slot->leading = reinterpret_cast<uint64_t*>(slot->next + k);
    slot->nodeKey = slot->leading + k;
    slot->at = reinterpret_cast<const unsigned char**>(slot->nodeKey + k);
    slot->end = slot->at + k;
    slot->nodeInput = reinterpret_cast<int32_t*>(slot->end + k);
    slot->winners = slot->nodeInput + k;
    slot->buffers = at + tableBytes;
    slot->output = slot->buffers + job.readBytes * k;
  }
  const int64_t bytes = total * job.length;
  // The targets' blocks are allocated at once where the file system can: the steps' writes then
  // find them in place instead of each reserving its own (a refusal leaves that to the writes).
  vh_reserve_places(job.targets, job.places, job.targetCount, bytes);
  // Every slot's step runs until it is taken; the first failure stops the starting.
  resources.workersOwed = true;
  int32_t started = 0;
  int32_t running = 0;
  const FileRangeSlot* failed = nullptr;
  for (int32_t s = 0; s < slotCount && started < ranges; ++s) {
    startRange(&slots[s], bounds, started++, &running);
  }
  resources.writing = &writing;
  // This thread writes the steps' buffers while they merge, takes the steps of ended ranges and
  // starts the next ranges; it sleeps only while nothing waits for it.
  int32_t endings = 0;
  while (running > 0) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgQuitRun, 1024, 0);
    bool any = writeQueued(job, &writing, slotCount);
    for (int32_t s = 0; s < slotCount; ++s) {
      StepContext* step = slots[s].step;
      if (step == nullptr) continue;
      bool rangeEnded = false;
      {
        std::lock_guard<std::mutex> hold(writing.lock);
        rangeEnded = slots[s].ended;
      }
      if (rangeEnded) {
        slots[s].step = nullptr;
        vh_wait_step(step);
        any = true;
      }
    }
    while (StepContext* done = vh_take_step_completion()) {
      int32_t type = 0;
      void* node = nullptr;
      vhPh1CpuCheck(done, &type, &node);
      if (type != kStepMergeFileRange) vhinterr("VHMRGFR", 1);
      auto* slot = static_cast<FileRangeSlot*>(node);
      --running;
      any = true;
      if (slot->failure.input != kNoFailure) {
        if (failed == nullptr) failed = slot;
        continue;
      }
      finished[slot->range] = 1;
      const int32_t before = ended;
      while (ended < ranges && finished[ended] != 0) ++ended;
      if (merge->releaseRead != 0 && ended > before) {
        releaseStretches(job, bounds + static_cast<int64_t>(ended) * k, released);
      }
      if (failed == nullptr && !writing.stop && started < ranges) {
        startRange(slot, bounds, started++, &running);
      }
    }
    if (!any && running > 0) {
      vh_check_stop_request();
      vh_serve_requests();
      std::unique_lock<std::mutex> hold(writing.lock);
      writing.work.wait_for(hold, kWriterSlice,
                            [&] { return writing.count > 0 || writing.endings != endings; });
      endings = writing.endings;
    }
  }
  resources.workersOwed = false;
  // The ranges were written at their own places and the blocks allocated ahead: a failed merge
  // leaves each target cut back to its place instead of records with gaps of zeros between.
  const bool broke = failed != nullptr || writing.failure.input != kNoFailure;
  if (broke) *failure = failed != nullptr ? failed->failure : writing.failure;
  int32_t target = -1;
  int32_t error = 0;
  if (!vh_settle_places(job.targets, job.places, job.targetCount, bytes, broke, &target, &error) &&
      !broke) {
    *failure = RangeMergeFailure{kFailedTarget, -1, target, error};
  }
  return true;
}

int vh_merge_files_by_key_ranges(DirectMerge* m, FileOutputs* outputs,
                                 const RecordProcessingControl* control) {
  using namespace file_ranges;
  if (!roadOpen(m, outputs, control)) return 0;
  const int32_t k = m->inputCount;
  const int32_t length = m->recordLength;
  EngineFile* file = outputs->controls[0]->engineFile;
  struct stat target {};
  if (fstat(file->descriptor, &target) != 0 || !S_ISREG(target.st_mode) || target.st_size != 0)
    return 0;
  FileInputTables tables;
  tables.block = vhgtmef_try(
      static_cast<int64_t>(sizeof(RangeSegment) + sizeof(RangeInput) + sizeof(int)) * k);
  if (tables.block == nullptr) return 0;
  auto* segments = static_cast<RangeSegment*>(tables.block);
  auto* inputs = reinterpret_cast<RangeInput*>(segments + k);
  tables.opened = reinterpret_cast<int*>(inputs + k);
  tables.count = k;
  for (int32_t i = 0; i < k; ++i) tables.opened[i] = -1;
  // The inputs are read by position into the steps' buffers, not mapped: the mappings' faults and
  // the giving back of their pages cost as much as the copies they spare, and every step would
  // hold up to a megabyte of each input's pages.
  int64_t total = 0;
  for (int32_t i = 0; i < k; ++i) {
    const FileInputEntry* e = entryOf(m, i);
    int fd = e->fd;
    if (e->open == 0 || e->finished != 0) {
      // Read to its end and closed by the merge's first block: opened again here.
      fd = open(e->name, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 0;
      tables.opened[i] = fd;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size % length != 0 ||
        (st.st_dev == target.st_dev && st.st_ino == target.st_ino))
      return 0;
    segments[i] = RangeSegment{fd, 0, st.st_size, 0};
    inputs[i] = RangeInput{&segments[i], 1, st.st_size / length, nullptr};
    total += inputs[i].records;
  }
  if (total == 0) return 0;
  const int targetFd = file->descriptor;
  const int64_t place = 0;
  const RangeFileMerge merge{inputs,    k,        length,    0,     length,    m->byteParts,
                             m->bytePartCount, &targetFd, &place, 1, applicationMemory(), 0,
                             kFileMergeReadBytes};
  RangeMergeFailure failure{};
  if (!vh_merge_stored_by_key_ranges(&merge, &failure)) return 0;
  vh_workers_end_kind(kWorkerCpu);
  if (failure.input == kFailedTarget) {
    vh_raise_output_write_error(outputs->controls[0], failure.error);
  }
  if (failure.input != kNoFailure) raiseReadFailure(*entryOf(m, failure.input), failure.error);
  // The records as each input's cut and the writer would have booked them; the first blocks
  // the merge read before are booked already.
  for (int32_t i = 0; i < k; ++i) {
    FileBlockReadState* in = &m->inputs[i];
    const int64_t records = inputs[i].records;
    const double rest = static_cast<double>(records) - in->recordsKept;
    auto* counters = static_cast<InputCounters*>(entryOf(m, i)->recordLevel->counters);
    if (counters != nullptr && rest > 0) {
      counters->recordsRead += rest;
      counters->bytesRead += rest * length;
      counters->longestRead = std::max(counters->longestRead, length);
      counters->longestDelivered = std::max(counters->longestDelivered, length);
    }
    in->recordsKept = static_cast<double>(records);
    in->block.count = 0;
  }
  vh_plain_target_written(outputs, total, length);
  m->outCount = 0;
  m->state = kDirectMergeDone;
  return 1;
}
