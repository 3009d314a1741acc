// Comparison sort kernels. One quicksort skeleton, instantiated per key class with the class's
// comparison inlined: ranges of 12 or more entries are partitioned around a median of three, the
// smaller side first and the larger pushed on a fixed stack of 32 ranges (enough for any 32-bit
// count); smaller ranges, and ranges a partition found already ordered, are finished by an
// insertion sort that gives up on an ordered-looking range after 10 out-of-place entries.
// Plain byte keys of a bucket's size are sorted as entries that carry their first eight key
// bytes as one number, read from the records or handed over by the distribution.
#include "engine/sort/vhqsort.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"

namespace {

constexpr int kMsgStopped = 77;  // QUIT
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

// A kernel that is never stopped part way.
struct NeverStopped {
  void operator()() const {}
};

// stop() is called before each partition and each exchange of a partition: it may raise to end
// the run there, leaving the entries permuted but whole.
template <class Entry, class Compare, class Stop = NeverStopped>
void quickSort(Entry* e, int32_t count, const Compare& cmp, const Stop& stop = Stop{}) {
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
      stop();
      int32_t mid = lo + (hi - lo) / 2;
      if (cmp(e[mid], e[hi]) > 0) std::swap(e[mid], e[hi]);
      if (cmp(e[lo], e[mid]) > 0) std::swap(e[lo], e[mid]);
      if (cmp(e[mid], e[hi]) > 0) std::swap(e[mid], e[hi]);
      const Entry pivot = e[mid];
      int32_t i = lo;
      int32_t j = hi;
      bool swapped = false;
      for (;;) {
        stop();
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

// Sorts the held entries and puts their addresses back in their new order.
template <class Compare>
void sortHeld(PrefixedEntry* held, KeyAddress* entries, int32_t count, const Compare& cmp) {
  quickSort(held, count, [&cmp](const PrefixedEntry& a, const PrefixedEntry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    // The partition meets its pivot's own entry: no record need be read for it.
    if (a.key == b.key) return 0;
    return cmp(a.key, b.key);
  });
  for (int32_t i = 0; i < count; ++i) entries[i] = held[i].key;
}

template <class Compare>
void sortPrefixed(KeyAddress* entries, int32_t count, const KeyPart& first, const Compare& cmp) {
  PrefixedEntry held[kPrefixedMaximum];
  const int32_t offset = first.offset;
  const KeyPrefixRule rule(first.length, first.descending != 0);
  // The records lie anywhere in their load and the distribution read them long ago: each is
  // asked for well before its leading bytes are taken, so that the misses overlap.
  for (int32_t i = 0; i < count; ++i) {
    if (i + kPrefixAhead < count) __builtin_prefetch(entries[i + kPrefixAhead] + offset);
    held[i] = {rule.of(entries[i] + offset), entries[i]};
  }
  sortHeld(held, entries, count, cmp);
}

// The numbers had beside the entries: no record is read to make them.
template <class Compare>
void sortCarried(KeyAddress* entries, const uint64_t* prefixes, int32_t count,
                 const Compare& cmp) {
  PrefixedEntry held[kPrefixedMaximum];
  for (int32_t i = 0; i < count; ++i) held[i] = {prefixes[i], entries[i]};
  sortHeld(held, entries, count, cmp);
}

// Whether a run is sorted as prefixed entries: while it fits the stack and the first part has
// bytes.
inline bool prefixedFits(const KeyPart* first, int32_t count) {
  return first != nullptr && first->length > 0 && count >= 2 && count <= kPrefixedMaximum;
}

// The kernel's run: prefixed where it fits, else on the entries themselves.
template <class Compare>
void sortFixedBytes(KeyAddress* entries, int32_t count, const KeyPart* first, const Compare& cmp) {
  if (prefixedFits(first, count)) {
    sortPrefixed(entries, count, *first, cmp);
    return;
  }
  quickSort(entries, count, cmp);
}

// Calls sort with the comparison of the plain-byte class for the context's parts: one part is
// one inline byte compare at one offset and length, its direction folded into the operands.
template <class Sort>
void withFixedBytesComparison(KeyCompareContext* context, const Sort& sort) {
  const KeyDescList* keys = context->keys;
  if (keys->partCount == 1) {
    const int32_t offset = keys->parts[0].offset;
    const size_t length = static_cast<size_t>(keys->parts[0].length);
    if (keys->parts[0].descending != 0) {
      sort([=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(b + offset, a + offset, length);
      });
    } else {
      sort([=](const unsigned char* a, const unsigned char* b) {
        return vh_key_bytes_compare(a + offset, b + offset, length);
      });
    }
    return;
  }
  sort([=](const unsigned char* a, const unsigned char* b) {
    return vh_cmp_fixed_bytes(a, b, context);
  });
}

}  // namespace

void vh_qsort_fixed_bytes(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  const KeyPart* first = context->keys->partCount > 0 ? &context->keys->parts[0] : nullptr;
  withFixedBytesComparison(context, [&](const auto& cmp) {
    sortFixedBytes(entries, count, first, cmp);
  });
}

void vh_qsort_fixed_bytes_carried(KeyAddress* entries, const uint64_t* prefixes, int32_t count,
                                  KeyCompareContext* context) {
  const KeyPart* first = context->keys->partCount > 0 ? &context->keys->parts[0] : nullptr;
  withFixedBytesComparison(context, [&](const auto& cmp) {
    if (prefixedFits(first, count)) {
      sortCarried(entries, prefixes, count, cmp);
    } else {
      quickSort(entries, count, cmp);
    }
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
  // Keys compared through routines may take long over one load (texts weighed by the locale):
  // a run another thread asked to stop (vhinvocation_request_stop: its records are no longer
  // wanted) ends at its next exchange, as it would before its next load.
  const int32_t* stopFlag = &vhctx()->stopRequested;
  quickSort(
      entries, count,
      [=](const unsigned char* a, const unsigned char* b) { return vh_cmp_general(a, b, context); },
      [stopFlag] {
        if (std::atomic_ref<const int32_t>(*stopFlag).load(std::memory_order_relaxed) != 0)
          vhperr_raise(kMsgStopped, 1024, 0);
      });
}
