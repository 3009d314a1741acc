// Merge loops and the tree of losers; see vhmrgloop.h.
#include "engine/sort/vhmrgloop.h"

#include <errno.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhkeyfit.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhmrgplc.h"
#include "engine/sort/vhqsort.h"
#include "engine/sort/vhrsa.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VH_GATHER_CHUNKS 1
#endif

namespace {

constexpr int kMergeSeverityRecordError = 32;

// The first key part of a record as the offset-value loops read it.
struct FirstValue {
  const unsigned char* data;
  int32_t length;
};

// Every part, the hidden one included, plain bytes: compared inline, no call per part.
struct BytesCompare {
  const KeyPart* parts;
  int32_t all;   // parts with the hidden ones
  int32_t keys;  // parts without them
  // The first part's place and order, held here so that the loops keep them in registers: read
  // through `parts` they are loaded again after every store the loop makes to the tree.
  int32_t firstOffset;
  int32_t firstLength;
  bool firstDescending;
  int over(const unsigned char* a, const unsigned char* b, int32_t from, int32_t to) const {
    return vh_compare_byte_parts(a, b, parts, from, to);
  }
  int full(const unsigned char* a, const unsigned char* b) const { return over(a, b, 0, all); }
  int key(const unsigned char* a, const unsigned char* b) const { return over(a, b, 0, keys); }
  // Offset-value services: the first part, its byte weights and the parts after it.
  static constexpr bool kIdentity = true;
  FirstValue first(const unsigned char* a) const { return {a + firstOffset, firstLength}; }
  unsigned char weight(unsigned char c) const { return c; }
  bool descending() const { return firstDescending; }
  int rest(const unsigned char* a, const unsigned char* b) const { return over(a, b, 1, all); }
};

// Class 3: parts located by their 16-bit header at the part's offset (the in-memory kernel's
// rule: common bytes, masked by the part's length field when the lengths differ, then the
// shorter value first), then a single hidden part as ascending bytes.
struct LocatedCompare {
  const KeyCompareContext* context;
  const KeyPart* parts;
  int32_t considered;
  int32_t keys;
  const unsigned char* weights;  // unused: bytes compare as they are
  int part(const unsigned char* a, const unsigned char* b, const KeyPart* p) const {
    VhVarValue x = vh_var16_value(a, p, context);
    VhVarValue y = vh_var16_value(b, p, context);
    int32_t n = x.length == y.length ? x.length
                                     : ((x.length < y.length ? x.length : y.length) & p->length);
    int r = vh_key_bytes_compare(x.data, y.data, static_cast<size_t>(n));
    if (r == 0) r = x.length - y.length;
    return p->descending != 0 ? -r : r;
  }
  int over(const unsigned char* a, const unsigned char* b, int32_t from, int32_t to) const {
    for (int32_t i = from; i < to; ++i) {
      int r = part(a, b, &parts[i]);
      if (r != 0) return r;
    }
    return 0;
  }
  int full(const unsigned char* a, const unsigned char* b) const {
    int r = over(a, b, 0, considered);
    return r != 0 ? r : vh_cmp_hidden_part(a, b, context->keys);
  }
  int key(const unsigned char* a, const unsigned char* b) const { return over(a, b, 0, keys); }
  static constexpr bool kIdentity = true;
  FirstValue first(const unsigned char* a) const {
    VhVarValue v = vh_var16_value(a, &parts[0], context);
    return {v.data, v.length};
  }
  unsigned char weight(unsigned char c) const { return c; }
  bool descending() const { return parts[0].descending != 0; }
  int rest(const unsigned char* a, const unsigned char* b) const {
    int r = over(a, b, 1, considered);
    return r != 0 ? r : vh_cmp_hidden_part(a, b, context->keys);
  }
};

// Classes 4 and 5: as class 3, fixed parts (kinds 0 and 26) at their offset for their length,
// every byte replaced by its weight in the part's 256-byte collating table.
struct CollatingCompare {
  const KeyCompareContext* context;
  const KeyPart* parts;
  int32_t considered;
  int32_t keys;
  static bool fixed(const KeyPart* p) { return p->kind == kKeyBytes || p->kind == kKeyRoutineFixed; }
  void values(const unsigned char* a, const unsigned char* b, const KeyPart* p, VhVarValue* x,
              VhVarValue* y, int32_t* n) const {
    if (fixed(p)) {
      *x = {a + p->offset, p->length};
      *y = {b + p->offset, p->length};
      *n = p->length;
    } else {
      *x = vh_var16_value(a, p, context);
      *y = vh_var16_value(b, p, context);
      *n = x->length == y->length ? x->length
                                  : ((x->length < y->length ? x->length : y->length) & p->length);
    }
  }
  int part(const unsigned char* a, const unsigned char* b, const KeyPart* p) const {
    const auto* table = static_cast<const unsigned char*>(p->parameter);
    VhVarValue x;
    VhVarValue y;
    int32_t n;
    values(a, b, p, &x, &y, &n);
    int r = 0;
    for (int32_t k = 0; k < n && r == 0; ++k) {
      r = static_cast<int>(table[x.data[k]]) - static_cast<int>(table[y.data[k]]);
    }
    if (r == 0) r = x.length - y.length;
    return p->descending != 0 ? -r : r;
  }
  int over(const unsigned char* a, const unsigned char* b, int32_t from, int32_t to) const {
    for (int32_t i = from; i < to; ++i) {
      int r = part(a, b, &parts[i]);
      if (r != 0) return r;
    }
    return 0;
  }
  int full(const unsigned char* a, const unsigned char* b) const {
    int r = over(a, b, 0, considered);
    return r != 0 ? r : vh_cmp_hidden_part(a, b, context->keys);
  }
  int key(const unsigned char* a, const unsigned char* b) const { return over(a, b, 0, keys); }
  static constexpr bool kIdentity = false;
  FirstValue first(const unsigned char* a) const {
    if (fixed(&parts[0])) return {a + parts[0].offset, parts[0].length};
    VhVarValue v = vh_var16_value(a, &parts[0], context);
    return {v.data, v.length};
  }
  unsigned char weight(unsigned char c) const {
    return static_cast<const unsigned char*>(parts[0].parameter)[c];
  }
  bool descending() const { return parts[0].descending != 0; }
  int rest(const unsigned char* a, const unsigned char* b) const {
    int r = over(a, b, 1, considered);
    return r != 0 ? r : vh_cmp_hidden_part(a, b, context->keys);
  }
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

// Leading positions from `from` on where the first parts of a and b carry equal weights.
template <class Compare>
inline int32_t commonLength(const Compare& cmp, FirstValue x, FirstValue y, int32_t from) {
  const int32_t n = x.length < y.length ? x.length : y.length;
  int32_t k = from;
  if constexpr (Compare::kIdentity) {
    if constexpr (std::endian::native == std::endian::little) {
      // Word by word while the words agree; the first differing byte from the lowest set bit.
      while (k + 8 <= n) {
        uint64_t u;
        uint64_t v;
        std::memcpy(&u, x.data + k, 8);
        std::memcpy(&v, y.data + k, 8);
        if (u != v) return k + std::countr_zero(u ^ v) / 8;
        k += 8;
      }
    }
    while (k < n && x.data[k] == y.data[k]) ++k;
  } else {
    while (k < n && cmp.weight(x.data[k]) == cmp.weight(y.data[k])) ++k;
  }
  return k;
}

// Order of a against b over every part, knowing that their first parts agree on the first `from`
// positions; *common receives how many leading positions of the first parts agree.
template <class Compare>
inline int orderFrom(const Compare& cmp, const unsigned char* a, const unsigned char* b,
                     int32_t from, int32_t* common) {
  FirstValue x = cmp.first(a);
  FirstValue y = cmp.first(b);
  int32_t k = commonLength(cmp, x, y, from);
  *common = k;
  int r;
  if (k < x.length && k < y.length) {
    r = static_cast<int>(cmp.weight(x.data[k])) - static_cast<int>(cmp.weight(y.data[k]));
  } else {
    r = x.length - y.length;
  }
  if (r != 0) return cmp.descending() ? -r : r;
  return cmp.rest(a, b);
}

// The offset-value code of a record against the record placed last, with which its first part
// agrees on the first k positions: the smaller code orders first. Fewer agreeing positions make a
// larger code; at equal positions the weight at position k decides (the value's end first when
// ascending, last when descending); equal codes need a look at the records.
constexpr int32_t kCodeOffsets = 65536;

template <class Compare>
inline int32_t ovcCode(const Compare& cmp, FirstValue x, int32_t k) {
  int32_t rank;
  if (k < x.length) {
    const int32_t w = cmp.weight(x.data[k]);
    rank = cmp.descending() ? 255 - w : w + 1;
  } else {
    rank = cmp.descending() ? 256 : 0;
  }
  return (kCodeOffsets - k) * 512 + rank;
}

// The position a code counts from.
inline int32_t codeOffset(int32_t code) { return kCodeOffsets - code / 512; }

// The climb of w's current record from its leaf parent to below the top: at each node the
// stored string wins when its record is strictly smaller; on equal keys the climber keeps the
// lead. Answers the winner.
template <class Compare>
inline int32_t climb(MergeControl* c, const Compare& cmp, int32_t w) {
  MergeEntry* entries = c->entries;
  KeyAddress record = entries[w].current;
  for (int32_t node = entries[w].leafParent; node > 0; node >>= 1) {
    int32_t stored = entries[node].loser;
    if (cmp.full(entries[stored].current, record) < 0) {
      entries[node].loser = w;
      w = stored;
      record = entries[stored].current;
    }
  }
  return w;
}

// The offset-value climb: code is w's record's code against the record placed last, which is
// also what the codes of every node on w's path count against. Different codes decide a node
// without a look at the records; equal ones compare from the position they count from, and the
// loser keeps its code against the winner.
template <class Compare>
inline int32_t climbOvc(MergeControl* c, const Compare& cmp, int32_t w, int32_t code) {
  MergeEntry* entries = c->entries;
  KeyAddress record = entries[w].current;
  // The node number as a full-width index: no widening at every level.
  for (std::ptrdiff_t node = entries[w].leafParent; node > 0; node >>= 1) {
    MergeEntry& n = entries[node];
    const int32_t g = n.code;
    if (g > code) continue;  // the climber orders first
    const int32_t stored = n.loser;
    if (g < code) {
      n.loser = w;
      n.code = code;
      w = stored;
      code = g;
      record = entries[stored].current;
      continue;
    }
    int32_t common = 0;
    const KeyAddress other = entries[stored].current;
    int r = orderFrom(cmp, other, record, codeOffset(code), &common);
    if (r < 0) {
      n.loser = w;
      n.code = ovcCode(cmp, cmp.first(record), common);
      w = stored;
      record = other;
    } else {
      n.code = ovcCode(cmp, cmp.first(other), common);
    }
  }
  return w;
}

// Starts loading a record a few places after the one just fetched from the string: without the
// hint nearly every fetch waits for memory, and with few strings the next record is compared
// too soon for a hint one place ahead. Near the end the last record is hinted: a hint under a
// condition is dropped by the compiler.
constexpr int32_t kPrefetchDistance = 4;

inline void prefetchNext(const RecordStorageArea* set, int32_t index) {
  const int32_t ahead = index + kPrefetchDistance;
  __builtin_prefetch(set->tableStart[ahead < set->entryCount ? ahead : set->entryCount - 1]);
}

// Records the gather of a merged block asks for ahead of the one it copies.
constexpr int32_t kGatherPrefetchDistance = 8;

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
  const int32_t span = vh_merge_stored_span(c, last);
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
    next = c->holdBack != 0 && c->emitNext == 0 ? kPlace : kFetch;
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
      if (set->entryCount > 0 && c->lastBlocks == 0) {
        if (c->holdBack != 0) vh_merge_hold_back(c, w);
        c->state = w;
        return w;
      }
      // The string is done: the last string ends the pass, any other leaves the tree and the
      // string that takes its leaf climbs with its current record.
      if (c->live < 1) {
        --c->live;
        c->state = kMergeDone;
        return kMergeDone;
      }
      w = vh_merge_drop_string(c, w);
    } else {
      KeyAddress fetched = set->tableStart[e->index];
      prefetchNext(set, e->index);
      if (c->sequenceCheck != 0 && cmp.key(e->current, fetched) > 0) {
        unsigned source = static_cast<unsigned>(w + 1);
        vhperr(kMsgOutOfSequence, kMergeSeverityRecordError, nullptr, 1, kInsertInteger, &source, 4);
      }
      e->current = fetched;
    }
    w = climb(c, cmp, w);
    c->winner = w;
    r = c->entries[w].current;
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

// One step of an offset-value loop. The tree build chose it only without a sequence check,
// duplicate removal or tie-break routine, so every record found goes out.
// The compare is a copy of its own: its fields stay in registers across the stores to the tree.
template <class Compare>
int32_t mergeStepOvc(MergeControl* c, const Compare cmp) {
  MergeOutputBlock* out = c->output;
  out->count = 0;
  if (c->state == kMergeDone) return kMergeDone;
  int32_t w = c->winner;
  bool place = true;
  if (c->state >= 0) {
    // After a refill w's current record is the saved copy of the one placed last.
    c->entries[w].index = -1;
    place = false;
  }
  KeyAddress* records = out->records;
  int32_t count = 0;
  const int32_t capacity = out->capacity;
  for (;;) {
    MergeEntry* e = &c->entries[w];
    if (place) {
      if (count >= capacity) {
        out->count = count;
        c->state = kMergeBlockFull;
        return kMergeBlockFull;
      }
      records[count++] = e->current;
    }
    place = true;
    RecordStorageArea* set = c->sets[w];
    KeyAddress previous = e->current;
    int32_t code;
    if (++e->index < set->entryCount) {
      KeyAddress r = set->tableStart[e->index];
      prefetchNext(set, e->index);
      e->current = r;
      const FirstValue x = cmp.first(r);
      code = ovcCode(cmp, x, commonLength(cmp, x, cmp.first(previous), 0));
    } else if (set->entryCount > 0 && c->lastBlocks == 0) {
      out->count = count;
      vh_merge_save_last(c, w);
      c->state = w;
      return w;
    } else if (c->live < 1) {
      out->count = count;
      --c->live;
      c->state = kMergeDone;
      return kMergeDone;
    } else {
      w = vh_merge_drop_string(c, w);
      const FirstValue x = cmp.first(c->entries[w].current);
      code = ovcCode(cmp, x, commonLength(cmp, x, cmp.first(previous), 0));
    }
    w = climbOvc(c, cmp, w, code);
    c->winner = w;
  }
}

// The leading number of a record under the plain bytes of the first part: its first eight bytes
// big-endian (zeros beyond a shorter part), inverted for a descending part. Records whose numbers
// differ order as the numbers do.
inline uint64_t leadingNumber(const BytesCompare& cmp, const unsigned char* record) {
  const unsigned char* key = record + cmp.firstOffset;
  uint64_t v = 0;
  if (cmp.firstLength >= 8) [[likely]] {
    std::memcpy(&v, key, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  } else {
    for (int32_t i = 0; i < 8; ++i) v = v << 8 | (i < cmp.firstLength ? key[i] : 0);
  }
  return cmp.firstDescending ? ~v : v;
}

// The climb of w's current record by leading numbers: the stored string wins a node when its
// number is smaller, or when the numbers are equal and its record orders first.
inline int32_t climbLeading(MergeEntry* entries, const BytesCompare& cmp, int32_t w) {
  KeyAddress record = entries[w].current;
  uint64_t held = entries[w].leading;
  for (std::ptrdiff_t node = entries[w].leafParent; node > 0; node >>= 1) {
    const int32_t stored = entries[node].loser;
    const uint64_t its = entries[stored].leading;
    bool first = its < held;
    if (its == held) [[unlikely]] first = cmp.full(entries[stored].current, record) < 0;
    // Which string wins is as good as random in a merge: the exchange is made without a jump.
    const KeyAddress storedRecord = entries[stored].current;
    entries[node].loser = first ? w : stored;
    w = first ? stored : w;
    held = first ? its : held;
    record = first ? storedRecord : record;
  }
  return w;
}

// One step of the loop of plain bytes that holds nothing back, by leading numbers; the protocol
// and the end of a block or a string as in mergeStepOvc.
int32_t mergeStepLeading(MergeControl* c, const BytesCompare cmp) {
  MergeOutputBlock* out = c->output;
  out->count = 0;
  if (c->state == kMergeDone) return kMergeDone;
  MergeEntry* const entries = c->entries;
  int32_t w = c->winner;
  bool place = true;
  if (c->state >= 0) {
    // After a refill w's current record is the saved copy of the one placed last.
    entries[w].index = -1;
    place = false;
  }
  KeyAddress* records = out->records;
  int32_t count = 0;
  const int32_t capacity = out->capacity;
  for (;;) {
    MergeEntry* e = &entries[w];
    if (place) {
      if (count >= capacity) {
        out->count = count;
        c->winner = w;
        c->state = kMergeBlockFull;
        return kMergeBlockFull;
      }
      records[count++] = e->current;
    }
    place = true;
    RecordStorageArea* set = c->sets[w];
    if (++e->index < set->entryCount) {
      KeyAddress r = set->tableStart[e->index];
      prefetchNext(set, e->index);
      e->current = r;
      e->leading = leadingNumber(cmp, r);
    } else if (set->entryCount > 0 && c->lastBlocks == 0) {
      out->count = count;
      vh_merge_save_last(c, w);
      c->winner = w;
      c->state = w;
      return w;
    } else if (c->live < 1) {
      out->count = count;
      --c->live;
      c->winner = w;
      c->state = kMergeDone;
      return kMergeDone;
    } else {
      w = vh_merge_drop_string(c, w);
    }
    w = climbLeading(entries, cmp, w);
  }
}

BytesCompare bytesCompare(const MergeControl* c) {
  const KeyDescList* keys = c->context.keys;
  const int32_t keyCount = static_cast<int32_t>(keys->partCount - keys->hiddenPartCount);
  if (keys->partCount < 1) return {keys->parts, keys->partCount, keyCount, 0, 0, false};
  const KeyPart& first = keys->parts[0];
  return {keys->parts, keys->partCount, keyCount, first.offset, first.length,
          first.descending != 0};
}

LocatedCompare locatedCompare(const MergeControl* c) {
  const KeyDescList* keys = c->context.keys;
  return {&c->context, keys->parts, vh_considered_part_count(keys),
          static_cast<int32_t>(keys->partCount - keys->hiddenPartCount), nullptr};
}

CollatingCompare collatingCompare(const MergeControl* c) {
  const KeyDescList* keys = c->context.keys;
  return {&c->context, keys->parts, vh_considered_part_count(keys),
          static_cast<int32_t>(keys->partCount - keys->hiddenPartCount)};
}

// Builds the tree over the strings with records: each climbs from its leaf parent and stops at
// the first empty node; a node where two meet keeps the larger (and, for the offset-value loops,
// how many leading first-part positions it shares with the smaller), the smaller climbs on.
template <class Compare, bool kOvc>
void buildTree(MergeControl* c, const Compare& cmp, RecordStorageArea** sets, int32_t count) {
  MergeEntry* entries = c->entries;
  const int32_t n = c->live + 1;
  int32_t k = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (sets[i]->entryCount == 0) continue;
    MergeEntry* e = &entries[i];
    e->current = sets[i]->tableStart[0];
    e->index = 0;
    e->leafParent = (n + k) / 2;
    ++k;
    int32_t climber = i;
    for (int32_t node = e->leafParent;; node >>= 1) {
      int32_t stored = entries[node].loser;
      if (stored < 0) {
        entries[node].loser = climber;
        break;
      }
      int r;
      if constexpr (kOvc) {
        int32_t common = 0;
        r = orderFrom(cmp, entries[stored].current, entries[climber].current, 0, &common);
        // The node keeps the loser's code against the winner.
        entries[node].code = ovcCode(cmp, cmp.first(r < 0 ? entries[climber].current
                                                          : entries[stored].current),
                                     common);
      } else {
        r = cmp.full(entries[stored].current, entries[climber].current);
      }
      if (r < 0) {
        entries[node].loser = climber;
        climber = stored;
      }
      if (node == 0) {
        entries[0].loser = climber;
        break;
      }
    }
  }
}

}  // namespace

int32_t vh_merge_drop_string(MergeControl* c, int32_t w) {
  MergeEntry* entries = c->entries;
  const int32_t k = c->live;
  const int32_t b = entries[k].loser;
  const int32_t leaf = entries[w].leafParent;
  if (leaf == k) {
    // w and b were the two leaves below node k: b alone now stands where node k stood.
    entries[b].leafParent = k >> 1;
  } else {
    // b takes w's leaf; the other string below node k (stored higher up, it won there) moves up
    // to node k's place.
    entries[b].leafParent = leaf;
    for (int32_t node = k >> 1; node > 0; node >>= 1) {
      int32_t s = entries[node].loser;
      if (entries[s].leafParent == k) {
        entries[s].leafParent = k >> 1;
        break;
      }
    }
  }
  entries[k].loser = -1;
  entries[k].code = 0;
  c->live = k - 1;
  return b;
}

void vh_merge_save_last(MergeControl* c, int32_t w) {
  KeyAddress last = c->entries[w].current;
  const int32_t span = vh_merge_stored_span(c, last);
  std::memcpy(c->savedRecord, last - c->recordPrefix, static_cast<size_t>(span));
  c->entries[w].current = c->savedRecord + c->recordPrefix;
}

// The strings of the pass follow one another: their records go out string by string. A used-up
// block asks for the string's next one, but where it is the string's last (lastBlocks) the next
// string follows at once.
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
    if (set->entryCount > 0 && c->lastBlocks == 0) {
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


namespace {

// The key class decides the loop, as it decides the in-memory sort's kernel; class 2 only when
// the hidden part is plain bytes too, as that kernel compares it.
void chooseKeyClass(MergeControl* c) {
  const KeyDescList* keys = c->context.keys;
  c->keyClass = vh_key_class(c->context.keys);
  if (c->keyClass == kKeyClassFixedBytes) {
    for (int16_t i = 0; i < keys->partCount; ++i) {
      if (keys->parts[i].kind != kKeyBytes) c->keyClass = kKeyClassGeneral;
    }
  }
}

}  // namespace

MergeControl* vh_merge_control_setup(SortRunState* run, int32_t stringCount) {
  auto* c = static_cast<MergeControl*>(vhgtmef(sizeof(MergeControl)));
  std::memset(c, 0, sizeof *c);
  c->context = *run->context;
  // The merge's own list header over the shared parts.
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  *keys = *run->context->keys;
  c->context.keys = keys;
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
  c->keyMinimum = run->keyMinimum;
  c->keyVariableWithin = run->keyVariableWithin;
  c->mappedLines = run->mappedLines != 0 ? run : nullptr;
  c->slotBytes = c->recordPrefix + std::max(run->recordLength, run->keyMinimum) +
                 run->keyVariableLongest;
  c->slotCount = 2;
  c->saveSlots = static_cast<unsigned char**>(vhgtmef(sizeof(unsigned char*) * 2));
  for (int i = 0; i < 2; ++i) c->saveSlots[i] = static_cast<unsigned char*>(vhgtmef(c->slotBytes));
  c->savedRecord = static_cast<unsigned char*>(vhgtmef(c->slotBytes));
  c->routineContext = nullptr;
  chooseKeyClass(c);
  return c;
}

void vh_merge_fit_keys(MergeControl* c, int32_t shortestRecord) {
  KeyDescList* keys = c->context.keys;
  auto* parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * (keys->partCount > 0 ? keys->partCount : 1)));
  if (keys->partCount > 0) std::memcpy(parts, keys->parts, sizeof(KeyPart) * keys->partCount);
  keys->parts = parts;
  vh_key_parts_fit_records(shortestRecord, &c->context);
  chooseKeyClass(c);
}

namespace {

// The offset-value loops serve passes of two or more strings that hold nothing back, whose key
// class has a loop of its own and whose first part is bytes, a padded located value or a
// collated located value.
bool offsetValueFits(const MergeControl* c, int32_t live) {
  if (live < 2 || c->holdBack != 0 || c->concatenate != 0) return false;
  const KeyDescList* keys = c->context.keys;
  if (keys->partCount < 1) return false;
  const int16_t kind = keys->parts[0].kind;
  // A located first part must compare its common bytes and then the shorter value first (mask
  // -1): with a length-first rule, sharing a prefix says nothing of the order.
  const bool prefixOrder = keys->parts[0].length == -1;
  if (keys->parts[0].length >= kCodeOffsets) return false;  // codes count positions below it
  switch (c->keyClass) {
    case kKeyClassFixedBytes:
      return kind == kKeyBytes;
    case kKeyClassVarBytes:
      return kind == kKeyLocated16 && prefixOrder;
    case kKeyClassVarTranslated:
      return kind == kKeyBytes || ((kind == kKeyLocated16 || kind == kKeyRoutine16) && prefixOrder);
    default:
      return false;
  }
}

}  // namespace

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
    c->entries[i].code = 0;
  }
  c->passStrings = count;
  c->live = live - 1;
  c->offsetValue = offsetValueFits(c, live) ? 1 : 0;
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
  switch (c->keyClass) {
    case kKeyClassFixedBytes:
      if (c->offsetValue != 0) {
        // The loop of plain bytes decides by leading numbers: the tree keeps no codes.
        const BytesCompare cmp = bytesCompare(c);
        buildTree<BytesCompare, false>(c, cmp, sets, count);
        for (int32_t i = 0; i < count; ++i) {
          if (sets[i]->entryCount > 0) {
            c->entries[i].leading = leadingNumber(cmp, c->entries[i].current);
          }
        }
      } else {
        buildTree<BytesCompare, false>(c, bytesCompare(c), sets, count);
      }
      break;
    case kKeyClassVarBytes:
      if (c->offsetValue != 0) {
        buildTree<LocatedCompare, true>(c, locatedCompare(c), sets, count);
      } else {
        buildTree<LocatedCompare, false>(c, locatedCompare(c), sets, count);
      }
      break;
    case kKeyClassVarTranslated:
    case kKeyClassFixedTranslated:
      if (c->offsetValue != 0) {
        buildTree<CollatingCompare, true>(c, collatingCompare(c), sets, count);
      } else {
        buildTree<CollatingCompare, false>(c, collatingCompare(c), sets, count);
      }
      break;
    default:
      buildTree<GeneralCompare, false>(c, GeneralCompare{&c->context}, sets, count);
      break;
  }
  c->winner = c->entries[0].loser;
  c->state = kMergeFirstStep;
  return 42;
}

namespace {

// Bytes a line's copy by chunks reads and writes at a time (vector compares of the widest unit
// the processor offers); a line so copied may be read and written up to a chunk less one byte
// past its terminator.
constexpr int32_t kLineChunk = 32;

#if defined(VH_GATHER_CHUNKS)
// Copies the line at from into `into` a chunk at a time up to the chunk that holds its
// terminator; answers the line's length: where the terminator lies, at most most bytes.
[[gnu::target("avx2")]] inline int32_t copyLineByChunks(const unsigned char* from,
                                                        unsigned char* into, int32_t most,
                                                        unsigned char terminator) {
  const __m256i needle = _mm256_set1_epi8(static_cast<char>(terminator));
  for (int32_t part = 0; part < most; part += kLineChunk) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + part));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + part), chunk);
    const auto mask =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, needle)));
    if (mask != 0) return std::min(most, part + std::countr_zero(mask));
  }
  return most;
}
#endif

// Copies the lines of records from *i on, each with its terminator (also behind a last line
// without one), into the area from into up to end as far as they fit; answers where the copies
// end, *i past the last line copied. A line's length is where its terminator lies in the
// mapping (vh_mapped_line_length): with chunks, the search for it and the copy are one pass over
// the line's bytes, a chunk a step, where the mapping and the area have a chunk's room behind
// the longest line; else, and without chunks, it is searched first and the line copied then.
template <bool Chunks>
[[gnu::always_inline]] inline unsigned char* copyLinesWith(const SortRunState* run,
                                                           const KeyAddress* records,
                                                           int32_t count, int32_t* i,
                                                           unsigned char* into,
                                                           const unsigned char* end) {
  const auto terminator = static_cast<unsigned char>(run->mappedTerminator);
  const int32_t longest = run->mappedLongest;
  // A line's first three cache lines are asked for ahead: a line of a hundred bytes that does
  // not start a cache line reaches into the third, and the copy would wait for it.
  auto prefetch = [records, count](int32_t at) {
    if (at + kGatherPrefetchDistance < count) {
      const unsigned char* ahead = records[at + kGatherPrefetchDistance];
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
    }
  };
  // The mapping of the last line copied by chunks: lines of one input need no search for it.
  const unsigned char* low = nullptr;
  const unsigned char* high = nullptr;
  int32_t at = *i;
  for (; at < count; ++at) {
    prefetch(at);
    const KeyAddress r = records[at];
    if constexpr (Chunks) {
      const int64_t room = int64_t{longest} + kLineChunk;
      if (r < low || r >= high) vh_mapping_around(run, r, &low, &high);
      if (low != nullptr && high - r >= room && end - into >= room) {
#if defined(VH_GATHER_CHUNKS)
        const int32_t n = copyLineByChunks(r, into, longest, terminator);
        into[n] = terminator;
        into += n + 1;
        continue;
#endif
      }
    }
    const int32_t n = vh_mapped_line_length(run, r);
    if (end - into < int64_t{n} + 1) break;
    std::memcpy(into, r, static_cast<size_t>(n));
    into[n] = terminator;
    into += n + 1;
  }
  *i = at;
  return into;
}

using LineCopy = unsigned char* (*)(const SortRunState*, const KeyAddress*, int32_t, int32_t*,
                                    unsigned char*, const unsigned char*);

unsigned char* copyLinesSearched(const SortRunState* run, const KeyAddress* records,
                                 int32_t count, int32_t* i, unsigned char* into,
                                 const unsigned char* end) {
  return copyLinesWith<false>(run, records, count, i, into, end);
}

#if defined(VH_GATHER_CHUNKS)
[[gnu::target("avx2")]] unsigned char* copyLinesByChunks(const SortRunState* run,
                                                         const KeyAddress* records,
                                                         int32_t count, int32_t* i,
                                                         unsigned char* into,
                                                         const unsigned char* end) {
  return copyLinesWith<true>(run, records, count, i, into, end);
}
#endif

// The copy of lines the processor serves best, chosen once a process.
LineCopy lineCopy() {
#if defined(VH_GATHER_CHUNKS)
  // The answer also says whether the system saves the wide registers.
  if (processor_runs_avx2() != 0) return copyLinesByChunks;
#endif
  return copyLinesSearched;
}

// The gather of a placed write of text lines left in their mappings: each line's data and the
// terminator behind it (also behind a last line without one), a gather area at a time, each
// area written at the range's next place while it is still in this processor's cache. The
// range's bytes were counted when its lines were dealt: a range that would write past its end,
// or ends short of it, fails with EIO (its file changed since), and nothing past it is written.
void gatherPlacedLines(MergeControl* c) {
  MergeOutputBlock* out = c->output;
  MergePlacedWrite* w = c->placedWrite;
  const int32_t count = out->count;
  unsigned char* const area = c->gatherArea;
  const unsigned char* const end = area + c->gatherBytes;
  static const LineCopy copy = lineCopy();
  int32_t i = 0;
  bool stopped = false;
  while (i < count) {
    unsigned char* into = area;
    const unsigned char* limit = end;
    if (w->queue != nullptr) {
      int64_t room = 0;
      into = vh_placed_buffer(w, &room);
      if (into == nullptr) {
        stopped = true;
        break;
      }
      limit = into + room;
    }
    unsigned char* const from = into;
    into = copy(c->mappedLines, out->records, count, &i, from, limit);
    const int64_t bytes = into - from;
    if (bytes == 0 || (w->until >= 0 && w->offset + bytes > w->until)) {
      w->failed = 0;
      w->error = EIO;
      break;
    }
    if (w->queue != nullptr) {
      if (!vh_placed_hand_over(w, from, bytes)) {
        stopped = true;
        break;
      }
      continue;
    }
    if (!vh_write_at_places(w->fds, w->places, w->count, w->offset, from, bytes, &w->failed,
                            &w->error)) {
      break;
    }
    w->offset += bytes;
  }
  if (!stopped && w->failed < 0 && w->until >= 0 && w->offset != w->until) {
    w->failed = 0;
    w->error = EIO;
  }
  c->gathered = i;
  if (w->queue != nullptr) vh_placed_range_gathered(w);
}

}  // namespace

unsigned char* vh_copy_mapped_lines(const SortRunState* run, const KeyAddress* records,
                                    int32_t count, int32_t* i, unsigned char* into,
                                    const unsigned char* end) {
  static const LineCopy copy = lineCopy();
  return copy(run, records, count, i, into, end);
}

void vh_merge_gather(MergeControl* c) {
  if (c->gatherData != 0 && c->mappedLines != nullptr) {
    gatherPlacedLines(c);
    return;
  }
  MergeOutputBlock* out = c->output;
  unsigned char* at = c->gatherArea;
  const unsigned char* end = at + c->gatherBytes;
  const int32_t prefix = c->recordPrefix;
  const int32_t count = out->count;
  // The records lie anywhere in the loads: each is asked for well before it is copied.
  auto prefetch = [out, count](int32_t i, int32_t before) {
    if (i + kGatherPrefetchDistance < count) {
      const unsigned char* ahead = out->records[i + kGatherPrefetchDistance] - before;
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
  };
  if (c->gatherData != 0) {
    const int32_t length = c->fixedLength;
    const int32_t room = static_cast<int32_t>(length > 0 ? c->gatherBytes / length : 0);
    MergePlacedWrite* w = c->placedWrite;
    // Every line a record touches is asked for: a record that does not start a line reaches
    // into one more than its length fills, and the copy would wait for that one.
    auto prefetchWhole = [out, count, length](int32_t i) {
      if (i + kGatherPrefetchDistance < count) {
        const unsigned char* ahead = out->records[i + kGatherPrefetchDistance];
        for (int32_t at = 0; at < length; at += 64) __builtin_prefetch(ahead + at);
        __builtin_prefetch(ahead + length - 1);
      }
    };
    int32_t i = 0;
    while (i < count) {
      unsigned char* area = c->gatherArea;
      int32_t fit = std::min(count - i, room);
      if (w != nullptr && w->queue != nullptr) {
        int64_t bytes = 0;
        area = vh_placed_buffer(w, &bytes);
        if (area == nullptr) break;
        fit = static_cast<int32_t>(std::min<int64_t>(count - i, bytes / length));
      }
      unsigned char* into = area;
      for (int32_t n = 0; n < fit; ++n, ++i, into += length) {
        prefetchWhole(i);
        std::memcpy(into, out->records[i], static_cast<size_t>(length));
      }
      if (w == nullptr) break;
      // The copies go out while they are still in this processor's cache (with a queue, when
      // the token is free).
      const int64_t bytes = int64_t{fit} * length;
      if (fit == 0) break;
      if (w->queue != nullptr) {
        if (!vh_placed_hand_over(w, area, bytes)) break;
        continue;
      }
      if (!vh_write_at_places(w->fds, w->places, w->count, w->offset, area, bytes, &w->failed,
                              &w->error)) {
        break;
      }
      w->offset += bytes;
    }
    c->gathered = i;
    if (w != nullptr && w->queue != nullptr) vh_placed_range_gathered(w);
    return;
  }
  int32_t i = 0;
  for (; i < count; ++i) {
    prefetch(i, prefix);
    const KeyAddress r = out->records[i];
    const int32_t span = vh_merge_stored_span(c, r);
    if (c->mappedLines != nullptr) {
      // A line goes behind its length, as a stored variable record.
      if (end - at < 2 + span) break;
      at[0] = static_cast<unsigned char>(span >> 8);
      at[1] = static_cast<unsigned char>(span);
      std::memcpy(at + 2, r, static_cast<size_t>(span));
      out->records[i] = at + 2;
      at += 2 + span;
      continue;
    }
    if (end - at < span) break;
    std::memcpy(at, r - prefix, static_cast<size_t>(span));
    out->records[i] = at + prefix;
    at += span;
  }
  c->gathered = i;
}

int vh_merge_compare(const MergeControl* c, KeyAddress a, KeyAddress b) {
  switch (c->keyClass) {
    case kKeyClassFixedBytes:
      return bytesCompare(c).full(a, b);
    case kKeyClassVarBytes:
      return locatedCompare(c).full(a, b);
    case kKeyClassVarTranslated:
    case kKeyClassFixedTranslated:
      return collatingCompare(c).full(a, b);
    default:
      return GeneralCompare{&c->context}.full(a, b);
  }
}

int32_t vh_merge_loop_general(MergeControl* c) {
  GeneralCompare cmp{&c->context};
  return mergeStep(c, cmp);
}

int32_t vh_merge_loop_bytes(MergeControl* c) { return mergeStep(c, bytesCompare(c)); }

int32_t vh_merge_loop_located(MergeControl* c) { return mergeStep(c, locatedCompare(c)); }

int32_t vh_merge_loop_collating(MergeControl* c) { return mergeStep(c, collatingCompare(c)); }

int32_t vh_merge_loop_ovc_bytes(MergeControl* c) { return mergeStepLeading(c, bytesCompare(c)); }

int32_t vh_merge_loop_ovc_located(MergeControl* c) { return mergeStepOvc(c, locatedCompare(c)); }

int32_t vh_merge_loop_ovc_collating(MergeControl* c) {
  return mergeStepOvc(c, collatingCompare(c));
}

int vhmrgss_run_merge_loop(MergeControl* c, int32_t* state) {
  int32_t result;
  if (c->concatenate != 0) {
    result = vh_merge_loop_concatenate(c);
  } else if (c->offsetValue != 0) {
    switch (c->keyClass) {
      case kKeyClassFixedBytes:
        result = vh_merge_loop_ovc_bytes(c);
        break;
      case kKeyClassVarBytes:
        result = vh_merge_loop_ovc_located(c);
        break;
      default:
        result = vh_merge_loop_ovc_collating(c);
        break;
    }
  } else {
    switch (c->keyClass) {
      case kKeyClassFixedBytes:
        result = vh_merge_loop_bytes(c);
        break;
      case kKeyClassVarBytes:
        result = vh_merge_loop_located(c);
        break;
      case kKeyClassVarTranslated:
      case kKeyClassFixedTranslated:
        result = vh_merge_loop_collating(c);
        break;
      default:
        result = vh_merge_loop_general(c);
        break;
    }
  }
  if (result == kMergeDone && c->gatherArea != nullptr) vh_merge_gather(c);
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

#undef VH_GATHER_CHUNKS
