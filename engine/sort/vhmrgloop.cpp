// Merge loops and the tree of losers; see vhmrgloop.h.
#include "engine/sort/vhmrgloop.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhrsa.h"

namespace {

constexpr int kSeverityRecordError = 32;

// Every considered part plain bytes: compared inline, no call per part.
struct BytesCompare {
  const KeyPart* parts;
  int32_t all;   // parts with the hidden ones
  int32_t keys;  // parts without them
  int over(const unsigned char* a, const unsigned char* b, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) {
      const KeyPart& p = parts[i];
      int r = vh_key_bytes_compare(a + p.offset, b + p.offset, static_cast<size_t>(p.length));
      if (r != 0) return p.descending != 0 ? -r : r;
    }
    return 0;
  }
  int full(const unsigned char* a, const unsigned char* b) const { return over(a, b, all); }
  int key(const unsigned char* a, const unsigned char* b) const { return over(a, b, keys); }
};

// Any key: the reference comparison.
struct GeneralCompare {
  const KeyCompareContext* context;
  int full(const unsigned char* a, const unsigned char* b) const {
    return vh_compare_key_parts(a, b, context, context->keys->partCount);
  }
  int key(const unsigned char* a, const unsigned char* b) const {
    return vh_compare_records_by_keys(a, b, context);
  }
};

// True when the stored record orders strictly before the climber; a done string (null) orders
// after everything.
template <class Compare>
inline bool storedFirst(const Compare& cmp, KeyAddress stored, KeyAddress climber) {
  if (stored == nullptr) return false;
  if (climber == nullptr) return true;
  return cmp.full(stored, climber) < 0;
}

template <class Compare>
inline int32_t climb(MergeControl* c, const Compare& cmp, int32_t w) {
  MergeEntry* entries = c->entries;
  KeyAddress record = entries[w].current;
  for (int32_t node = entries[w].leafParent; node > 0; node >>= 1) {
    int32_t stored = entries[node].loser;
    if (stored >= 0 && storedFirst(cmp, entries[stored].current, record)) {
      entries[node].loser = w;
      w = stored;
      record = entries[stored].current;
    }
  }
  return w;
}

int32_t recordLength(const MergeControl* c, const unsigned char* data) {
  if (c->fixedLength != 0) return c->fixedLength;
  return (static_cast<int32_t>(data[-2]) << 8) | data[-1];
}

// Keeps the last placed record in the next save slot and makes the copy w's current record.
void vh_merge_hold_back(MergeControl* c, int32_t w) {
  MergeOutputBlock* out = c->output;
  if (c->emitNext != 0 || out->count == 0) return;
  KeyAddress last = out->records[--out->count];
  unsigned char* slot = c->saveSlots[c->slotIndex];
  c->slotIndex = (c->slotIndex + 1) % c->slotCount;
  int32_t span = c->recordPrefix + recordLength(c, last);
  std::memcpy(slot, last - c->recordPrefix, static_cast<size_t>(span));
  c->entries[w].current = slot + c->recordPrefix;
}

int callRoutine(MergeControl* c, KeyAddress last, KeyAddress r) {
  const int32_t distance = c->context.lengthPrefixDistance - c->context.lengthAdjustment;
  int32_t length1 = recordLength(c, last);
  int32_t length2 = recordLength(c, r);
  return c->routine(last - distance, r - distance, &length1, &length2, &c->routineContext);
}

template <class Compare>
int32_t mergeStep(MergeControl* c, const Compare& cmp) {
  MergeOutputBlock* out = c->output;
  out->count = 0;
  if (c->state == kMergeDone) return kMergeDone;
  int32_t w = c->winner;
  KeyAddress r = c->entries[w].current;
  enum { kPlace, kFetch } next = kPlace;
  if (c->pendingFirst != nullptr) {
    // A record a tie-break answer put after the last one of the full block opens this block.
    out->records[out->count++] = c->pendingFirst;
    c->pendingFirst = nullptr;
    next = kFetch;
  } else if (c->state >= 0) {
    c->entries[w].index = -1;
    next = c->holdBack != 0 && c->emitNext == 0 && r != nullptr ? kPlace : kFetch;
  }
  for (;;) {
    if (next == kPlace) {
      if (out->count >= out->capacity) {
        c->state = kMergeBlockFull;
        return kMergeBlockFull;
      }
      out->records[out->count++] = r;
    }
    next = kPlace;
    // Fetch w's next record.
    MergeEntry* e = &c->entries[w];
    RecordStorageArea* set = c->sets[w];
    ++e->index;
    if (e->index >= set->entryCount) {
      if (set->entryCount > 0) {
        if (c->holdBack != 0) vh_merge_hold_back(c, w);
        c->state = w;
        return w;
      }
      e->current = nullptr;
    } else {
      KeyAddress fetched = set->tableStart[e->index];
      if (c->sequenceCheck != 0 && e->current != nullptr && cmp.key(e->current, fetched) > 0) {
        unsigned source = static_cast<unsigned>(w + 1);
        vhperr(kMsgOutOfSequence, kSeverityRecordError, nullptr, 1, kInsertInteger, &source, 4);
      }
      e->current = fetched;
    }
    w = climb(c, cmp, w);
    c->winner = w;
    r = c->entries[w].current;
    if (r == nullptr) {
      c->state = kMergeDone;
      return kMergeDone;
    }
    // Equal keys.
    if (c->equalKeys == 0) continue;
    if (c->emitNext != 0) {
      c->emitNext = 0;
      continue;
    }
    if (out->count == 0) continue;
    KeyAddress last = out->records[out->count - 1];
    if (cmp.key(last, r) != 0) continue;
    if (c->routine == nullptr) {
      next = kFetch;  // the first record of a key stays
      continue;
    }
    int answer = callRoutine(c, last, r);
    switch (answer) {
      case 1:
        // The new record takes the last one's place and the last one follows it.
        out->records[out->count - 1] = r;
        if (out->count >= out->capacity) {
          c->pendingFirst = last;
          c->state = kMergeBlockFull;
          return kMergeBlockFull;
        }
        out->records[out->count++] = last;
        next = kFetch;
        break;
      case 2:
      case -1:
        break;
      case 3:
        --out->count;
        break;
      case 4:
        next = kFetch;
        break;
      case 5:
        --out->count;
        c->emitNext = 1;
        next = kFetch;
        break;
      default:
        vhperr_raise(kMsgTieBreakInvalid, 1024, 1, kInsertInteger, &answer, 4);
    }
  }
}

}  // namespace

// The strings of the pass follow one another: their records go out string by string.
int32_t vh_merge_loop_concatenate(MergeControl* c) {
  MergeOutputBlock* out = c->output;
  out->count = 0;
  if (c->state == kMergeDone) return kMergeDone;
  int32_t w = c->winner;
  if (c->state >= 0) c->entries[w].index = 0;
  for (;;) {
    RecordStorageArea* set = c->sets[w];
    MergeEntry* e = &c->entries[w];
    while (e->index < set->entryCount) {
      if (out->count >= out->capacity) {
        c->state = kMergeBlockFull;
        return kMergeBlockFull;
      }
      out->records[out->count++] = set->tableStart[e->index++];
    }
    if (set->entryCount > 0) {
      c->state = w;
      return w;
    }
    do {
      ++w;
    } while (w < c->passStrings && c->sets[w]->entryCount == 0);
    if (w >= c->passStrings) {
      c->state = kMergeDone;
      return kMergeDone;
    }
    c->winner = w;
    c->entries[w].index = 0;
  }
}


MergeControl* vh_merge_control_setup(SortRunState* run, int32_t stringCount) {
  auto* c = static_cast<MergeControl*>(vhgtmef(sizeof(MergeControl)));
  std::memset(c, 0, sizeof *c);
  c->context = *run->context;
  c->entries = static_cast<MergeEntry*>(vhgtmef(sizeof(MergeEntry) * (stringCount > 0 ? stringCount : 1)));
  c->stringCount = stringCount;
  RunModes* modes = run->modes;
  c->sequenceCheck = modes != nullptr && modes->mergeSwitch != 0 ? 1 : 0;
  c->routine = modes != nullptr ? reinterpret_cast<TieBreakRoutine>(modes->callerRoutine) : nullptr;
  bool removeDuplicates = modes != nullptr && modes->summaryWithoutFields != 0;
  c->equalKeys = removeDuplicates || c->routine != nullptr ? 1 : 0;
  c->holdBack = c->sequenceCheck != 0 || c->equalKeys != 0 ? 1 : 0;
  c->recordPrefix = vh_record_prefix(run);
  c->fixedLength = run->variable != 0 ? 0 : run->recordLength;
  c->slotBytes = c->recordPrefix + run->recordLength;
  c->slotCount = 2;
  c->saveSlots = static_cast<unsigned char**>(vhgtmef(sizeof(unsigned char*) * 2));
  for (int i = 0; i < 2; ++i) c->saveSlots[i] = static_cast<unsigned char*>(vhgtmef(c->slotBytes));
  c->routineContext = nullptr;
  KeyDescList* keys = c->context.keys;
  bool bytes = keys->nullablePartCount == 0;
  for (int16_t i = 0; i < keys->partCount && bytes; ++i) {
    if (keys->parts[i].kind != kKeyBytes) bytes = false;
  }
  c->keyClass = bytes ? kKeyClassFixedBytes : kKeyClassGeneral;
  return c;
}

int vh_init_merge_tree(MergeControl* c, RecordStorageArea** sets, int32_t count,
                       MergeOutputBlock* output) {
  if (count > c->stringCount) vhinterr("VHMRGINI", 1);
  c->sets = sets;
  c->output = output;
  c->slotIndex = 0;
  c->emitNext = 0;
  c->pendingFirst = nullptr;
  int32_t live = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (sets[i]->entryCount > 0) ++live;
  }
  for (int32_t i = 0; i < count; ++i) {
    c->entries[i].loser = -1;
    c->entries[i].current = nullptr;
    c->entries[i].index = 0;
    c->entries[i].leafParent = 0;
  }
  c->passStrings = count;
  if (live == 0) {
    c->state = kMergeDone;
    return 42;
  }
  if (c->concatenate != 0) {
    int32_t first = 0;
    while (sets[first]->entryCount == 0) ++first;
    c->winner = first;
    c->state = kMergeFirstStep;
    return 42;
  }
  BytesCompare bytes{c->context.keys->parts, c->context.keys->partCount,
                     static_cast<int32_t>(c->context.keys->partCount - c->context.keys->hiddenPartCount)};
  GeneralCompare general{&c->context};
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (sets[i]->entryCount == 0) continue;
    MergeEntry* e = &c->entries[i];
    e->current = sets[i]->tableStart[0];
    e->index = 0;
    e->leafParent = (live + k) / 2;
    ++k;
    int32_t climber = i;
    for (int32_t node = e->leafParent;; node >>= 1) {
      int32_t stored = c->entries[node].loser;
      if (stored < 0) {
        c->entries[node].loser = climber;
        break;
      }
      bool first = c->keyClass == kKeyClassFixedBytes
                       ? storedFirst(bytes, c->entries[stored].current, c->entries[climber].current)
                       : storedFirst(general, c->entries[stored].current, c->entries[climber].current);
      if (first) {
        c->entries[node].loser = climber;
        climber = stored;
      }
      if (node == 0) {
        // The climber that passes the top is the winner; the top keeps it.
        c->entries[0].loser = climber;
        break;
      }
    }
  }
  c->winner = c->entries[0].loser;
  c->state = kMergeFirstStep;
  return 42;
}

int32_t vh_merge_loop_general(MergeControl* c) {
  GeneralCompare cmp{&c->context};
  return mergeStep(c, cmp);
}

int32_t vh_merge_loop_bytes(MergeControl* c) {
  BytesCompare cmp{c->context.keys->parts, c->context.keys->partCount,
                   static_cast<int32_t>(c->context.keys->partCount - c->context.keys->hiddenPartCount)};
  return mergeStep(c, cmp);
}

int vhmrgss_run_merge_loop(MergeControl* c, int32_t* state) {
  int32_t result;
  if (c->concatenate != 0) {
    result = vh_merge_loop_concatenate(c);
  } else if (c->keyClass == kKeyClassFixedBytes) {
    result = vh_merge_loop_bytes(c);
  } else {
    result = vh_merge_loop_general(c);
  }
  *state = result;
  return 42;
}

int32_t vh_merge_passes(int32_t strings, int32_t order) {
  if (order < 2) return 1000000;
  int32_t passes = 1;
  int64_t reach = order;
  while (reach < strings) {
    reach *= order;
    ++passes;
  }
  return passes;
}
