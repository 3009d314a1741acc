// The two-to-two weight table; see vh2to2.h.
#include "engine/sort/vh2to2.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {

constexpr int32_t kGrowth = 16;

// Rounds up to a multiple of 16: 0 stays 0, 1 and 16 give 16, 17 gives 32.
int32_t roundedCapacity(int32_t count) { return (count + kGrowth - 1) / kGrowth * kGrowth; }

// The zero fill matters: a new table starts with null lists and zero lengths, and a new list with
// count 0 and null arrays. A size of 0 still asks for one byte.
void* block(int64_t size) {
  void* p = vhgtmef(size > 0 ? size : 1);
  std::memset(p, 0, static_cast<size_t>(size > 0 ? size : 1));
  return p;
}

// Works on its own copy of the pointer, so the caller's field keeps the old address and must be
// overwritten or dropped.
void freeBlock(void* p) {
  if (p != nullptr) vhfrmef(&p);
}

// Arrays of the given capacity holding the first count entries of the list.
void resize(ContractionList* list, int32_t capacity) {
  auto* second = static_cast<uint8_t*>(block(capacity));
  auto* lengths = static_cast<uint8_t*>(block(capacity));
  auto* weights = static_cast<uint8_t(*)[4]>(block(4 * static_cast<int64_t>(capacity)));
  // A new list has null arrays, so there is nothing to copy. Otherwise the capacity must be at
  // least count, which is not checked here.
  if (list->count > 0) {
    std::memcpy(second, list->second, static_cast<size_t>(list->count));
    std::memcpy(lengths, list->lengths, static_cast<size_t>(list->count));
    std::memcpy(weights, list->weights, 4 * static_cast<size_t>(list->count));
  }
  freeBlock(list->second);
  freeBlock(list->lengths);
  freeBlock(list->weights);
  list->second = second;
  list->lengths = lengths;
  list->weights = weights;
}

// Gives the index of the pair's second byte, or -1. A null list counts as empty, so callers need
// not test for a first byte without pairs.
int32_t find(const ContractionList* list, uint8_t c) {
  if (list == nullptr) return -1;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->second[i] == c) return i;
  }
  return -1;
}

uint16_t weightAt(const uint8_t* w) { return static_cast<uint16_t>((w[0] << 8) | w[1]); }

void setWeight(uint8_t* w, uint16_t v) {
  w[0] = static_cast<uint8_t>(v >> 8);
  w[1] = static_cast<uint8_t>(v & 0xFF);
}

// One more than 0xFFFF would wrap to 0 and move the highest weight below all others.
uint16_t incremented(uint16_t v) {
  if (v == 0xFFFF) vhperr_raise(177, 1024, 0);
  return static_cast<uint16_t>(v + 1);
}

}  // namespace

TwoToTwoTable* vh_2to2_new() { return static_cast<TwoToTwoTable*>(block(sizeof(TwoToTwoTable))); }

void vh_2to2_free(TwoToTwoTable* table) {
  if (table == nullptr) return;
  for (auto& entry : table->entries) {
    if (entry.list == nullptr) continue;
    // With the count at 0, resize copies nothing and swaps the arrays for minimal blocks, which
    // are freed next.
    entry.list->count = 0;
    resize(entry.list, 0);
    freeBlock(entry.list->second);
    freeBlock(entry.list->lengths);
    freeBlock(entry.list->weights);
    freeBlock(entry.list);
  }
  freeBlock(table);
}

void vh_2to2_compact(ContractionList** listRef) {
  ContractionList* list = *listRef;
  if (list == nullptr) return;
  // The capacity is not stored but follows from the count, so it has to be worked out before the
  // count changes.
  const int32_t before = roundedCapacity(list->count);
  int32_t kept = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if ((list->lengths[i] & k2to2Removal) != 0) continue;
    list->second[kept] = list->second[i];
    list->lengths[kept] = list->lengths[i];
    std::memcpy(list->weights[kept], list->weights[i], 4);
    ++kept;
  }
  list->count = kept;
  if (kept == 0) {
    freeBlock(list->second);
    freeBlock(list->lengths);
    freeBlock(list->weights);
    freeBlock(list);
    *listRef = nullptr;
    return;
  }
  // Shrinks only when a whole step of 16 is saved: from 20 entries to 17 the arrays stay at 32,
  // from 17 to 16 they are replaced by arrays of 16.
  if (roundedCapacity(kept) < before) resize(list, roundedCapacity(kept));
}

void vh_2to2_put(TwoToTwoTable* table, const uint8_t* key, int32_t keyLength,
                 const uint8_t* weight, int32_t weightLength, int contraction) {
  const uint8_t b = key[0];
  if (keyLength == 1) {
    table->lengths[b] = static_cast<uint8_t>(weightLength & k2to2LengthMask);
    std::memcpy(table->entries[b].weight, weight, static_cast<size_t>(weightLength));
    for (int first = 0; first < 256; ++first) {
      ContractionList* list = table->entries[first].list;
      if (list == nullptr) continue;
      for (int32_t i = 0; i < list->count; ++i) {
        // A contraction goes when the byte is at either end: a new weight for 'c' drops both "ch"
        // and "sc". Pairs stored without the contraction mark stay.
        if ((list->lengths[i] & k2to2Contraction) != 0 && (first == b || list->second[i] == b)) {
          list->lengths[i] |= k2to2Removal;
        }
      }
      // This may free the list and clear the entry's pointer, so the local list must not be used
      // afterwards.
      vh_2to2_compact(&table->entries[first].list);
    }
    return;
  }
  // A reference, so that a new list is stored in the table entry itself.
  ContractionList*& list = table->entries[b].list;
  if (list == nullptr) list = static_cast<ContractionList*>(block(sizeof(ContractionList)));
  int32_t at = find(list, key[1]);
  if (at < 0) {
    // A count that is a multiple of 16 means the arrays are full, or not yet made at 0: they grow
    // from 0 to 16, then from 16 to 32.
    if (list->count % kGrowth == 0) resize(list, list->count + kGrowth);
    at = list->count++;
    list->second[at] = key[1];
  }
  // A pair already listed is overwritten in place, its old marks included.
  list->lengths[at] = static_cast<uint8_t>((weightLength & k2to2LengthMask) |
                                           (contraction != 0 ? k2to2Contraction : 0));
  // Clears what a longer earlier weight left behind. A pair's slot has 4 bytes, so weightLength
  // must not exceed 4.
  std::memset(list->weights[at], 0, 4);
  std::memcpy(list->weights[at], weight, static_cast<size_t>(weightLength));
}

void vh_2to2_get(const TwoToTwoTable* table, const uint8_t* key, int32_t keyLength, uint8_t* weight,
                 int32_t* weightLength, int* mark) {
  const uint8_t b = key[0];
  if (keyLength == 1) {
    *mark = table->lengths[b] & k2to2Contraction;
    *weightLength = table->lengths[b] & k2to2LengthMask;
    std::memcpy(weight, table->entries[b].weight, static_cast<size_t>(*weightLength));
    return;
  }
  const ContractionList* list = table->entries[b].list;
  const int32_t at = find(list, key[1]);
  if (at >= 0) {
    *mark = list->lengths[at] & k2to2Contraction;
    *weightLength = list->lengths[at] & k2to2LengthMask;
    std::memcpy(weight, list->weights[at], static_cast<size_t>(*weightLength));
    return;
  }
  // The pair is not listed, so its weight is put together from its bytes: lengths 2 and 2 give 4
  // bytes, while 4 and 2 would give 6 and raise the message.
  const int32_t first = table->lengths[b] & k2to2LengthMask;
  const int32_t second = table->lengths[key[1]] & k2to2LengthMask;
  if (first + second > 4) vhperr_raise(397, 1024, 0);
  std::memcpy(weight, table->entries[b].weight, static_cast<size_t>(first));
  std::memcpy(weight + first, table->entries[key[1]].weight, static_cast<size_t>(second));
  *weightLength = first + second;
  *mark = 0;
}

void vh_2to2_renumber(TwoToTwoTable* table, uint16_t w1, uint16_t w2, int mode) {
  if (mode == 2) {
    const uint16_t w = w1;
    for (int b = 0; b < 256; ++b) {
      const int32_t n = table->lengths[b] & k2to2LengthMask;
      // Steps through whole 2-byte numbers. With w = 5, the weights 4, 5, 6 become 4, 6, 7 and 5
      // is free; w2 plays no part in this mode.
      for (int32_t k = 0; k + 1 < n; k += 2) {
        uint8_t* p = table->entries[b].weight + k;
        if (weightAt(p) >= w) setWeight(p, incremented(weightAt(p)));
      }
      ContractionList* list = table->entries[b].list;
      for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        const int32_t m = list->lengths[i] & k2to2LengthMask;
        for (int32_t k = 0; k + 1 < m; k += 2) {
          uint8_t* p = list->weights[i] + k;
          if (weightAt(p) >= w) setWeight(p, incremented(weightAt(p)));
        }
      }
    }
    return;
  }
  // First the single bytes that already weigh two numbers: those starting with w1 have their
  // second number moved up if it is at least w2.
  for (int b = 0; b < 256; ++b) {
    uint8_t* p = table->entries[b].weight;
    if ((table->lengths[b] & k2to2LengthMask) == 4 && weightAt(p) == w1 && weightAt(p + 2) >= w2) {
      setWeight(p + 2, incremented(weightAt(p + 2)));
    }
  }
  for (int b = 0; b < 256; ++b) {
    if ((table->lengths[b] & k2to2LengthMask) != 2 || weightAt(table->entries[b].weight) != w1) {
      continue;
    }
    // Then the pairs whose bytes weigh one number each. With w1 = 0x10 and w2 = 0x20, bytes
    // weighing 0x10 and 0x25 become a contraction weighing 0x10, 0x26, leaving 0x10, 0x20 free.
    for (int c = 0; c < 256; ++c) {
      if ((table->lengths[c] & k2to2LengthMask) != 2) continue;
      const uint16_t wc = weightAt(table->entries[c].weight);
      if (wc < w2) continue;
      uint8_t pair[4];
      setWeight(pair, w1);
      setWeight(pair + 2, incremented(wc));
      const uint8_t key[2] = {static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
      // A two-byte key changes only the list of b, so the single-byte weights both loops test stay
      // as they were.
      vh_2to2_put(table, key, 2, pair, 4, 1);
    }
  }
}

void vh_2to2_clear_marks(TwoToTwoTable* table) {
  for (auto& entry : table->entries) {
    ContractionList* list = entry.list;
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      // The pairs keep their weights, but without the contraction mark a later one-byte put no
      // longer removes them.
      list->lengths[i] &= k2to2LengthMask;
    }
  }
}
