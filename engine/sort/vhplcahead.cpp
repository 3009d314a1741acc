// Sorted loads written at their places ahead of the final pass; see vhplcahead.h.
#include "engine/sort/vhplcahead.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/api/vhmem.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhpp1map.h"
#include "engine/sort/vhsrtcore.h"

namespace {

// Records asked for ahead of the copy: they lie anywhere in the mapped inputs.
constexpr int32_t kAheadPrefetch = 8;

// The head's size rounded up to a multiple of 64, so that buffers laid behind a 64-byte aligned
// head are aligned too: 200 bytes would take 256.
constexpr int64_t kAheadHead = (static_cast<int64_t>(sizeof(PlacedAhead)) + 63) & ~int64_t{63};

// Room a piece of lines keeps behind its last line: the line copy reads and writes a line by
// chunks only where that much follows it.
constexpr int64_t kLineSlack = 64;

// Cuts the lines of the deal into units, in key order: each of whole leading values of one
// load, about a piece of bytes; emit(unit) for each. False when the deal's counts do not give
// the loads' lines: a value's lines spread over two loads, or lines of no value.
template <typename Emit>
bool cutLineUnits(const DealtLineValues* dealt, int32_t loads, const int32_t* records,
                  int64_t most, Emit emit) {
  int32_t load = 0;
  int64_t inLoad = 0;
  int64_t place = 0;
  PlacedLineUnit unit{-1, 0, 0, 0, 0, 0};
  // Hands out the open unit, if there is one; a load of -1 marks that none is open.
  auto close = [&]() {
    if (unit.load >= 0) emit(unit);
    unit.load = -1;
  };
  for (int32_t v = 0; v < kDealtLineValues; ++v) {
    const int64_t n = dealt->lines[v];
    if (n == 0) continue;
    // Loads used up are passed before the value is placed, empty loads among them, so the value is
    // checked against the load that must hold it.
    while (load < loads && inLoad == records[load]) {
      ++load;
      inLoad = 0;
    }
    // A value has to fit whole into what its load has left. Loads of 5 and 3 records take values
    // of 3, 2 and 3 lines; values of 3, 3 and 2 fail at the second, with 2 records left for 3
    // lines.
    if (n < 0 || load == loads || records[load] - inLoad < n) return false;
    // The size is tested against an open unit alone, so a value larger than most still gets a
    // unit, of its own; the writer then copies that unit in several pieces.
    if (unit.load >= 0 && (unit.load != load || unit.bytes + dealt->bytes[v] > most)) close();
    if (unit.load < 0) unit = PlacedLineUnit{load, static_cast<int32_t>(inLoad), 0, v, place, 0};
    unit.count += static_cast<int32_t>(n);
    unit.values = v + 1;
    unit.bytes += dealt->bytes[v];
    inLoad += n;
    place += dealt->bytes[v];
  }
  close();
  // Behind the last value nothing but used-up or empty loads may follow; a load with records left
  // over makes the answer false.
  while (load < loads && inLoad == records[load]) {
    ++load;
    inLoad = 0;
  }
  return load == loads;
}

// A step's work over lines: whole units at a time.
void writePlacedLines(PlacedAhead* a, int32_t step) {
  unsigned char* const buffer = a->steps[step].buffer;
  // The exchange succeeds for the first failure alone, so the target and error kept belong to the
  // same failure when several steps fail.
  auto fail = [a](int32_t target, int32_t error) {
    int32_t none = -1;
    if (a->failed.compare_exchange_strong(none, target)) a->error = error;
  };
  while (a->failed.load(std::memory_order_relaxed) < 0 && !a->stop.load()) {
    // Pairs with the release store in vh_placed_ahead_sorted: a step that sees the new count also
    // sees the tables in their sorted order.
    const int64_t sorted = a->sorted.load(std::memory_order_acquire);
    int64_t taken = a->taken.load();
    // Claims one unit. A lost exchange reloads taken, and the bound is tested again before the
    // next try, so no two steps write the same unit.
    do {
      if (taken >= sorted) return;
    } while (!a->taken.compare_exchange_weak(taken, taken + 1));
    const PlacedLineUnit& unit = a->units[taken];
    const KeyAddress* table = a->tables[unit.load];
    int32_t i = unit.first;
    const int32_t end = unit.first + unit.count;
    int64_t at = unit.place;
    const int64_t until = unit.place + unit.bytes;
    // The copy advances i past the lines it put into the buffer, so a unit larger than the buffer
    // goes out in several writes, one behind the other.
    while (i < end) {
      const unsigned char* into =
          vh_copy_mapped_lines(a->run, table, end, &i, buffer, buffer + kPlacedAheadPiece);
      const int64_t bytes = into - buffer;
      // The unit's bytes were counted when its lines were dealt: its file changed since.
      if (bytes == 0 || at + bytes > until) {
        fail(0, EIO);
        return;
      }
      int32_t target = -1;
      int32_t error = 0;
      if (!vh_write_at_places(a->fds, a->places, a->count, at, buffer, bytes, &target, &error)) {
        fail(target, error);
        return;
      }
      at += bytes;
    }
    // The next unit starts at until whatever was copied here, so fewer bytes than counted would
    // leave a gap in the targets; it is a failure like too many.
    if (at != until) {
      fail(0, EIO);
      return;
    }
    // Counted after the whole unit is out. Units are claimed in order and a claimed one is
    // finished unless a failure is recorded, so without a failure the count stands for the first
    // units once the steps have ended.
    a->written.fetch_add(1);
  }
}

// The writer's block: its head, the steps' buffers and tailBytes behind them (*tail), 64-byte
// aligned; none when the memory or the targets to write at their places are lacking.
PlacedAhead* newPlacedAhead(const SortRunState* run, int64_t tailBytes, unsigned char** tail) {
  // The 64 bytes on top leave room to move the start up to an aligned address; block keeps the
  // address as allocated, which is the one to free.
  void* block = vhgtmef_try(64 + kAheadHead + kPlacedAheadPiece * kPlacedAheadSteps + tailBytes);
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
  *tail = buffers + kPlacedAheadPiece * kPlacedAheadSteps;
  return a;
}

// Nothing taken, written or failed yet; the loads already sorted are told.
void startPlacedAhead(PlacedAhead* a) {
  a->sorted.store(0);
  a->stop.store(false);
  a->taken.store(0);
  a->written.store(0);
  a->failed.store(-1);
  a->error = 0;
  // No load's table matches null, so this marks just the empty loads as done; otherwise an empty
  // load would hold back those behind it. The tables, counts, length and, for lines, first units
  // must be set before.
  vh_placed_ahead_sorted(a, nullptr);
}

}  // namespace

PlacedAhead* vh_placed_ahead_make(const SortRunState* run, int32_t length, int32_t loads,
                                  KeyAddress* const* tables, const int32_t* records) {
  // A record has to fit the buffer: otherwise a piece would hold zero records and a step would
  // claim nothing, again and again.
  if (length <= 0 || length > kPlacedAheadPiece || loads < 1) return nullptr;
  unsigned char* tail = nullptr;
  PlacedAhead* a = newPlacedAhead(
      run,
      static_cast<int64_t>(sizeof(KeyAddress*) + sizeof(int64_t) + sizeof(int32_t) + 1) * loads,
      &tail);
  if (a == nullptr) return nullptr;
  // The arrays follow one another by falling alignment, pointers first and bytes last, so none
  // needs padding. The lists are copied because the caller's may go before the writer does; the
  // tables themselves stay where they are.
  auto* ownTables = reinterpret_cast<KeyAddress**>(tail);
  auto* before = reinterpret_cast<int64_t*>(ownTables + loads);
  auto* counts = reinterpret_cast<int32_t*>(before + loads);
  auto* done = reinterpret_cast<uint8_t*>(counts + loads);
  int64_t total = 0;
  for (int32_t j = 0; j < loads; ++j) {
    ownTables[j] = tables[j];
    counts[j] = records[j];
    // Records of 4, 0 and 3 give 0, 4 and 4: an empty load shares its start with the load behind
    // it.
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
  startPlacedAhead(a);
  // The steps' writes, and the final pass's behind them, find the targets' blocks allocated.
  vh_reserve_places(a->fds, a->places, a->count, total * length);
  return a;
}

PlacedAhead* vh_placed_ahead_make_lines(const SortRunState* run, int32_t loads,
                                        KeyAddress* const* tables, const int32_t* records) {
  const DealtLineValues* dealt = run->dealtLines;
  // The longest line and its slack may take a quarter of the piece, 65536 bytes, which leaves a
  // unit a target of at least 196608 bytes.
  if (dealt == nullptr || loads < 1 || run->mappedLongest < 0 ||
      run->mappedLongest + kLineSlack > kPlacedAheadPiece / 4) {
    return nullptr;
  }
  // A unit aims at a piece, its last line copied by chunks too.
  const int64_t most = kPlacedAheadPiece - run->mappedLongest - kLineSlack;
  int32_t units = 0;
  // The first cut just counts the units, to size the block; the second, over the same counts,
  // gives the same units and stores them.
  if (!cutLineUnits(dealt, loads, records, most, [&](const PlacedLineUnit&) { ++units; }) ||
      units == 0) {
    return nullptr;
  }
  unsigned char* tail = nullptr;
  PlacedAhead* a = newPlacedAhead(
      run,
      static_cast<int64_t>(sizeof(PlacedLineUnit)) * units +
          static_cast<int64_t>(sizeof(KeyAddress*) + sizeof(int64_t) + 2 * sizeof(int32_t) + 1) *
              (loads + 1),
      &tail);
  if (a == nullptr) return nullptr;
  auto* ownUnits = reinterpret_cast<PlacedLineUnit*>(tail);
  auto* ownTables = reinterpret_cast<KeyAddress**>(ownUnits + units);
  auto* before = reinterpret_cast<int64_t*>(ownTables + loads + 1);
  auto* counts = reinterpret_cast<int32_t*>(before + loads + 1);
  auto* firstUnit = counts + loads + 1;
  auto* done = reinterpret_cast<uint8_t*>(firstUnit + loads + 1);
  int32_t made = 0;
  cutLineUnits(dealt, loads, records, most, [&](const PlacedLineUnit& unit) {
    ownUnits[made++] = unit;
  });
  int64_t total = 0;
  // Gives each load the index of the first unit at or behind it, and one more entry for the end.
  // Units of loads 0, 0 and 2 among three loads give 0, 2, 2, 3, so a load without units adds
  // none.
  for (int32_t j = 0, u = 0; j <= loads; ++j) {
    while (u < made && ownUnits[u].load < j) ++u;
    firstUnit[j] = j < loads ? u : made;
    if (j == loads) break;
    ownTables[j] = tables[j];
    counts[j] = records[j];
    before[j] = total;
    total += records[j];
    done[j] = 0;
  }
  a->run = run;
  a->units = ownUnits;
  a->firstUnit = firstUnit;
  a->tables = ownTables;
  a->records = counts;
  a->before = before;
  a->done = done;
  a->loads = loads;
  // Zero selects the road for lines in every function that reads length. It must be set before the
  // start below, which picks units or records by it; fixed records of length zero were refused.
  a->length = 0;
  startPlacedAhead(a);
  vh_reserve_places(a->fds, a->places, a->count,
                    ownUnits[made - 1].place + ownUnits[made - 1].bytes);
  return a;
}

void vh_placed_ahead_lines_written(const PlacedAhead* a, int64_t* lines, int64_t* bytes,
                                   int32_t* values) {
  *lines = 0;
  *bytes = 0;
  *values = 0;
  // Fixed records report nothing here. For lines, the counts are summed, while bytes and values
  // come from the last written unit, whose place and values already include the units before it.
  const int64_t written = a->length == 0 ? a->written.load() : 0;
  for (int64_t u = 0; u < written; ++u) *lines += a->units[u].count;
  if (written > 0) {
    *bytes = a->units[written - 1].place + a->units[written - 1].bytes;
    *values = a->units[written - 1].values;
  }
}

void vh_placed_ahead_sorted(PlacedAhead* a, const KeyAddress* table) {
  for (int32_t j = 0; j < a->loads; ++j) {
    if (a->tables[j] == table || a->records[j] == 0) a->done[j] = 1;
  }
  int64_t sorted = 0;
  int32_t j = 0;
  // Stops at the first load not yet sorted, as later ones may not be written before it. With
  // records 4, 0 and 3, sorting the last load first leaves the count at 0; sorting the first then
  // lifts it to 7.
  for (; j < a->loads && a->done[j] != 0; ++j) sorted += a->records[j];
  a->sorted.store(a->length == 0 ? a->firstUnit[j] : sorted, std::memory_order_release);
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
  if (a->length == 0) {
    writePlacedLines(a, step);
    return;
  }
  const int32_t length = a->length;
  const int64_t room = kPlacedAheadPiece / length;
  unsigned char* const buffer = a->steps[step].buffer;
  while (a->failed.load(std::memory_order_relaxed) < 0 && !a->stop.load()) {
    // The next piece: up to room records of the sorted loads, within one load.
    const int64_t sorted = a->sorted.load(std::memory_order_acquire);
    // The claim is worked out anew after each lost exchange, since the new first record may lie in
    // another load. The search ends within the loads because first is below sorted.
    int64_t first = a->taken.load();
    int32_t load = 0;
    int64_t fit = 0;
    do {
      if (first >= sorted) return;
      load = 0;
      while (a->before[load] + a->records[load] <= first) ++load;
      // With records of 100 bytes room is 2621. If the first load has 3000 records and 5000 are
      // sorted, the claim at 2621 takes 379, to the load's end, and the next starts at 3000.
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
        // A record need not start on a cache line: 100 bytes from offset 60 of a line reach a
        // third one, which the steps of 64 miss and the last byte finds.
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
    // Added after the write has succeeded, so a piece that failed is not counted; the control
    // reads the total once the steps have ended.
    a->written.fetch_add(fit);
  }
}

PlacedAhead* vh_take_placed_ahead(SortRunState* run) {
  PlacedAhead* a = run->placedAhead;
  // The run lets go of the writer, so the caller owns it and has to free it.
  run->placedAhead = nullptr;
  return a;
}

void vh_free_placed_ahead(PlacedAhead* a) {
  if (a == nullptr) return;
  // The address is read out first, because the field lies in the very block that is freed. The
  // destructor is called by hand as the object was built in place.
  void* block = a->block;
  a->~PlacedAhead();
  vhfrmef(&block);
}

void vh_cut_back_placed_ahead(const PlacedAhead* a) {
  if (a == nullptr) return;
  for (int32_t t = 0; t < a->count; ++t) {
    // A cut that fails is passed over and the remaining targets are still cut; errno is cleared so
    // that it does not linger.
    if (ftruncate(a->fds[t], static_cast<off_t>(a->places[t])) != 0) errno = 0;
  }
}

void vh_cancel_placed_ahead(SortRunState* run) {
  PlacedAhead* a = vh_take_placed_ahead(run);
  // The cut needs the descriptors and places held in the block, so it comes before the freeing.
  // Both calls accept null, which makes this harmless when nothing was written ahead.
  vh_cut_back_placed_ahead(a);
  vh_free_placed_ahead(a);
}
