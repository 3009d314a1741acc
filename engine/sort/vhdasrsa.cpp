// Distribution sort: two-byte digits counted into 65,536 buckets and scattered bucket after
// bucket, insertion for small buckets, the class kernel for middle-sized ones, another pass for
// large ones.
#include "engine/sort/vhdasrsa.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhswitch.h"
#include "engine/api/vhwarn.h"
#include "engine/sort/vhbfral.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhqsort.h"

DsortAllocators vh_dsort_allocators = {vhgtmea, vhfrmea, vhgtmef};

namespace {

using Kernel = void (*)(KeyAddress*, int32_t, KeyCompareContext*);

// A class's comparison as a type of its own, so that the insertion sorts inline it (through a
// pointer, the same inline function was called out of line for every comparison).
template <int (*Rule)(const unsigned char*, const unsigned char*, const KeyCompareContext*)>
struct Comparison {
  int operator()(const unsigned char* a, const unsigned char* b,
                 const KeyCompareContext* context) const {
    return Rule(a, b, context);
  }
};

// Where located data starts: the stored data offset counts from the record base.
inline const unsigned char* dataBase(KeyAddress key, const KeyCompareContext* context) {
  return key - (context->lengthPrefixDistance - context->lengthAdjustment);
}

struct Located {
  const unsigned char* data;
  int32_t length;
};

// Where the first part's header lies: at the key address, or in the key area before the record
// for a part located when the record was stored.
inline const unsigned char* firstHeader(KeyAddress key, const KeyCompareContext* context) {
  return key + context->keys->parts[0].offset;
}

// The first part's data through its 16-bit header.
inline Located located16(KeyAddress key, const KeyCompareContext* context) {
  uint16_t header[2];
  std::memcpy(header, firstHeader(key, context), sizeof header);
  return {dataBase(key, context) + header[0], static_cast<int32_t>(header[1])};
}

// The first part's data through its 32-bit header.
inline Located located32(KeyAddress key, const KeyCompareContext* context) {
  int32_t header[2];
  std::memcpy(header, firstHeader(key, context), sizeof header);
  return {dataBase(key, context) + header[0], header[1]};
}

inline uint32_t twoBytes(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

inline uint32_t twoBytes(const unsigned char* p, const unsigned char* table) {
  return (static_cast<uint32_t>(table[p[0]]) << 8) | table[p[1]];
}

const unsigned char* firstTable(const KeyCompareContext* context) {
  return static_cast<const unsigned char*>(context->keys->parts[0].parameter);
}

// Straight insertion: each entry moves left past every earlier entry that compares greater, so
// equal entries keep their order.
template <class Compare>
inline void insertionSort(KeyAddress* a, int32_t n, const KeyCompareContext* context,
                          Compare compare) {
  for (int32_t i = 1; i < n; ++i) {
    KeyAddress x = a[i];
    int32_t j = i;
    while (j > 0 && compare(a[j - 1], x, context) > 0) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = x;
  }
}

// Narrows a fixed first part behind the bytes a bucket fixes, for the comparisons inside one
// distribution; undone when the distribution ends, also when a comparison raises.
class FirstPartNarrowing {
 public:
  FirstPartNarrowing(KeyPart* part, int32_t by) : part_(part), by_(by) {
    if (part_ != nullptr) {
      part_->offset += by_;
      part_->length -= by_;
    }
  }
  ~FirstPartNarrowing() {
    if (part_ != nullptr) {
      part_->offset -= by_;
      part_->length += by_;
    }
  }
  FirstPartNarrowing(const FirstPartNarrowing&) = delete;
  FirstPartNarrowing& operator=(const FirstPartNarrowing&) = delete;

 private:
  KeyPart* part_;
  int32_t by_;
};

// One distribution of entries[0..n) at pos into the state's output (the common algorithm of the
// distribution routines; digit, comparison and kernel make the routine).
// With carry (plain bytes of a fixed first part), the first distribution of a run that has the
// room for them (DistributionSortState::prefixes) puts beside each scattered entry the number of
// its part's bytes after the digit (read in the run's order, the records' order in a load), and
// the kernel sorts the buckets by them without a look at the records.
template <class Digit, class Compare>
void distribute(int32_t pos, KeyAddress* entries, int32_t n, KeyCompareContext* context,
                bool fixedFirst, Digit digit, Compare compare, Kernel kernel, bool carry = false) {
  DistributionSortState* state = context->dsort;
  int32_t* table = state->buckets;
  uint16_t* digits = state->links;
  for (int32_t i = state->lowestBucket; i <= state->highestBucket; ++i) table[i] = -1;
  KeyPart* first = &context->keys->parts[0];
  const int32_t after = first->length - pos - 2;  // the part's bytes after the digit
  uint64_t* const placed = carry && fixedFirst && after > 0 && state->depth == 1 &&
                                   state->prefixes != nullptr && n <= state->prefixRoom
                               ? state->prefixes
                               : nullptr;
  const KeyPrefixRule rule(after, first->descending != 0);

  // Each entry's digit is kept in the link array; a bucket's table entry counts its entries
  // from -1 (empty) up to its size minus 1.
  uint32_t low = kDsortBuckets - 1;
  uint32_t high = 0;
  // A fixed first part is read at the key address; a located one through its header in the key
  // area before the record, then its data: both are asked for, the header further ahead.
  const int32_t ahead = fixedFirst ? 8 : 16;
  const int32_t headerAt = fixedFirst ? 0 : context->keys->parts[0].offset;
  for (int32_t i = 0; i < n; ++i) {
    if (i + ahead < n) __builtin_prefetch(entries[i + ahead] + pos);
    if (!fixedFirst && i + 2 * ahead < n) __builtin_prefetch(entries[i + 2 * ahead] + headerAt);
    const uint32_t g = digit(entries[i]);
    digits[i] = static_cast<uint16_t>(g);
    ++table[g];
    if (g < low) low = g;
    if (g > high) high = g;
  }

  const bool descending = first->descending != 0;
  const int32_t span = static_cast<int32_t>(high - low);
  const int32_t from = descending ? static_cast<int32_t>(high) : static_cast<int32_t>(low);
  const int32_t stride = descending ? -1 : 1;

  // Buckets follow one another in visiting order: each table entry becomes its bucket's end.
  int32_t end = 0;
  for (int32_t step = 0, g = from; step <= span; ++step, g += stride) {
    if (table[g] < 0) continue;
    end += table[g] + 1;
    table[g] = end;
  }
  // Each bucket is filled from its end, so it holds its entries in the reverse of their input
  // order, as a list that takes every entry at its head would. The entries then hold the starts.
  KeyAddress* out = state->output;
  if (placed != nullptr) {
    // The digit loop read the records long ago in a large run: each is asked for again ahead.
    for (int32_t i = 0; i < n; ++i) {
      if (i + ahead < n) __builtin_prefetch(entries[i + ahead] + pos + 2);
      const int32_t at = --table[digits[i]];
      out[at] = entries[i];
      placed[at] = rule.of(entries[i] + pos + 2);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) out[--table[digits[i]]] = entries[i];
  }

  FirstPartNarrowing narrowing(fixedFirst ? first : nullptr, pos + 2);
  const int32_t remaining = state->keyLength - pos - 2;
  const int32_t maxInsertion = state->maxInsertion;
  const int32_t maxKernel = state->maxKernelBucket;
  int32_t nonEmpty = 0;
  int32_t finished = 0;
  // Finishes the bucket at start of size entries and leaves its size in the table.
  auto finish = [&](int32_t g, int32_t start, int32_t size) {
    table[g] = size;
    ++nonEmpty;
    if (!fixedFirst && size >= 2 && (size <= maxKernel || remaining <= 1)) {
      // The digit loop read these records long ago in a large distribution: they are asked for
      // in one sweep before the sort reads them one comparison at a time.
      for (int32_t k = start; k < start + size; ++k) {
        __builtin_prefetch(out[k] + headerAt);
        __builtin_prefetch(out[k] + pos);
      }
    }
    if (size <= maxInsertion) {
      ++finished;
      if (size >= 2) insertionSort(out + start, size, context, compare);
    } else if (size <= maxKernel || remaining <= 1) {
      ++finished;
      if (placed != nullptr) {
        vh_qsort_fixed_bytes_carried(out + start, placed + start, size, context);
      } else {
        kernel(out + start, size, context);
      }
    }
  };
  int32_t previous = -1;
  int32_t previousStart = 0;
  for (int32_t step = 0, g = from; step <= span; ++step, g += stride) {
    const int32_t start = table[g];
    if (start < 0) continue;
    if (previous >= 0) finish(previous, previousStart, start - previousStart);
    previous = g;
    previousStart = start;
  }
  if (previous >= 0) finish(previous, previousStart, n - previousStart);

  state->highestBucket = static_cast<int32_t>(high);
  state->lowestBucket = static_cast<int32_t>(low);
  state->finishedBuckets = finished;
  state->nonEmptyBuckets = nonEmpty;
  if (n > state->capacity) state->capacity = n;
}

// The depth-0 pass of a length-first key buckets by data length.
inline bool lengthPass(const DistributionSortState* state) {
  return state->lengthFirst != 0 && state->depth == 1;
}

bool isCollated(const KeyPart* part) { return part->routine == vh_compare_collated; }

// The routine of the key class, or of the first part's kind for class 1.
void distributeByClass(int32_t pos, KeyAddress* entries, int32_t n, int keyClass,
                       KeyCompareContext* context) {
  switch (keyClass) {
    case kKeyClassFixedBytes:
      vh_dsort_distribute_fixed_bytes(pos, entries, n, keyClass, context);
      return;
    case kKeyClassVarBytes:
      vh_dsort_distribute_var16_bytes(pos, entries, n, keyClass, context);
      return;
    case kKeyClassVarTranslated:
      vh_dsort_distribute_var16_translated(pos, entries, n, keyClass, context);
      return;
    case kKeyClassFixedTranslated:
      vh_dsort_distribute_fixed_translated(pos, entries, n, keyClass, context);
      return;
    default:
      break;
  }
  switch (context->keys->parts[0].kind) {
    case kKeyBytes:
      vh_dsort_distribute_general(pos, entries, n, keyClass, context);
      return;
    case kKeyLocated32:
    case kKeyLengthFirst32:
      vh_dsort_distribute_var32(pos, entries, n, keyClass, context);
      return;
    case kKeyLocated16:
    case kKeyLengthFirst16:
      vh_dsort_distribute_var16(pos, entries, n, keyClass, context);
      return;
    case kKeyRoutine16:
      vh_dsort_distribute_routine16(pos, entries, n, keyClass, context);
      return;
    case kKeyRoutineFixed:
      vh_dsort_distribute_fixed_routine(pos, entries, n, keyClass, context);
      return;
    default:
      reportInternalError("vhdasrsa", __LINE__);
  }
}

// The first position in [start, start + limit) where a and b differ, as an offset from start;
// limit when they agree.
inline int32_t firstDifference(const unsigned char* a, const unsigned char* b, int32_t limit) {
  if (std::memcmp(a, b, static_cast<size_t>(limit)) == 0) return limit;
  int32_t i = 0;
  while (a[i] == b[i]) ++i;
  return i;
}

inline int32_t firstDifference(const unsigned char* a, const unsigned char* b, int32_t limit,
                               const unsigned char* table) {
  int32_t i = 0;
  while (i < limit && table[a[i]] == table[b[i]]) ++i;
  return i;
}

// The common scan of the prefix routines over the bytes [start, d) of neighbouring entries.
template <class Bytes, class Differ>
int32_t commonPrefix(KeyAddress* entries, int32_t d, int32_t count, int32_t start, Bytes bytes,
                     Differ differ) {
  int32_t limit = d - start;
  if (limit <= 0 || count < 2) return start + (limit > 0 ? limit : 0);
  const unsigned char* previous = bytes(entries[0]);
  for (int32_t i = 1; i < count; ++i) {
    const unsigned char* current = bytes(entries[i]);
    const int32_t same = differ(previous + start, current + start, limit);
    if (same < limit) {
      limit = same;
      if (limit == 0) return start;
    }
    previous = current;
  }
  return start + limit;
}

}  // namespace

// ---- key length and prefixes ----

int32_t vh_dsort_min_length(KeyAddress* entries, int32_t count, int headerWidth,
                            int32_t headerOffset) {
  int32_t shortest = INT32_MAX;
  if (headerWidth == 16) {
    for (int32_t i = 0; i < count; ++i) {
      uint16_t header[2];
      std::memcpy(header, entries[i] + headerOffset, sizeof header);
      if (header[1] < shortest) shortest = header[1];
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      int32_t header[2];
      std::memcpy(header, entries[i] + headerOffset, sizeof header);
      if (header[1] < shortest) shortest = header[1];
    }
  }
  return shortest;
}

int32_t vh_dsort_key_length(KeyAddress* entries, int32_t count, int keyClass,
                            const KeyCompareContext* context) {
  const KeyPart* first = &context->keys->parts[0];
  switch (keyClass) {
    case kKeyClassFixedBytes:
    case kKeyClassFixedTranslated:
      return first->length;
    case kKeyClassVarBytes:
    case kKeyClassVarTranslated:
      return vh_dsort_min_length(entries, count, 16, first->offset);
    default:
      break;
  }
  switch (first->kind) {
    case kKeyBytes:
      return first->length;
    case kKeyRoutineFixed:
      return isCollated(first) ? first->length : 0;
    case kKeyLocated32:
    case kKeyLengthFirst32:
      return vh_dsort_min_length(entries, count, 32, first->offset);
    case kKeyLocated16:
    case kKeyLengthFirst16:
      return vh_dsort_min_length(entries, count, 16, first->offset);
    case kKeyRoutine16:
      return isCollated(first) ? vh_dsort_min_length(entries, count, 16, first->offset) : 0;
    default:
      return 0;
  }
}

bool vh_dsort_length_first_fits(KeyAddress* entries, int32_t count,
                                const KeyCompareContext* context) {
  if (context->keys->parts[0].kind != kKeyLengthFirst32) return true;
  for (int32_t i = 0; i < count; ++i) {
    int32_t header[2];
    std::memcpy(header, firstHeader(entries[i], context), sizeof header);
    if (header[1] < 0 || header[1] >= kDsortBuckets) return false;
  }
  return true;
}

int32_t vh_dsort_prefix_bytes(KeyAddress* entries, int32_t d, int32_t count, int32_t start) {
  return commonPrefix(
      entries, d, count, start,
      [](KeyAddress key) { return static_cast<const unsigned char*>(key); },
      [](const unsigned char* a, const unsigned char* b, int32_t limit) {
        return firstDifference(a, b, limit);
      });
}

int32_t vh_dsort_prefix_bytes_translated(KeyAddress* entries, int32_t d, int32_t count,
                                         int32_t start, const unsigned char* table) {
  return commonPrefix(
      entries, d, count, start,
      [](KeyAddress key) { return static_cast<const unsigned char*>(key); },
      [table](const unsigned char* a, const unsigned char* b, int32_t limit) {
        return firstDifference(a, b, limit, table);
      });
}

int32_t vh_dsort_prefix_var16(KeyAddress* entries, int32_t d, int32_t count, int32_t start,
                              const KeyCompareContext* context) {
  return commonPrefix(
      entries, d, count, start, [context](KeyAddress key) { return located16(key, context).data; },
      [](const unsigned char* a, const unsigned char* b, int32_t limit) {
        return firstDifference(a, b, limit);
      });
}

int32_t vh_dsort_prefix_var16_translated(KeyAddress* entries, int32_t d, int32_t count,
                                         int32_t start, const KeyCompareContext* context) {
  const unsigned char* table = firstTable(context);
  return commonPrefix(
      entries, d, count, start, [context](KeyAddress key) { return located16(key, context).data; },
      [table](const unsigned char* a, const unsigned char* b, int32_t limit) {
        return firstDifference(a, b, limit, table);
      });
}

int32_t vh_dsort_prefix_var32(KeyAddress* entries, int32_t d, int32_t count, int32_t start,
                              const KeyCompareContext* context) {
  return commonPrefix(
      entries, d, count, start, [context](KeyAddress key) { return located32(key, context).data; },
      [](const unsigned char* a, const unsigned char* b, int32_t limit) {
        return firstDifference(a, b, limit);
      });
}

int32_t vh_dsort_common_prefix(KeyAddress* entries, int32_t d, int32_t count,
                               const KeyCompareContext* context, int keyClass, int32_t start) {
  switch (keyClass) {
    case kKeyClassFixedBytes:
      return vh_dsort_prefix_bytes(entries, d, count, start);
    case kKeyClassFixedTranslated:
      return vh_dsort_prefix_bytes_translated(entries, d, count, start, firstTable(context));
    case kKeyClassVarBytes:
      return vh_dsort_prefix_var16(entries, d, count, start, context);
    case kKeyClassVarTranslated:
      return vh_dsort_prefix_var16_translated(entries, d, count, start, context);
    default:
      break;
  }
  switch (context->keys->parts[0].kind) {
    case kKeyBytes:
      return vh_dsort_prefix_bytes(entries, d, count, start);
    case kKeyRoutineFixed:
      return vh_dsort_prefix_bytes_translated(entries, d, count, start, firstTable(context));
    case kKeyLocated16:
    case kKeyLengthFirst16:
      return vh_dsort_prefix_var16(entries, d, count, start, context);
    case kKeyRoutine16:
      return vh_dsort_prefix_var16_translated(entries, d, count, start, context);
    case kKeyLocated32:
    case kKeyLengthFirst32:
      return vh_dsort_prefix_var32(entries, d, count, start, context);
    default:
      return INT32_MAX;
  }
}

// ---- tables ----

void vh_dsort_prepare(int32_t count, DistributionSortState* state) {
  ErrorFrame frame{};
  vherrframe_guard(
      frame, vh_dsort_catch_no_memory, nullptr,
      [&] {
        // The scratch array and the links are written whole by the first pass: their pages are
        // mapped at once, as large pages where they can be.
        const auto advise = [&] {
          const auto scratchBytes = static_cast<int64_t>(count) * 8;
          const int64_t linkBytes = static_cast<int64_t>(count) * int64_t{sizeof(uint16_t)};
          vh_advise_large_pages(state->scratch, scratchBytes);
          vh_advise_large_pages(state->links, linkBytes);
          if (state->pagesLeft != 0) return;
          vh_prefault_pages(state->scratch, scratchBytes);
          vh_prefault_pages(state->links, linkBytes);
        };
        if (state->buckets == nullptr) {
          state->buckets = static_cast<int32_t*>(
              vh_dsort_allocators.large(static_cast<int64_t>(kDsortBuckets) * 4));
          vh_prefault_pages(state->buckets, static_cast<int64_t>(kDsortBuckets) * 4);
          state->scratch =
              static_cast<KeyAddress*>(vh_dsort_allocators.large(static_cast<int64_t>(count) * 8));
          state->links = static_cast<uint16_t*>(
              vh_dsort_allocators.large(static_cast<int64_t>(count) * sizeof(uint16_t)));
          state->capacity = count;
          advise();
          state->highestBucket = kDsortBuckets - 1;
          state->lowestBucket = 0;
          state->depth = 0;
          int32_t insertion = 0;
          int32_t bucket = 0;
          if (vhgetenv_int("VARNHOLT_MAX_INSERTION_SIZE", &insertion) == 0) insertion = 32;
          if (vhgetenv_int("VARNHOLT_MAX_BUCKET_SIZE", &bucket) == 0) bucket = 2048;
          state->maxKernelBucket = bucket;
          state->maxInsertion = insertion < bucket - 1 ? insertion : bucket - 1;
        } else if (count > state->capacity) {
          state->capacity = 0;
          vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->scratch));
          vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->links));
          state->scratch =
              static_cast<KeyAddress*>(vh_dsort_allocators.large(static_cast<int64_t>(count) * 8));
          state->links = static_cast<uint16_t*>(
              vh_dsort_allocators.large(static_cast<int64_t>(count) * sizeof(uint16_t)));
          state->capacity = count;
          advise();
        }
      },
      [&] {
        state->enabled = 0;
        vhpfwarn(kMsgSortOptimizationDisabled, 0);
      });
}

// ---- passes ----

void vh_dsort_pass(int32_t pos, KeyAddress* entries, int32_t count, KeyCompareContext* context,
                   int keyClass, int32_t depth) {
  DistributionSortState* state = context->dsort;
  state->depth = depth + 1;
  KeyAddress* output = state->output;
  const bool even = depth % 2 == 0;
  const int32_t remaining = state->keyLength - pos - 2;
  const size_t bytes = static_cast<size_t>(count) * sizeof(KeyAddress);

  distributeByClass(pos, entries, count, keyClass, context);
  if (!(state->lengthFirst != 0 && depth == 0)) pos += 2;
  if (state->finishedBuckets == state->nonEmptyBuckets) {
    if (even) std::memcpy(entries, output, bytes);
    return;
  }

  // The sizes of the non-empty buckets in output order. Until the list is had, this pass's
  // input is untouched: at an odd depth it lies in the scratch array and goes back to the run
  // should the allocation fail.
  const int32_t buckets = state->nonEmptyBuckets;
  int32_t* sizes = nullptr;
  try {
    sizes = static_cast<int32_t*>(vh_dsort_allocators.general(static_cast<int64_t>(buckets) * 4));
  } catch (...) {
    if (!even) std::memcpy(output, entries, bytes);
    throw;
  }
  const bool descending = context->keys->parts[0].descending != 0;
  int32_t slot = descending ? buckets - 1 : 0;
  for (int32_t g = state->lowestBucket; g <= state->highestBucket; ++g) {
    const int32_t size = state->buckets[g];
    if (size < 0) continue;
    sizes[slot] = size;
    slot += descending ? -1 : 1;
  }

  const int32_t maxKernel = state->maxKernelBucket;
  const int32_t d = state->keyLength;
  state->output = entries;
  int32_t offset = 0;
  int32_t unplaced = 0;  // entries from here on lie only in the output
  try {
    for (int32_t b = 0; b < buckets; ++b) {
      const int32_t size = sizes[b];
      KeyAddress* bucket = output + offset;
      const int32_t next = offset + size;
      unplaced = offset;
      if (size > maxKernel && remaining > 1) {
        const int32_t p = vh_dsort_common_prefix(bucket, d, size, context, keyClass, pos);
        if (p < d - 1) {
          unplaced = next;  // the bucket's own pass puts its entries back
          vh_dsort_pass(p, bucket, size, context, keyClass, depth + 1);
        } else {
          vh_sort_with_kernel(keyClass, bucket, size, context);
          if (even) std::memcpy(state->output, bucket, static_cast<size_t>(size) * 8);
        }
      } else if (even) {
        std::memcpy(state->output, bucket, static_cast<size_t>(size) * 8);
      }
      state->output += size;
      offset = next;
    }
  } catch (...) {
    // The buckets not yet placed lie only in the output; at an even depth that is the scratch
    // array, so they go back to the run (a bucket's own pass restores its entries).
    if (even) {
      std::memcpy(entries + unplaced, output + unplaced, static_cast<size_t>(count - unplaced) * 8);
    }
    state->output = output;
    vhfrmef(reinterpret_cast<void**>(&sizes));
    throw;
  }
  state->output = output;
  vhfrmef(reinterpret_cast<void**>(&sizes));
}

// ---- distribution routines ----

void vh_dsort_distribute_fixed_bytes(int32_t pos, KeyAddress* entries, int32_t count, int,
                                     KeyCompareContext* context) {
  distribute(
      pos, entries, count, context, true, [pos](KeyAddress key) { return twoBytes(key + pos); },
      Comparison<vh_cmp_fixed_bytes>{}, vh_qsort_fixed_bytes, true);
}

void vh_dsort_distribute_fixed_translated(int32_t pos, KeyAddress* entries, int32_t count, int,
                                          KeyCompareContext* context) {
  const unsigned char* table = firstTable(context);
  distribute(
      pos, entries, count, context, true,
      [pos, table](KeyAddress key) { return twoBytes(key + pos, table); },
      Comparison<vh_cmp_translated>{}, vh_qsort_translated);
}

void vh_dsort_distribute_general(int32_t pos, KeyAddress* entries, int32_t count, int,
                                 KeyCompareContext* context) {
  if (context->keys->parts[0].kind != kKeyBytes) reportInternalError("vhdasrsa", __LINE__);
  distribute(
      pos, entries, count, context, true, [pos](KeyAddress key) { return twoBytes(key + pos); },
      Comparison<vh_cmp_general>{}, vh_qsort_general);
}

void vh_dsort_distribute_fixed_routine(int32_t pos, KeyAddress* entries, int32_t count, int,
                                       KeyCompareContext* context) {
  if (context->keys->parts[0].kind != kKeyRoutineFixed) reportInternalError("vhdasrsa", __LINE__);
  const unsigned char* table = firstTable(context);
  distribute(
      pos, entries, count, context, true,
      [pos, table](KeyAddress key) { return twoBytes(key + pos, table); },
      Comparison<vh_cmp_general>{}, vh_qsort_general);
}

namespace {

// The 16-bit-header routines: data bytes, translated or not, or the data length in the
// length-first pass.
template <class Compare>
void distribute16(int32_t pos, KeyAddress* entries, int32_t count, KeyCompareContext* context,
                  const unsigned char* table, Compare compare, Kernel kernel) {
  if (lengthPass(context->dsort)) {
    distribute(
        pos, entries, count, context, false,
        [context](KeyAddress key) {
          uint16_t header[2];
          std::memcpy(header, firstHeader(key, context), sizeof header);
          return static_cast<uint32_t>(header[1]);
        },
        compare, kernel);
  } else if (table != nullptr) {
    distribute(
        pos, entries, count, context, false,
        [pos, table, context](KeyAddress key) {
          return twoBytes(located16(key, context).data + pos, table);
        },
        compare, kernel);
  } else {
    distribute(
        pos, entries, count, context, false,
        [pos, context](KeyAddress key) { return twoBytes(located16(key, context).data + pos); },
        compare, kernel);
  }
}

}  // namespace

void vh_dsort_distribute_var16_bytes(int32_t pos, KeyAddress* entries, int32_t count, int,
                                     KeyCompareContext* context) {
  distribute16(pos, entries, count, context, nullptr, Comparison<vh_cmp_var_bytes>{},
               vh_qsort_var_bytes);
}

void vh_dsort_distribute_var16_translated(int32_t pos, KeyAddress* entries, int32_t count, int,
                                          KeyCompareContext* context) {
  distribute16(pos, entries, count, context, firstTable(context), Comparison<vh_cmp_translated>{},
               vh_qsort_translated);
}

void vh_dsort_distribute_var16(int32_t pos, KeyAddress* entries, int32_t count, int,
                               KeyCompareContext* context) {
  const int16_t kind = context->keys->parts[0].kind;
  if (kind != kKeyLocated16 && kind != kKeyLengthFirst16) reportInternalError("vhdasrsa", __LINE__);
  distribute16(pos, entries, count, context, nullptr, Comparison<vh_cmp_general>{}, vh_qsort_general);
}

void vh_dsort_distribute_routine16(int32_t pos, KeyAddress* entries, int32_t count, int,
                                   KeyCompareContext* context) {
  if (context->keys->parts[0].kind != kKeyRoutine16) reportInternalError("vhdasrsa", __LINE__);
  distribute16(pos, entries, count, context, firstTable(context), Comparison<vh_cmp_general>{},
               vh_qsort_general);
}

void vh_dsort_distribute_var32(int32_t pos, KeyAddress* entries, int32_t count, int,
                               KeyCompareContext* context) {
  const int16_t kind = context->keys->parts[0].kind;
  if (kind != kKeyLocated32 && kind != kKeyLengthFirst32) reportInternalError("vhdasrsa", __LINE__);
  if (lengthPass(context->dsort)) {
    // vh_dsort_try keeps runs with lengths outside 0-65,535 away from this pass.
    distribute(
        pos, entries, count, context, false,
        [context](KeyAddress key) {
          int32_t header[2];
          std::memcpy(header, firstHeader(key, context), sizeof header);
          return static_cast<uint32_t>(header[1]) & 0xFFFFu;
        },
        Comparison<vh_cmp_general>{}, vh_qsort_general);
  } else {
    distribute(
        pos, entries, count, context, false,
        [pos, context](KeyAddress key) { return twoBytes(located32(key, context).data + pos); },
        Comparison<vh_cmp_general>{}, vh_qsort_general);
  }
}
