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
  const int64_t bytes = 64 + kAheadHead + kPlacedAheadPiece +
                        static_cast<int64_t>(sizeof(KeyAddress*) + sizeof(int32_t) + 1) * loads;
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
  a->buffer = at + kAheadHead;
  auto* ownTables = reinterpret_cast<KeyAddress**>(a->buffer + kPlacedAheadPiece);
  auto* counts = reinterpret_cast<int32_t*>(ownTables + loads);
  auto* done = reinterpret_cast<uint8_t*>(counts + loads);
  for (int32_t j = 0; j < loads; ++j) {
    ownTables[j] = tables[j];
    counts[j] = records[j];
    done[j] = records[j] == 0 ? 1 : 0;
  }
  a->tables = ownTables;
  a->records = counts;
  a->done = done;
  a->loads = loads;
  a->length = length;
  int32_t sorted = 0;
  while (sorted < loads && done[sorted] != 0) ++sorted;
  a->sorted.store(sorted);
  a->stop.store(false);
  a->load = 0;
  a->next = 0;
  a->written = 0;
  a->failed = -1;
  a->error = 0;
  return a;
}

void vh_placed_ahead_sorted(PlacedAhead* a, const KeyAddress* table) {
  for (int32_t j = 0; j < a->loads; ++j) {
    if (a->tables[j] == table) a->done[j] = 1;
  }
  int32_t sorted = a->sorted.load(std::memory_order_relaxed);
  while (sorted < a->loads && a->done[sorted] != 0) ++sorted;
  a->sorted.store(sorted, std::memory_order_release);
}

bool vh_placed_ahead_waits(const PlacedAhead* a) {
  if (a->failed >= 0 || a->stop.load(std::memory_order_relaxed)) return false;
  const int32_t sorted = a->sorted.load(std::memory_order_acquire);
  int32_t load = a->load;
  int32_t next = a->next;
  // Loads written whole, and empty ones, are passed.
  while (load < sorted && next >= a->records[load]) {
    ++load;
    next = 0;
  }
  return load < sorted;
}

void vh_write_placed_ahead(PlacedAhead* a) {
  const int32_t length = a->length;
  const int32_t room = static_cast<int32_t>(kPlacedAheadPiece / length);
  while (a->failed < 0 && !a->stop.load(std::memory_order_relaxed)) {
    const int32_t sorted = a->sorted.load(std::memory_order_acquire);
    while (a->load < sorted && a->next >= a->records[a->load]) {
      ++a->load;
      a->next = 0;
    }
    if (a->load >= sorted) break;
    KeyAddress* const table = a->tables[a->load];
    const int32_t count = a->records[a->load];
    const int32_t fit = std::min(room, count - a->next);
    unsigned char* into = a->buffer;
    for (int32_t i = a->next, end = a->next + fit; i < end; ++i, into += length) {
      if (i + kAheadPrefetch < count) {
        const unsigned char* ahead = table[i + kAheadPrefetch];
        for (int32_t b = 0; b < length; b += 64) __builtin_prefetch(ahead + b);
        __builtin_prefetch(ahead + length - 1);
      }
      std::memcpy(into, table[i], static_cast<size_t>(length));
    }
    const int64_t bytes = int64_t{fit} * length;
    if (!vh_write_at_places(a->fds, a->places, a->count, a->written * length, a->buffer, bytes,
                            &a->failed, &a->error)) {
      break;
    }
    a->written += fit;
    a->next += fit;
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
