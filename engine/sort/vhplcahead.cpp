// Sorted loads written at their places ahead of the final pass; see vhplcahead.h.
#include "engine/sort/vhplcahead.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/api/vhmem.h"
#include "engine/sort/vhsrtcore.h"

namespace {

// Records asked for ahead of the copy: they lie anywhere in the mapped inputs.
constexpr int32_t kAheadPrefetch = 8;

constexpr int64_t kAheadHead = (static_cast<int64_t>(sizeof(PlacedAhead)) + 63) & ~int64_t{63};

}  // namespace

PlacedAhead* vh_placed_ahead_make(const SortRunState* run, int32_t length, int32_t loads,
                                  KeyAddress* const* tables, const int32_t* records) {
  if (length <= 0 || length > kPlacedAheadPiece || loads < 1) return nullptr;
  const int64_t bytes =
      64 + kAheadHead + kPlacedAheadPiece * kPlacedAheadSteps +
      static_cast<int64_t>(sizeof(KeyAddress*) + sizeof(int64_t) + sizeof(int32_t) + 1) * loads;
  void* block = vhgtmef_try(bytes);
  if (block == nullptr) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(block);
  auto* at = reinterpret_cast<unsigned char*>((start + 63) & ~uintptr_t{63});
  auto* a = new (at) PlacedAhead();
  a->block = block;
  a->count = vh_placed_targets(run, a->fds, a->places, kMostPlacedTargets);
  if (a->count == 0) {
    vh_free_placed_ahead(a);
    return nullptr;
  }
  unsigned char* buffers = at + kAheadHead;
  for (int32_t k = 0; k < kPlacedAheadSteps; ++k) {
    a->steps[k] = PlacedAheadStep{a, buffers + kPlacedAheadPiece * k};
  }
  auto* ownTables = reinterpret_cast<KeyAddress**>(buffers + kPlacedAheadPiece * kPlacedAheadSteps);
  auto* before = reinterpret_cast<int64_t*>(ownTables + loads);
  auto* counts = reinterpret_cast<int32_t*>(before + loads);
  auto* done = reinterpret_cast<uint8_t*>(counts + loads);
  int64_t total = 0;
  for (int32_t j = 0; j < loads; ++j) {
    ownTables[j] = tables[j];
    counts[j] = records[j];
    before[j] = total;
    total += records[j];
    done[j] = 0;
  }
  a->tables = ownTables;
  a->records = counts;
  a->before = before;
  a->done = done;
  a->loads = loads;
  a->length = length;
  a->sorted.store(0);
  a->stop.store(false);
  a->taken.store(0);
  a->written.store(0);
  a->failed.store(-1);
  a->error = 0;
  vh_placed_ahead_sorted(a, nullptr);
  // The steps' writes, and the final pass's behind them, find the targets' blocks allocated.
  vh_reserve_places(a->fds, a->places, a->count, total * length);
  return a;
}

void vh_placed_ahead_sorted(PlacedAhead* a, const KeyAddress* table) {
  for (int32_t j = 0; j < a->loads; ++j) {
    if (a->tables[j] == table || a->records[j] == 0) a->done[j] = 1;
  }
  int64_t sorted = 0;
  for (int32_t j = 0; j < a->loads && a->done[j] != 0; ++j) sorted += a->records[j];
  a->sorted.store(sorted, std::memory_order_release);
}

bool vh_placed_ahead_all_sorted(const PlacedAhead* a) {
  for (int32_t j = 0; j < a->loads; ++j) {
    if (a->done[j] == 0) return false;
  }
  return true;
}

bool vh_placed_ahead_waits(const PlacedAhead* a) {
  return a->failed.load(std::memory_order_acquire) < 0 && !a->stop.load() &&
         a->taken.load() < a->sorted.load(std::memory_order_acquire);
}

void vh_write_placed_ahead(PlacedAhead* a, int32_t step) {
  const int32_t length = a->length;
  const int64_t room = kPlacedAheadPiece / length;
  unsigned char* const buffer = a->steps[step].buffer;
  while (a->failed.load(std::memory_order_relaxed) < 0 && !a->stop.load()) {
    // The next piece: up to room records of the sorted loads, within one load.
    const int64_t sorted = a->sorted.load(std::memory_order_acquire);
    int64_t first = a->taken.load();
    int32_t load = 0;
    int64_t fit = 0;
    do {
      if (first >= sorted) return;
      load = 0;
      while (a->before[load] + a->records[load] <= first) ++load;
      fit = std::min({room, sorted - first, a->before[load] + a->records[load] - first});
    } while (!a->taken.compare_exchange_weak(first, first + fit));
    KeyAddress* const table = a->tables[load];
    const int32_t count = a->records[load];
    const auto from = static_cast<int32_t>(first - a->before[load]);
    unsigned char* into = buffer;
    for (int32_t i = from, end = from + static_cast<int32_t>(fit); i < end; ++i, into += length) {
      if (i + kAheadPrefetch < count) {
        const unsigned char* ahead = table[i + kAheadPrefetch];
        for (int32_t b = 0; b < length; b += 64) __builtin_prefetch(ahead + b);
        __builtin_prefetch(ahead + length - 1);
      }
      std::memcpy(into, table[i], static_cast<size_t>(length));
    }
    int32_t target = -1;
    int32_t error = 0;
    if (!vh_write_at_places(a->fds, a->places, a->count, first * length, buffer, fit * length,
                            &target, &error)) {
      int32_t none = -1;
      if (a->failed.compare_exchange_strong(none, target)) a->error = error;
      return;
    }
    a->written.fetch_add(fit);
  }
}

PlacedAhead* vh_take_placed_ahead(SortRunState* run) {
  PlacedAhead* a = run->placedAhead;
  run->placedAhead = nullptr;
  return a;
}

void vh_free_placed_ahead(PlacedAhead* a) {
  if (a == nullptr) return;
  void* block = a->block;
  a->~PlacedAhead();
  vhfrmef(&block);
}

void vh_cut_back_placed_ahead(const PlacedAhead* a) {
  if (a == nullptr) return;
  for (int32_t t = 0; t < a->count; ++t) {
    if (ftruncate(a->fds[t], static_cast<off_t>(a->places[t])) != 0) errno = 0;
  }
}

void vh_cancel_placed_ahead(SortRunState* run) {
  PlacedAhead* a = vh_take_placed_ahead(run);
  vh_cut_back_placed_ahead(a);
  vh_free_placed_ahead(a);
}
