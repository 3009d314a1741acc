// Comparison sort kernels. One quicksort skeleton, instantiated per key class with the class's
// comparison inlined: ranges of 12 or more entries are partitioned around a median of three, the
// smaller side first and the larger pushed on a fixed stack of 32 ranges (enough for any 32-bit
// count); smaller ranges, and ranges a partition found already ordered, are finished by an
// insertion sort that gives up on an ordered-looking range after 10 out-of-place entries.
#include "engine/sort/vhqsort.h"

#include <utility>

namespace {

constexpr int32_t kPartitionMinimum = 12;
constexpr int32_t kInsertionBudget = 10;
constexpr int kRangeStackSize = 32;

// Insertion sort of [lo, hi]; answers false (leaving the range permuted but whole) when the 11th
// entry out of place is met. Equal keys are never passed.
template <class Compare>
inline bool insertionSort(KeyAddress* e, int32_t lo, int32_t hi, const Compare& cmp) {
  int budget = kInsertionBudget;
  for (int32_t k = lo + 1; k <= hi; ++k) {
    KeyAddress x = e[k];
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

template <class Compare>
void quickSort(KeyAddress* e, int32_t count, const Compare& cmp) {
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
      const KeyAddress pivot = e[mid];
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

}  // namespace

void vh_qsort_fixed_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  if (keys->partCount == 1) {
    // One part: one inline byte compare at one offset and length, direction folded into the operands.
    const int32_t offset = keys->parts[0].offset;
    const size_t length = static_cast<size_t>(keys->parts[0].length);
    if (keys->parts[0].descending != 0) {
      quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(b + offset, a + offset, length);
      });
    } else {
      quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(a + offset, b + offset, length);
      });
    }
    return;
  }
  quickSort(entries, count, [=](const unsigned char* a, const unsigned char* b) {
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
