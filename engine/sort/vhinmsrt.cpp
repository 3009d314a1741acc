// In-memory sort driver: key class, null-key partition, distribution attempt, kernel fallback,
// the distribution sort state and the duplicate-key elimination of a sorted run.
#include "engine/sort/vhinmsrt.h"

#include <utility>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/sort/vhkeyfit.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/conversions/vhgettbl.h"
#include "engine/sort/vhqsort.h"
#include "engine/sort/vhrsa.h"

namespace {

// vh_dsort_catch_no_memory compares the first pending message with this number, and a match is the
// one case it turns into a kernel sort instead of passing the error on.
constexpr int kNoMemory = 84;

bool isCollated(const KeyPart* part) { return part->routine == vh_compare_collated; }

// A part whose value is found through the header at its offset.
bool isLocated(const KeyPart* part) {
  switch (part->kind) {
    case kKeyLocated16:
    case kKeyLocated32:
    case kKeyLengthFirst16:
    case kKeyLengthFirst32:
    case kKeyRoutine16:
      return true;
    // Plain bytes and kKeyRoutineFixed parts land here, so vh_dsort_try accepts them as the first
    // part only at offset 0.
    default:
      return false;
  }
}

}  // namespace

int vh_dsort_catch_no_memory(ErrorFrame*, int*) {
  MessageRecord* first = vhmsg_first_pending();
  // An empty pending list is declined like a foreign message, and nothing is discarded in either
  // case, so an outer frame still finds the messages.
  if (first == nullptr || first->number != kNoMemory) return kFrameDecline;
  vhmsg_discard_pending();
  return kFrameJump;
}

int vh_key_class(KeyDescList* keys) {
  // The hidden part is the last one and does not influence the class: with partCount 3 and one
  // hidden part, only parts[0] and parts[1] are counted.
  int32_t considered = keys->partCount - (keys->hiddenPartCount == 1 ? 1 : 0);
  // A key made of its single hidden part alone is classed by that part: the class-3 routines
  // would read its bytes as a variable part's header.
  if (considered == 0) considered = keys->partCount;
  int32_t fixed = 0;
  int32_t plainVariable = 0;
  int32_t translatedVariable = 0;
  int32_t translatedFixed = 0;
  for (int32_t i = 0; i < considered; ++i) {
    const KeyPart& part = keys->parts[i];
    switch (part.kind) {
      case kKeyBytes:
        ++fixed;
        break;
      case kKeyLocated16:
        // With a nonzero padByte the part is counted nowhere, so no total below can reach
        // considered and the key stays general.
        if (keys->padByte == 0) ++plainVariable;
        break;
      case kKeyLengthFirst16:
        ++plainVariable;
        break;
      case kKeyRoutine16:
        // A routine part with any other comparison routine is left uncounted, which also makes the
        // whole key general.
        if (isCollated(&part)) ++translatedVariable;
        break;
      case kKeyRoutineFixed:
        if (isCollated(&part)) ++translatedFixed;
        break;
      default:
        break;
    }
  }
  int keyClass = kKeyClassGeneral;
  // The nullable test comes first because it overrides every byte class. The pure classes are then
  // tested before the translated ones, since two kKeyBytes parts (fixed 2, translatedFixed 0)
  // would satisfy the class 5 sum as well. One fixed and one variable part give 1 and 1 against
  // considered 2, match nothing and stay general.
  if (keys->nullablePartCount > 0) {
    keyClass = kKeyClassGeneral;
  } else if (plainVariable == considered) {
    keyClass = kKeyClassVarBytes;
  } else if (fixed == considered) {
    keyClass = kKeyClassFixedBytes;
  } else if (plainVariable + translatedVariable == considered) {
    keyClass = kKeyClassVarTranslated;
  } else if (fixed + translatedFixed == considered) {
    keyClass = kKeyClassFixedTranslated;
  }
  if (keyClass == kKeyClassVarTranslated || keyClass == kKeyClassFixedTranslated) {
    // The class 4/5 routines read every part through a table: plain parts get the identity.
    const unsigned char* identity = vhgettbl(1, 0);
    // Collated parts keep the table they already have in parameter, and a hidden part outside
    // considered is not touched.
    for (int32_t i = 0; i < considered; ++i) {
      KeyPart& part = keys->parts[i];
      if (part.kind == kKeyBytes || part.kind == kKeyLocated16 || part.kind == kKeyLengthFirst16) {
        part.parameter = const_cast<unsigned char*>(identity);
      }
    }
  }
  return keyClass;
}

void vh_sort_with_kernel(int keyClass, KeyAddress* entries, int32_t count,
                         KeyCompareContext* context) {
  switch (keyClass) {
    case kKeyClassFixedBytes:
      vh_qsort_fixed_bytes(entries, count, context);
      break;
    case kKeyClassVarBytes:
      vh_qsort_var_bytes(entries, count, context);
      break;
    case kKeyClassVarTranslated:
    case kKeyClassFixedTranslated:
      vh_qsort_translated(entries, count, context);
      break;
    default:
      vh_qsort_general(entries, count, context);
      break;
  }
}

void vh_partition_null_keys(const KeyPart* firstPart, KeyAddress* entries, int32_t count,
                            KeyAddress** nullGroup, int32_t* nullCount, KeyAddress** rest) {
  const int32_t p = firstPart->nullIndicatorOffset;
  int32_t nulls = 0;
  // Both branches grow the null group from its own end by swapping. Ascending, [A, null, B, null]
  // becomes [null, A, B, null] at i = 1 and [null, null, B, A] at i = 3, so rest starts at index
  // 2. Descending scans from the back, and each null goes to count - 1 - nulls, the last slot not
  // yet holding one.
  if (firstPart->descending == 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (entries[i][p] == 0) std::swap(entries[i], entries[nulls++]);
    }
    *nullGroup = entries;
    *rest = entries + nulls;
  } else {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (entries[i][p] == 0) std::swap(entries[i], entries[count - 1 - nulls++]);
    }
    *nullGroup = entries + (count - nulls);
    *rest = entries;
  }
  *nullCount = nulls;
}

// Each early return of false leaves a mere reordering of the run, so vh_inmem_sort can hand all
// count entries, nulls included, to the kernel.
bool vh_dsort_try(KeyAddress* entries, int32_t count, KeyCompareContext* context, int keyClass) {
  DistributionSortState* state = context->dsort;
  const KeyDescList* keys = context->keys;
  const KeyPart* first = &keys->parts[0];
  KeyAddress* rest = entries;
  KeyAddress* nullGroup = nullptr;
  int32_t nullCount = 0;
  int32_t n = count;
  if (keys->nullablePartCount != 0 && first->nullIndicatorKind != 0) {
    vh_partition_null_keys(first, entries, count, &nullGroup, &nullCount, &rest);
    n = count - nullCount;
  }
  // Tested after the partition because n excludes the nulls: 20 entries with 6 nulls leave 14, and
  // the kernel takes the whole run.
  if (n <= 15) return false;
  // Digits and prefixes of a fixed first part are read from the key address: such a part
  // elsewhere (a key made of its hidden part alone) is left to the kernel. A located part is
  // read through its header wherever that lies (the key area before the record).
  if (first->offset != 0 && !isLocated(first)) return false;
  const int32_t d = vh_dsort_key_length(rest, n, keyClass, context);
  // A distribution digit is two bytes, so a shorter usable key cannot fill one.
  if (d < 2) return false;
  // Only data lengths 0-65,535 have a bucket in the length-first pass; the kernel sorts others.
  if (state->lengthFirst != 0 && !vh_dsort_length_first_fits(rest, n, context)) return false;
  const int32_t start =
      state->lengthFirst != 0 ? 0 : vh_dsort_common_prefix(rest, d, n, context, keyClass, 0);

  bool sorted = false;
  // At least two key bytes must remain from start on. With d = 10, start = 8 still leaves bytes 8
  // and 9 for a digit, while start = 9 goes to the other branch.
  if (start < d - 1) {
    vh_dsort_prepare(n, state);
    // vh_inmem_sort tested this flag before the tables were prepared; it is read again here before
    // scratch is used.
    if (state->enabled == 0) return false;
    state->keyLength = d;
    // Held in a local so that the failure branch can set output back to the same array.
    KeyAddress* scratch = state->scratch;
    state->output = scratch;
    ErrorFrame frame{};
    // The first lambda runs the passes and the second runs when the handler answers kFrameJump.
    // Either way control continues below, and sorted tells the two outcomes apart.
    vherrframe_guard(
        frame, vh_dsort_catch_no_memory, nullptr,
        [&] {
          vh_dsort_pass(start, rest, n, context, keyClass, 0);
          sorted = true;
        },
        [&] {
          // The passes put every entry back into the run on their way out.
          state->enabled = 0;
          state->output = scratch;
          vhpfwarn(kMsgSortOptimizationDisabled, 0);
          sorted = false;
        });
  } else {
    // When the common prefix covers all d bytes of a single plain part, the entries are equal on
    // the key and any order is sorted. Other classes, several parts, or one differing last byte
    // (start = d - 1) go to the kernel.
    sorted = keyClass == kKeyClassFixedBytes && keys->partCount == 1 && start == d;
  }
  // Null first parts can still differ in later parts, so the group needs its own sort. It exists
  // only if nullablePartCount is nonzero, for which vh_key_class gives the general class.
  if (sorted && nullCount > 0) vh_sort_with_kernel(keyClass, nullGroup, nullCount, context);
  return sorted;
}

int vh_inmem_sort(KeyAddress* entries, int32_t count, KeyCompareContext* context) {
  const int keyClass = vh_key_class(context->keys);
  if (context->distributionPlanned == 1 && context->dsort != nullptr &&
      context->dsort->enabled != 0) {
    if (vh_dsort_try(entries, count, context, keyClass)) return 42;
  }
  vh_sort_with_kernel(keyClass, entries, count, context);
  return 42;
}

void vh_sort_load(RecordStorageArea* load) {
  KeyCompareContext* context =
      load->keyWorkContext != nullptr ? load->keyWorkContext : vhctx()->keyCompareContext;
  // This and the refitting of the parts must precede vh_inmem_sort, because vh_key_class reads
  // both the nullable count and the part kinds.
  if (load->nullKeyFlag == 0) context->keys->nullablePartCount = 0;
  vh_key_parts_fit_records(load->shortestRecord, context);
  vh_inmem_sort(load->tableStart, load->entryCount, context);
}

void vh_remove_equal_keys(KeyAddress* entries, int32_t* count, KeyCompareContext* context) {
  // Without this return an empty run would leave with a count of 1.
  if (*count <= 1) return;
  int32_t kept = 0;
  for (int32_t i = 1; i < *count; ++i) {
    // Each entry is compared with the last one kept, which finds all duplicates only because the
    // run is sorted. Keys 3, 3, 5, 5, 5 keep the first 3 and the first 5, giving count 2. The
    // write position kept + 1 never passes i, so no unread entry is lost.
    if (vh_compare_records_by_keys(entries[kept], entries[i], context) != 0) {
      entries[++kept] = entries[i];
    }
  }
  *count = kept + 1;
}

void vh_dsort_release_tables(DistributionSortState* state) {
  if (state == nullptr) return;
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->buckets));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->scratch));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->links));
  // Capacity describes the arrays just freed and must drop with them. The enabled flag is left
  // alone, so a disabled state stays disabled.
  state->capacity = 0;
}

DistributionSortState* vh_dsort_state_get(DistributionSortState** slot,
                                          KeyCompareContext* context) {
  if (slot == nullptr) slot = &vhctx()->dsortState;
  if (*slot == nullptr) {
    auto* state = static_cast<DistributionSortState*>(vhgtmef(sizeof(DistributionSortState)));
    *state = DistributionSortState{};
    state->enabled = 1;
    const int16_t kind = context->keys->parts[0].kind;
    // Decided once, from the first part's kind when the state is made; later calls with the same
    // slot return the state unchanged.
    state->lengthFirst = kind == kKeyLengthFirst32 || kind == kKeyLengthFirst16 ? 1 : 0;
    *slot = state;
  }
  // Set on every call, also for an existing state, because vh_inmem_sort finds the state only
  // through the context.
  context->dsort = *slot;
  return *slot;
}
