// Comparison sort kernels. One quicksort skeleton, instantiated per key class with the class's
// comparison inlined: ranges of 12 or more entries are partitioned around a median of three, the
// smaller side first and the larger pushed on a fixed stack of 32 ranges (enough for any 32-bit
// count); smaller ranges, and ranges a partition found already ordered, are finished by an
// insertion sort that gives up on an ordered-looking range after 10 out-of-place entries.
// Plain byte keys of a bucket's size are sorted as entries that carry their first eight key
// bytes as one number.
#include "engine/sort/vhqsort.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kPartitionMinimum = 12;
constexpr int32_t kInsertionBudget = 10;
constexpr int kRangeStackSize = 32;

// Insertion sort of [lo, hi]; answers false (leaving the range permuted but whole) when the 11th
// entry out of place is met. Equal keys are never passed.
template <class Entry, class Compare>
inline bool insertionSort(Entry* e, int32_t lo, int32_t hi, const Compare& cmp) {
  int budget = kInsertionBudget;
  for (int32_t k = lo + 1; k <= hi; ++k) {
    const Entry x = e[k];
    if (cmp(x, e[k - 1]) >= 0) continue;
    if (--budget < 0) return false;
    int32_t p = k - 1;
    e[k] = e[p];
    while (p > lo && cmp(e[p - 1], x) > 0) {
      e[p] = e[p - 1];
      --p;
    }
    e[p] = x;
  }
  return true;
}

template <class Entry, class Compare>
void quickSort(Entry* e, int32_t count, const Compare& cmp) {
  if (count < 2) return;
  struct Range {
    int32_t lo;
    int32_t hi;
  };
  Range stack[kRangeStackSize];
  int top = 0;
  stack[top++] = {0, count - 1};
  while (top > 0) {
    int32_t lo = stack[--top].lo;
    int32_t hi = stack[top].hi;
    while (hi - lo + 1 >= kPartitionMinimum) {
      int32_t mid = lo + (hi - lo) / 2;
      if (cmp(e[mid], e[hi]) > 0) std::swap(e[mid], e[hi]);
      if (cmp(e[lo], e[mid]) > 0) std::swap(e[lo], e[mid]);
      if (cmp(e[mid], e[hi]) > 0) std::swap(e[mid], e[hi]);
      const Entry pivot = e[mid];
      int32_t i = lo;
      int32_t j = hi;
      bool swapped = false;
      for (;;) {
        do --j;
        while (cmp(e[j], pivot) > 0);
        do ++i;
        while (cmp(e[i], pivot) < 0);
        if (i < j) {
          std::swap(e[i], e[j]);
          swapped = true;
        } else if (j < i) {
          break;
        }
      }
      if (!swapped && insertionSort(e, lo, hi, cmp)) {
        lo = hi;  // done: take the next range
        break;
      }
      // Left [lo, j], right [i, hi]: push the larger (the right when equal), go on with the
      // smaller.
      if (j - lo < hi - i) {
        stack[top++] = {i, hi};
        hi = j;
      } else {
        stack[top++] = {lo, j};
        lo = i;
      }
    }
    if (hi > lo) insertionSort(e, lo, hi, cmp);
  }
}

// An entry with the first eight bytes of its first key part as one number that orders as the
// bytes do (big-endian, inverted for a descending part, zero past a shorter part): most
// comparisons inside a bucket decide on the numbers, without a look at the records; equal
// numbers compare the records.
struct PrefixedEntry {
  uint64_t prefix;
  KeyAddress key;
};

// Runs up to this size are sorted as prefixed entries, held on the stack (32 KiB); the
// distribution sort hands the kernel buckets of at most this size unless told otherwise.
constexpr int32_t kPrefixedMaximum = 2048;
// Entries ahead of the one whose leading bytes are taken that are asked for from memory.
constexpr int32_t kPrefixAhead = 16;

inline uint64_t firstBytes(const unsigned char* data, int32_t length) {
  uint64_t v = 0;
  if (length >= 8) {
    std::memcpy(&v, data, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
  }
  // Byte by byte: the part may end the record.
  for (int32_t k = 0; k < length; ++k) v |= static_cast<uint64_t>(data[k]) << (56 - 8 * k);
  return v;
}

template <class Compare>
void sortPrefixed(KeyAddress* entries, int32_t count, const KeyPart& first, const Compare& cmp) {
  PrefixedEntry held[kPrefixedMaximum];
  const int32_t offset = first.offset;
  const int32_t length = first.length;
  const uint64_t mask = length >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * length));
  const uint64_t flip = first.descending != 0 ? mask : 0;
  // The records lie anywhere in their load and the distribution read them long ago: each is
  // asked for well before its leading bytes are taken, so that the misses overlap.
  for (int32_t i = 0; i < count; ++i) {
    if (i + kPrefixAhead < count) __builtin_prefetch(entries[i + kPrefixAhead] + offset);
    held[i] = {firstBytes(entries[i] + offset, length) ^ flip, entries[i]};
  }
  quickSort(held, count, [&cmp](const PrefixedEntry& a, const PrefixedEntry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    return cmp(a.key, b.key);
  });
  for (int32_t i = 0; i < count; ++i) entries[i] = held[i].key;
}

// The kernel's run: prefixed while it fits the stack and the first part has bytes, else on the
// entries themselves.
template <class Compare>
void sortFixedBytes(KeyAddress* entries, int32_t count, const KeyPart* first, const Compare& cmp) {
  if (first != nullptr && first->length > 0 && count >= 2 && count <= kPrefixedMaximum) {
    sortPrefixed(entries, count, *first, cmp);
    return;
  }
  quickSort(entries, count, cmp);
}

}  // namespace

void vh_qsort_fixed_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  const KeyPart* first = keys->partCount > 0 ? &keys->parts[0] : nullptr;
  if (keys->partCount == 1) {
    // One part: one inline byte compare at one offset and length, direction folded into the operands.
    const int32_t offset = keys->parts[0].offset;
    const size_t length = static_cast<size_t>(keys->parts[0].length);
    if (keys->parts[0].descending != 0) {
      sortFixedBytes(entries, count, first, [=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(b + offset, a + offset, length);
      });
    } else {
      sortFixedBytes(entries, count, first, [=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(a + offset, b + offset, length);
      });
    }
    return;
  }
  sortFixedBytes(entries, count, first, [=](const unsigned char* a, const unsigned char* b) {
    return vh_cmp_fixed_bytes(a, b, context);
  });
}

void vh_qsort_var_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
    return vh_cmp_var_bytes(a, b, context);
  });
}

void vh_qsort_translated(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
    return vh_cmp_translated(a, b, context);
  });
}

void vh_qsort_general(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
    return vh_cmp_general(a, b, context);
  });
}
