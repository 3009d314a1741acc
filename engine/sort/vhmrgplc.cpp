// The outputs of a final pass written at their places; see vhmrgplc.h.
#include "engine/sort/vhmrgplc.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int kMsgWriteFailed = 75;  // unable to write to file "%.*s"

// The run's outputs a road may write: the sink's placed targets, or the run's own descriptors;
// answers how many (0: none).
int32_t targetsOf(const SortRunState* run, int* fds, int32_t room) {
  if (run->sink != nullptr) {
    if (run->placedTargets == nullptr || run->placedWritten == nullptr ||
        run->placedFailed == nullptr ||
        (run->mappedLines != 0 && run->placedLinesWritten == nullptr))
      return 0;
    return run->placedTargets(run->sinkContext, fds, room);
  }
  // The run's own descriptors take records as they are stored: lines go through a sink.
  if (run->mappedLines != 0) return 0;
  if (run->outputCount < 1 || run->outputCount > room || run->outputFds == nullptr) return 0;
  std::copy(run->outputFds, run->outputFds + run->outputCount, fds);
  return run->outputCount;
}

}  // namespace

struct PlacedWriteQueue {
  // A buffer handed over: its bytes and where they go.
  struct Pending {
    const unsigned char* data;
    int64_t bytes;
    int64_t offset;
  };
  // One gatherer's ring: its buffers and their hand-overs, the gatherer's buffer b's in
  // pending[b % buffers]; how many it handed over (its own to move) and how many of them are
  // written (the token holder's), and the ranges it gathered whole (its own) and those the master
  // saw.
  struct alignas(64) Ring {
    unsigned char* buffers;
    Pending* pending;
    std::atomic<int64_t> handed;
    std::atomic<int64_t> written;
    std::atomic<int64_t> ranges;
    int64_t rangesSeen;           // the master's
  };
  const int* fds;
  const int64_t* places;
  int32_t count;
  Ring* rings;
  int32_t ringCount;
  int32_t buffers;               // per ring
  int64_t bufferBytes;
  int32_t next;                  // the ring the master looks at first
  // Moves with every ended range; the master sleeps on it (asleep: 1).
  alignas(64) std::atomic<uint32_t> work;
  std::atomic<uint32_t> asleep;
  std::atomic<bool> stop;
  std::atomic<bool> token;       // held by the one thread that writes
  int32_t failed;                // the first failed write: its target (-1 none) and errno
  int32_t error;
};

namespace {

// Sleeps while *word holds seen, at most milliseconds.
void sleepOn(std::atomic<uint32_t>* word, uint32_t seen, int32_t milliseconds) {
  timespec limit{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen, &limit,
          nullptr, 0);
}

void wake(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

// Moves the word and wakes its sleeper, if one sleeps.
void signal(std::atomic<uint32_t>* word, std::atomic<uint32_t>* asleep) {
  word->fetch_add(1);
  if (asleep->load() != 0) wake(word);
}

// A gatherer whose buffers all wait while another thread writes looks for the token again after
// this pause.
constexpr auto kGathererPause = std::chrono::microseconds(50);

// Writes one buffer; keeps the first failure and stops the queue (the token's holder).
void writePending(PlacedWriteQueue* q, const PlacedWriteQueue::Pending& p) {
  if (q->stop.load(std::memory_order_relaxed)) return;
  int32_t target = -1;
  int32_t error = 0;
  if (!vh_write_at_places(q->fds, q->places, q->count, p.offset, p.data, p.bytes, &target,
                          &error)) {
    q->failed = target;
    q->error = error;
    vh_placed_queue_stop(q);
  }
}

// Writes the ring's waiting buffers (the caller holds the token); answers whether any waited.
bool writeRing(PlacedWriteQueue* q, PlacedWriteQueue::Ring& ring) {
  bool any = false;
  int64_t written = ring.written.load(std::memory_order_relaxed);
  while (written < ring.handed.load(std::memory_order_acquire)) {
    writePending(q, ring.pending[written % q->buffers]);
    ring.written.store(++written, std::memory_order_release);
    any = true;
  }
  return any;
}

// Takes the token when it is free and writes what waits in own (none: in every ring); answers
// whether the token was had.
bool tryWrite(PlacedWriteQueue* q, PlacedWriteQueue::Ring* own, bool* any) {
  if (q->token.load(std::memory_order_relaxed) ||
      q->token.exchange(true, std::memory_order_acquire)) {
    return false;
  }
  bool wrote = false;
  if (own != nullptr) {
    wrote = writeRing(q, *own);
  } else {
    for (int32_t n = 0; n < q->ringCount; ++n) {
      wrote = writeRing(q, q->rings[(q->next + n) % q->ringCount]) || wrote;
    }
    q->next = (q->next + 1) % q->ringCount;
  }
  q->token.store(false, std::memory_order_release);
  if (any != nullptr) *any = wrote;
  return true;
}

// The queue's memory: the queue from its first cache line on, its rings, then every ring's
// hand-overs.
constexpr int64_t kQueueAlign = alignof(PlacedWriteQueue);
constexpr int64_t kQueueHead =
    (static_cast<int64_t>(sizeof(PlacedWriteQueue)) + 63) & ~int64_t{63};

}  // namespace

int64_t vh_placed_queue_bytes(int32_t rings, int32_t buffers) {
  // Room to align the queue's start to its cache line.
  return kQueueAlign + kQueueHead + static_cast<int64_t>(sizeof(PlacedWriteQueue::Ring)) * rings +
         static_cast<int64_t>(sizeof(PlacedWriteQueue::Pending)) * rings * buffers;
}

PlacedWriteQueue* vh_placed_queue_make(void* memory, const int* fds, const int64_t* places,
                                       int32_t count, unsigned char* rings, int64_t ringBytes,
                                       int32_t ringCount, int32_t buffers, int64_t bufferBytes) {
  const auto start = reinterpret_cast<uintptr_t>(memory);
  memory = reinterpret_cast<void*>((start + kQueueAlign - 1) & ~uintptr_t{kQueueAlign - 1});
  auto* q = new (memory) PlacedWriteQueue();
  q->rings = reinterpret_cast<PlacedWriteQueue::Ring*>(static_cast<unsigned char*>(memory) +
                                                       kQueueHead);
  auto* pending = reinterpret_cast<PlacedWriteQueue::Pending*>(q->rings + ringCount);
  for (int32_t r = 0; r < ringCount; ++r) {
    auto* ring = new (&q->rings[r]) PlacedWriteQueue::Ring();
    ring->buffers = rings + ringBytes * r;
    ring->pending = pending + static_cast<int64_t>(buffers) * r;
    ring->handed.store(0);
    ring->written.store(0);
    ring->ranges.store(0);
    ring->rangesSeen = 0;
  }
  q->fds = fds;
  q->places = places;
  q->count = count;
  q->ringCount = ringCount;
  q->buffers = buffers;
  q->bufferBytes = bufferBytes;
  q->next = 0;
  q->work.store(0);
  q->asleep.store(0);
  q->stop.store(false);
  q->token.store(false);
  q->failed = -1;
  q->error = 0;
  return q;
}

void vh_placed_queue_end(PlacedWriteQueue* q) {
  for (int32_t r = 0; r < q->ringCount; ++r) q->rings[r].~Ring();
  q->~PlacedWriteQueue();
}

unsigned char* vh_placed_buffer(MergePlacedWrite* w, int64_t* bytes) {
  PlacedWriteQueue* q = w->queue;
  PlacedWriteQueue::Ring& ring = q->rings[w->ring];
  const int64_t handed = ring.handed.load(std::memory_order_relaxed);
  while (!q->stop.load() && handed - ring.written.load(std::memory_order_acquire) >= q->buffers) {
    if (!tryWrite(q, &ring, nullptr)) std::this_thread::sleep_for(kGathererPause);
  }
  if (q->stop.load()) return nullptr;
  *bytes = q->bufferBytes;
  return ring.buffers + q->bufferBytes * (handed % q->buffers);
}

bool vh_placed_hand_over(MergePlacedWrite* w, const unsigned char* data, int64_t bytes) {
  PlacedWriteQueue* q = w->queue;
  PlacedWriteQueue::Ring& ring = q->rings[w->ring];
  const PlacedWriteQueue::Pending p{data, bytes, w->offset};
  w->offset += bytes;
  if (q->stop.load()) return false;
  const int64_t handed = ring.handed.load(std::memory_order_relaxed);
  ring.pending[handed % q->buffers] = p;
  ring.handed.store(handed + 1, std::memory_order_release);
  tryWrite(q, &ring, nullptr);
  return !q->stop.load();
}

void vh_placed_range_gathered(MergePlacedWrite* w) {
  PlacedWriteQueue* q = w->queue;
  q->rings[w->ring].ranges.fetch_add(1, std::memory_order_release);
  signal(&q->work, &q->asleep);
}

bool vh_placed_queue_write(PlacedWriteQueue* q) {
  bool any = false;
  tryWrite(q, nullptr, &any);
  return any;
}

bool vh_placed_queue_gathered(PlacedWriteQueue* q, int32_t r) {
  PlacedWriteQueue::Ring& ring = q->rings[r];
  const int64_t ranges = ring.ranges.load(std::memory_order_acquire);
  if (ranges == ring.rangesSeen) return false;
  ++ring.rangesSeen;
  return true;
}

void vh_placed_queue_wait(PlacedWriteQueue* q, int32_t milliseconds) {
  const uint32_t seen = q->work.load();
  q->asleep.store(1);
  bool ready = q->stop.load();
  for (int32_t r = 0; r < q->ringCount && !ready; ++r) {
    const PlacedWriteQueue::Ring& ring = q->rings[r];
    ready = (!q->token.load() && ring.written.load() < ring.handed.load()) ||
            ring.ranges.load() != ring.rangesSeen;
  }
  if (!ready) sleepOn(&q->work, seen, milliseconds);
  q->asleep.store(0);
}

bool vh_placed_queue_drained(PlacedWriteQueue* q) {
  for (int32_t r = 0; r < q->ringCount; ++r) {
    const PlacedWriteQueue::Ring& ring = q->rings[r];
    if (ring.written.load(std::memory_order_relaxed) < ring.handed.load(std::memory_order_acquire))
      return false;
  }
  return true;
}

bool vh_placed_queue_failure(PlacedWriteQueue* q, int32_t* target, int32_t* error) {
  if (q->failed < 0) return false;
  *target = q->failed;
  *error = q->error;
  return true;
}

void vh_placed_queue_stop(PlacedWriteQueue* q) {
  q->stop.store(true);
  signal(&q->work, &q->asleep);
}

int32_t vh_placed_targets(const SortRunState* run, int* fds, int64_t* places, int32_t room) {
  room = std::min(room, kMostPlacedTargets);
  const int32_t count = targetsOf(run, fds, room);
  if (count <= 0 || count > room) return 0;
  struct stat seen[kMostPlacedTargets];
  for (int32_t i = 0; i < count; ++i) {
    struct stat st {};
    const int flags = fcntl(fds[i], F_GETFL);
    // Writes at a place need a regular file that does not append.
    if (fstat(fds[i], &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || (flags & O_APPEND) != 0)
      return 0;
    for (int32_t j = 0; j < i; ++j) {
      if (seen[j].st_dev == st.st_dev && seen[j].st_ino == st.st_ino) return 0;
    }
    seen[i] = st;
    const off_t at = lseek(fds[i], 0, SEEK_CUR);
    if (at < 0) return 0;
    places[i] = at;
  }
  return count;
}

bool vh_write_at_places(const int* fds, const int64_t* places, int32_t count, int64_t offset,
                        const unsigned char* data, int64_t bytes, int32_t* failed, int32_t* error) {
  for (int32_t t = 0; t < count; ++t) {
    const unsigned char* from = data;
    int64_t left = bytes;
    int64_t at = places[t] + offset;
    while (left > 0) {
      const ssize_t n = pwrite(fds[t], from, static_cast<size_t>(left), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        *failed = t;
        *error = n < 0 ? errno : ENOSPC;
        return false;
      }
      from += n;
      left -= n;
      at += n;
    }
  }
  return true;
}

void vh_reserve_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes) {
  if (bytes <= 0) return;
  for (int32_t t = 0; t < count; ++t) {
    if (fallocate(fds[t], 0, static_cast<off_t>(places[t]), static_cast<off_t>(bytes)) != 0) {
      errno = 0;
    }
  }
}

bool vh_settle_places(const int* fds, const int64_t* places, int32_t count, int64_t bytes,
                      bool failed, int32_t* target, int32_t* error) {
  for (int32_t t = 0; t < count && !failed; ++t) {
    if (lseek(fds[t], static_cast<off_t>(places[t] + bytes), SEEK_SET) < 0) {
      *target = t;
      *error = errno;
      failed = true;
    }
  }
  if (!failed) return true;
  for (int32_t t = 0; t < count; ++t) {
    if (ftruncate(fds[t], static_cast<off_t>(places[t])) != 0) errno = 0;
  }
  return false;
}

void vh_placed_written(SortRunState* run, int64_t records) {
  run->recordsOut += records;
  if (run->sink != nullptr) run->placedWritten(run->sinkContext, records);
}

void vh_placed_lines_written(SortRunState* run, int64_t lines, int64_t bytes) {
  run->recordsOut += lines;
  if (run->sink != nullptr) run->placedLinesWritten(run->sinkContext, lines, bytes);
}

void vh_placed_failed(SortRunState* run, int32_t target, int error) {
  if (run->sink != nullptr) run->placedFailed(run->sinkContext, target, error);
  vhperr_raise(kMsgWriteFailed, 1024, 2, kInsertText, "output", 6, kInsertSystemError, &error, 4);
}
