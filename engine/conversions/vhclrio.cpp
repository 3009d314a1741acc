// Sort-core services of the conversion modules; see vhclrio.h.
#include "engine/conversions/vhclrio.h"

#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhqueue.h"
#include "engine/records/vhfreq.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhmrgbuf.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhworker.h"

namespace {

// What the wait for a completed write of a set asks about.
struct CompletedWrite {
  const MergeBufferSet* set;
  // Entries below this index are not looked at, even when their writes have completed.
  int32_t from;
  // Set by writeCompleted only on success; the caller starts it at -1.
  int32_t found;
};

// Condition polled by vh_wait_until: 1 ends the wait, 0 continues it. The lowest completed index
// is reported, not the write that finished first.
int writeCompleted(void* argument, void*) {
  auto* wait = static_cast<CompletedWrite*>(argument);
  for (int32_t i = wait->from; i < wait->set->count; ++i) {
    const IoRequest* io = wait->set->entries[i].pendingWrite;
    if (io == nullptr) continue;
    // The flag is a plain integer set while this code polls, so it is read atomically; acquire
    // keeps later reads of the request from moving ahead of it. The const_cast is there because
    // atomic_ref is built on a non-const object.
    const std::atomic_ref<std::int32_t> done(const_cast<IoRequest*>(io)->completed);
    if (done.load(std::memory_order_acquire) != 0) {
      wait->found = i;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t vh_wait_request_done(const MergeBufferSet* owner, int32_t from) {
  bool inFlight = false;
  for (int32_t i = from; i < owner->count && !inFlight; ++i) {
    inFlight = owner->entries[i].pendingWrite != nullptr;
  }
  // Without this early answer the wait below could not end, since its condition needs at least one
  // pending write.
  if (!inFlight) return -1;
  CompletedWrite wait{owner, from, -1};
  vh_wait_until(writeCompleted, &wait, nullptr);
  return wait.found;
}

void vhclrio(MergeBufferSet* set, SortworkWriteContext* context) {
  if (set == nullptr) return;
  for (;;) {
    // The scan restarts at 0 on each pass, because completions come out of order and any entry may
    // have been cleared meanwhile.
    int32_t first = 0;
    while (first < set->count && set->entries[first].pendingWrite == nullptr) ++first;
    if (first == set->count) return;
    // The writes complete in any order: each is booked as it is reported.
    const int32_t i = vh_wait_request_done(set, first);
    // Also catches -1, which would otherwise index in front of the entries.
    if (i < first) vhinterr("VHCLRIO", 1);
    MergeBufferEntry* entry = &set->entries[i];
    IoRequest* io = entry->pendingWrite;
    SortworkRequest* transfer = io->part->transfer;
    // A part with a transfer is a sortwork write and has to point back to this very request; a
    // part without one is an engine-file write, whose request is released here after its check.
    if (transfer != nullptr) {
      if (transfer->io != io) vhinterr("VHCLRIO", 1);
      vhsw_wait_transfer(transfer);
      vhsw_check_write(context->directories, context->string, transfer);
    } else {
      vh_wait_worker_request(io);
      vhfwrtp(io->part->fileRequest);
      vh_free_io_request(&io);
    }
    // The free above works on the local pointer, so the entry must be cleared here in both
    // branches. This is also what lets the loop advance: an entry left set would be found again on
    // the next pass.
    entry->pendingWrite = nullptr;
  }
}

double vh_estimate_memory(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                          int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11,
                          int32_t a12, int32_t a13, int32_t a14, int32_t a15, int32_t a16,
                          int32_t a17, int64_t a18, int32_t a19, int64_t a20) {
  // A zero divisor gives 0, so the terms built on that quotient drop out instead of trapping.
  auto div = [](int32_t x, int32_t y) -> int64_t { return y != 0 ? x / y : 0; };
  // Rounds up to a multiple of 512 before multiplying: a5 = 1000 and a6 = 10 give 800, which
  // becomes 1024 for each a1.
  const int64_t t1 = int64_t{a1} * ((8 * div(a5, a6) + 511) / 512 * 512);
  const int64_t t2 = int64_t{a1} * a5;
  const int64_t t3 = int64_t{a2} * a3;
  const int64_t t4 = int64_t{a8} * (a7 + div(a7, a9) * a12);
  const int64_t t5 = 16 * div(a7, a9) * a17;
  const int64_t t6 = a18;
  const int64_t t7 = div(a2, a4) * a10 * a3;
  const int64_t t8 = 2 * div(a7, a9) * a11;
  // The first operand is already a double, so the 32-bit values are added in floating point and
  // cannot overflow an int.
  const double t9 = static_cast<double>(a13) + a14 + a15 + a19 + static_cast<double>(a20);
  const int64_t t10 = int64_t{a1} * a16;
  const int64_t t11 = 16 * int64_t{a1} + 8 * int64_t{a1};
  return static_cast<double>(t1) + static_cast<double>(t2) + static_cast<double>(t3) +
         static_cast<double>(t4) + static_cast<double>(t5) + static_cast<double>(t6) +
         static_cast<double>(t7) + static_cast<double>(t8) + t9 + static_cast<double>(t10) +
         static_cast<double>(t11);
}

// Leaves the area untouched when it has no partitions. The first partition's entries are expected
// at tableCursor already, as they are never moved; tableCursor itself does not advance.
void vh_join_partitions(RecordStorageArea* area) {
  KatPartition* first = area->partitions;
  if (first == nullptr) return;
  area->entryCount = first->filledCount;
  area->workCounter = first->sliceRecordCursor - first->sliceRecordStart;
  area->shortestRecord = first->shortestRecord;
  area->nullKeyFlag = first->nullKeyFlag;
  // Next free slot: with 3 entries in the first partition and 2 in the second, the second goes to
  // slot 3 and the third partition to slot 5.
  KeyAddress* at = area->tableCursor + first->filledCount;
  for (KatPartition* p = first->next; p != nullptr; p = p->next) {
    if (p->filledCount > 0) {
      // memmove, because a slice may overlap its destination when the gap to close is smaller than
      // the slice.
      std::memmove(at, p->sliceTableStart, sizeof(KeyAddress) * static_cast<size_t>(p->filledCount));
    }
    at += p->filledCount;
    area->entryCount += p->filledCount;
    area->workCounter += p->sliceRecordCursor - p->sliceRecordStart;
    // Partitions without entries take part in this minimum and in the flag too.
    if (p->shortestRecord < area->shortestRecord) area->shortestRecord = p->shortestRecord;
    area->nullKeyFlag |= p->nullKeyFlag;
  }
  area->recordCursor = area->areaStart + area->workCounter;
}
