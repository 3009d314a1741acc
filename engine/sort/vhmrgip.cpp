// The merge application's run over the inputs' own blocks; see vhmrgip.h.
#include "engine/api/vhintr.h"
#include "engine/sort/vhmrgip.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhblksz.h"
#include "engine/tasks/vhcca.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhmrgrd.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhntgso.h"
#include "engine/records/vhofxsi.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsetup.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhsrthlp.h"
#include "engine/sort/vhsrtpln.h"

namespace {

constexpr int kMsgOutOfSequence = 66;    // a record is out of sequence in input source %u
constexpr int kMsgNoVirtualMemory = 341; // insufficient virtual memory for the merge or copy
constexpr int kMsgReplanning = 390;      // planned memory not available, replanning
constexpr int kSeverityRecordError = 32;
constexpr int64_t kPreferredRead = 4LL << 20;
constexpr int32_t kOutputRecords = 4096;

template <class T>
T* zeroed(int64_t count = 1) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T)) * count));
  std::memset(made, 0, sizeof(T) * static_cast<size_t>(count));
  return made;
}

// The preferred read of one input: VARNHOLT_MBUFF_SIZE in KiB, whole I/O blocks, else 4 MiB.
int64_t preferredRead() {
  const char* text = std::getenv("VARNHOLT_MBUFF_SIZE");
  const int64_t b = vh_block_size();
  if (text == nullptr || *text == '\0') return kPreferredRead;
  char* end = nullptr;
  errno = 0;
  const long long kib = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || kib <= 0 || kib > (1LL << 30)) return kPreferredRead;
  return std::max<int64_t>(kib * 1024 / b * b, b);
}

// Two records (internal form) by their keys, as vh_compare_records_by_keys orders them: the
// parts of plain bytes inline, others through that routine.
inline int32_t compareRecords(const DirectMerge* m, const char* a, const char* b) {
  const int32_t header = m->variable != 0 ? 2 : 0;
  const auto* x = reinterpret_cast<const unsigned char*>(a) + header;
  const auto* y = reinterpret_cast<const unsigned char*>(b) + header;
  if (m->bytePartCount == 0) return vh_compare_records_by_keys(x, y, m->context);
  return vh_compare_byte_parts(x, y, m->byteParts, 0, m->bytePartCount);
}

// The compared parts when all are plain bytes without a null indicator, else none.
int32_t plainByteParts(const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  const int32_t count = keys->partCount - keys->hiddenPartCount;
  for (int32_t i = 0; i < count; ++i) {
    const KeyPart& p = keys->parts[i];
    if (p.kind != kKeyBytes || p.nullIndicatorKind != 0) return 0;
  }
  return count;
}

// 1 when the first compared part orders by a leading number (leadingKey): plain bytes, or bytes
// up to the record's end padded by the pad byte, without a null indicator.
int32_t leadingPart(const KeyCompareContext* context) {
  const KeyDescList* keys = context->keys;
  if (keys->partCount - keys->hiddenPartCount <= 0) return 0;
  const KeyPart& p = keys->parts[0];
  if (p.nullIndicatorKind != 0 || p.length <= 0) return 0;
  return p.kind == kKeyBytes || p.kind == kKeyBytesToEnd ? 1 : 0;
}

// What the leading number of a record takes from the first part, read once from the merge's
// keys (the merge loop keeps it in registers), as offsets from the record's start (the internal
// form, after the 2-byte length of variable records): where the part lies, its length, and for a
// part up to the record's end how many bytes the record holds of it (vh_key_bytes_to_end: the
// 16-bit big-endian length at prefixAt, plus toEnd, clamped to 0 and the part's length).
struct LeadingPlan {
  int32_t keyAt;
  int32_t prefixAt;
  int32_t toEnd;         // length adjustment - prefix distance - part offset
  int32_t length;
  uint64_t flip;         // all ones for a descending part
  unsigned char pad;
};

inline LeadingPlan leadingPlan(const DirectMerge* m) {
  const KeyPart& p = m->byteParts[0];
  const KeyCompareContext* c = m->context;
  const int32_t header = m->variable != 0 ? 2 : 0;
  LeadingPlan plan{};
  plan.keyAt = header + p.offset;
  plan.prefixAt = header - c->lengthPrefixDistance;
  plan.toEnd = c->lengthAdjustment - c->lengthPrefixDistance - p.offset;
  plan.length = p.length;
  plan.flip = p.descending != 0 ? ~uint64_t{0} : 0;
  plan.pad = c->keys->padByte;
  return plan;
}

// The first part's leading bytes of a record (at most 8, big-endian, the rest zero) as a number:
// two records whose numbers differ compare as their numbers do; inverted for a descending part.
// A part up to the record's end (ToEnd) compares as the bytes the record holds followed by the
// pad byte up to its length, so the bytes it lacks count as the pad byte here too.
template <bool ToEnd>
inline uint64_t leadingKeyFrom(const LeadingPlan& plan, const char* record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  const unsigned char* at = bytes + plan.keyAt;
  int32_t held = plan.length;
  if constexpr (ToEnd) {
    const unsigned char* prefix = bytes + plan.prefixAt;
    const int32_t n = ((static_cast<int32_t>(prefix[0]) << 8) | prefix[1]) + plan.toEnd;
    held = n < 0 ? 0 : (n > plan.length ? plan.length : n);
  }
  uint64_t v = 0;
  if (held >= 8) [[likely]] {
    std::memcpy(&v, at, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  } else {
    const unsigned char pad = ToEnd ? plan.pad : 0;
    for (int32_t i = 0; i < 8; ++i) v = v << 8 | (i < held ? at[i] : (i < plan.length ? pad : 0));
  }
  return v ^ plan.flip;
}

template <bool ToEnd>
inline uint64_t leadingKeyOf(const DirectMerge* m, const char* record) {
  return leadingKeyFrom<ToEnd>(leadingPlan(m), record);
}

inline uint64_t leadingKey(const DirectMerge* m, const char* record) {
  return m->byteParts[0].kind == kKeyBytesToEnd ? leadingKeyOf<true>(m, record)
                                                : leadingKeyOf<false>(m, record);
}

// Where slot k of input s starts (the last record handed on: s == inputCount, k == 0).
inline unsigned char* stagingSlot(const DirectMerge* m, int32_t s, int32_t k) {
  return m->staging + (static_cast<int64_t>(s) * 2 + k) * m->slotSize;
}

// The internal form of a staged record: after its sequence bytes and key area.
inline const char* stagedRecord(const DirectMerge* m, const unsigned char* slot) {
  return reinterpret_cast<const char*>(slot + kSequenceBytes + m->keyArea->length);
}

// What the merge compares of input s's current record: the record where it lies, or its staged
// form when the keys are built into an area; none at the input's end.
inline const char* keyOf(const DirectMerge* m, int32_t s) {
  const char* record = m->current[s];
  if (m->keyArea == nullptr || record == nullptr) return record;
  return stagedRecord(m, stagingSlot(m, s, m->slotOf[s]));
}

// Bytes of a slot whose variable key section takes up to section bytes.
int32_t slotBytes(const DirectMerge* m, int32_t section) {
  return (kSequenceBytes + m->keyArea->length + m->recordLength + 2 + section + 7) & ~7;
}

// Makes every slot room for a variable key section of section bytes, at least twice what it
// held (up to the most), each staged record moved along whole: its slots count from its data.
void growSlots(DirectMerge* m, int32_t section) {
  const int32_t longest = vh_key_area_variable_grown(section, m->variableLongest, m->variableMost);
  const int32_t size = slotBytes(m, longest);
  m->staging = vh_grow_key_area_slots(m->staging, static_cast<int64_t>(m->inputCount) * 2 + 1,
                                      m->slotSize, size);
  m->slotSize = size;
  m->variableLongest = longest;
}

// Stages input s's new current record in the input's other slot (keys built into an area), so
// the slot of the record before stays as it was (the slots may move as they grow: it is found
// again by its input and slot).
void stageCurrent(DirectMerge* m, int32_t s, const char* record) {
  const int32_t k = 1 - m->slotOf[s];
  const int32_t header = m->variable != 0 ? 2 : 0;
  int32_t length = vh_block_record_length(&m->inputs[s], record);
  if (length > m->recordLength) length = m->recordLength;
  const auto* data = reinterpret_cast<const unsigned char*>(record) + header;
  const auto source = static_cast<uint16_t>(m->inputs[s].cutSource);
  const bool sectioned = m->keyArea->variableCount > 0;
  if (sectioned) {
    const int32_t section = vh_stage_key_area_variable(m->keyArea, data, length, source);
    if (section > m->variableLongest) growSlots(m, section);
  }
  unsigned char* slot = stagingSlot(m, s, k);
  vh_build_key_area(m->keyArea, slot + kSequenceBytes, data, length, source);
  unsigned char* staged = slot + kSequenceBytes + m->keyArea->length;
  std::memcpy(staged, record, static_cast<size_t>(header + length));
  // The variable key section behind the record's bytes as the merge holds them.
  if (sectioned)
    vh_place_key_area_variable(m->keyArea, slot + kSequenceBytes, staged + header,
                               staged + header + length);
  m->slotOf[s] = k;
}

// The leading number of an ended input: after every record's but for a record whose number is
// the same, which the full comparison puts in front of the ended input.
constexpr uint64_t kEndedLeading = ~uint64_t{0};

// Makes record (or none at the end) input s's current record.
inline void setCurrent(DirectMerge* m, int32_t s, const char* record) {
  m->current[s] = record;
  if (m->leading != nullptr) {
    m->leading[s] = record != nullptr ? leadingKey(m, record) : kEndedLeading;
  }
  if (record == nullptr) return;
  if (m->keyArea != nullptr) stageCurrent(m, s, record);
}

// True when record ra of input a goes out before record rb of input b (what the merge compares
// of each, none at an input's end), by their whole keys and on equal keys by input.
inline bool recordBefore(const DirectMerge* m, int32_t a, const char* ra, int32_t b,
                         const char* rb) {
  if (ra == nullptr) return false;
  if (rb == nullptr) return true;
  const int32_t c = compareRecords(m, ra, rb);
  return c < 0 || (c == 0 && a < b);
}

// True when input a's current record goes out before input b's: the smaller key, and on equal
// keys the earlier input; an ended input goes after everything. Leading numbers that differ
// decide alone (an ended input's is the largest), so most comparisons read no record.
inline bool before(const DirectMerge* m, int32_t a, int32_t b) {
  if (m->leading != nullptr && m->leading[a] != m->leading[b]) {
    return m->leading[a] < m->leading[b];
  }
  return recordBefore(m, a, keyOf(m, a), b, keyOf(m, b));
}

// Plays input s up from its leaf after its current record changed. The loser stays at each node
// by a selection rather than a jump: which input wins is as good as random in a merge.
inline void replay(DirectMerge* m, int32_t s) {
  const int32_t k = m->inputCount;
  int32_t* tree = m->tree;
  for (int32_t t = (s + k) >> 1; t > 0; t >>= 1) {
    const int32_t other = tree[t];
    const bool first = before(m, other, s);
    tree[t] = first ? s : other;
    s = first ? other : s;
  }
  tree[0] = s;
}

// Builds the tree from the inputs' first records.
void buildTree(DirectMerge* m) {
  const int32_t k = m->inputCount;
  // Winners of the nodes 1..2k-1: leaves at k..2k-1.
  auto* winners = static_cast<int32_t*>(vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * 2 * k));
  for (int32_t i = 0; i < k; ++i) winners[k + i] = i;
  for (int32_t t = k - 1; t > 0; --t) {
    const int32_t a = winners[2 * t];
    const int32_t b = winners[2 * t + 1];
    if (before(m, b, a)) {
      winners[t] = b;
      m->tree[t] = a;
    } else {
      winners[t] = a;
      m->tree[t] = b;
    }
  }
  m->tree[0] = k > 1 ? winners[1] : 0;
  vhfrmef(reinterpret_cast<void**>(&winners));
}

int32_t recordSpan(const DirectMerge* m, const char* record) {
  return vh_block_record_length(&m->inputs[0], record) + (m->variable != 0 ? 2 : 0);
}

void keepCopy(const DirectMerge* m, char* slot, const char* record) {
  std::memcpy(slot, record, static_cast<size_t>(recordSpan(m, record)));
}

// Bytes of a staged record (slot) of record, its area and variable key section included.
int64_t stagedBytes(const DirectMerge* m, const unsigned char* slot, const char* record) {
  int32_t section = 0;
  if (m->keyArea->variableCount > 0)
    std::memcpy(&section, slot + kSequenceBytes + m->keyArea->variableWithin, sizeof section);
  return kSequenceBytes + m->keyArea->length + recordSpan(m, record) + section;
}

// Bytes input w's staged record handed on with its area takes of the merge's room for them
// (8-byte steps).
int64_t handedSpan(const DirectMerge* m, int32_t w, const char* record) {
  return (stagedBytes(m, stagingSlot(m, w, m->slotOf[w]), record) + 7) & ~int64_t{7};
}

// Copies input w's staged record (its current one), area and all, into the room for the output
// block; answers the copy's internal form.
char* handOn(DirectMerge* m, int32_t w, const char* record, int64_t span) {
  const unsigned char* slot = stagingSlot(m, w, m->slotOf[w]);
  unsigned char* to = m->handed + m->handedUsed;
  const int32_t front = kSequenceBytes + m->keyArea->length;
  std::memcpy(to, slot, static_cast<size_t>(stagedBytes(m, slot, record)));
  m->handedUsed += span;
  return reinterpret_cast<char*>(to + front);
}

void reportOutOfSequence(int32_t s) {
  unsigned source = static_cast<unsigned>(s + 1);
  vhperr(kMsgOutOfSequence, kSeverityRecordError, nullptr, 1, kInsertInteger, &source, 4);
}

void checkSequence(DirectMerge* m, int32_t s, const char* earlier, const char* later) {
  if (compareRecords(m, earlier, later) > 0) reportOutOfSequence(s);
}

// The sequence check of input s's new current record against the one before it, whose leading
// number was earlierLeading: numbers that differ decide alone.
inline void checkNextInSequence(DirectMerge* m, int32_t s, const char* earlier,
                                uint64_t earlierLeading) {
  if (m->leading != nullptr && m->leading[s] != earlierLeading) {
    if (m->leading[s] < earlierLeading) reportOutOfSequence(s);
    return;
  }
  checkSequence(m, s, earlier, keyOf(m, s));
}

// Reads input s's next block until it holds records or the input has ended; its current record
// becomes the block's first (none at the end).
// A staged record lives in its slot, not in the block, so it needs no copy here.
void refill(DirectMerge* m, int32_t s) {
  FileBlockReadState* in = &m->inputs[s];
  if (m->sequenceCheck != 0 && m->current[s] != nullptr) {
    if (m->keyArea == nullptr) keepCopy(m, m->previous[s], m->current[s]);
    m->previousValid[s] = 1;
  }
  int32_t ended = 0;
  const int32_t count = vhfdb(kMergeInputFiles, m->tables, s, &ended);
  m->index[s] = 0;
  setCurrent(m, s, count > 0 ? in->block.records[0] : nullptr);
  if (m->current[s] != nullptr && m->sequenceCheck != 0 && m->previousValid[s] != 0) {
    const char* earlier = m->keyArea == nullptr
                              ? m->previous[s]
                              : stagedRecord(m, stagingSlot(m, s, 1 - m->slotOf[s]));
    checkSequence(m, s, earlier, keyOf(m, s));
  }
}

// The replay of the usual merge: input w, whose leading number is held, climbs from its leaf;
// answers the new winner. The player's number is held while it climbs.
inline int32_t climb(const DirectMerge* m, int32_t* tree, const uint64_t* leading, int32_t k,
                     int32_t w, uint64_t held) {
  int32_t s = w;
  for (int32_t t = (w + k) >> 1; t > 0; t >>= 1) {
    const int32_t other = tree[t];
    const uint64_t its = leading[other];
    const bool first = its != held ? its < held : before(m, other, s);
    tree[t] = first ? s : other;
    s = first ? other : s;
    held = first ? its : held;
  }
  tree[0] = s;
  return s;
}

// The loop of the usual merge: the leading numbers decide most comparisons, and no duplicate is
// removed. Hands on winners while each one's next record is in its block; stops, with the winner
// still to be placed, when the output block is full, when the winner's block is used up and when
// every input has ended, for the general loop to take that case.
template <bool ToEnd>
void placeWithinBlocks(DirectMerge* m) {
  // Everything the loop reads of the merge is taken into locals first: its stores into the
  // tables would otherwise make the compiler read the merge's fields again for every record.
  int32_t* const tree = m->tree;
  uint64_t* const leading = m->leading;
  const char** const current = m->current;
  int32_t* const index = m->index;
  char** const out = m->out;
  uint16_t* const sources = m->outSources;
  FileBlockReadState* const inputs = m->inputs;
  const bool checked = m->sequenceCheck != 0;
  const int32_t k = m->inputCount;
  const int32_t capacity = m->outCapacity;
  const LeadingPlan plan = leadingPlan(m);
  int32_t n = m->outCount;
  int32_t w = tree[0];
  while (n < capacity) {
    const char* record = current[w];
    const RecordBlock& block = inputs[w].block;
    const int32_t next = index[w] + 1;
    if (record == nullptr || next >= block.count) break;
    if (sources != nullptr) sources[n] = inputs[w].cutSource;
    out[n++] = const_cast<char*>(record);
    index[w] = next;
    const char* later = block.records[next];
    const uint64_t held = leadingKeyFrom<ToEnd>(plan, later);
    current[w] = later;
    if (checked) {
      const uint64_t earlierLeading = leading[w];
      leading[w] = held;
      m->outCount = n;  // the block as it stands, should the message end the run
      checkNextInSequence(m, w, record, earlierLeading);
    } else {
      leading[w] = held;
    }
    w = climb(m, tree, leading, k, w, held);
  }
  m->outCount = n;
}

// One level of a climb whose leading numbers differ: the player (key held, input s) meets the
// node's loser (its, other); the one with the smaller number climbs on in (held, s), the other
// stays at the node. The winner is as good as random in a merge, so a jump would be mispredicted
// about every second level: the choice is made by conditional moves.
inline void exchangeWhenBelow(uint64_t its, int32_t other, uint64_t& held, int32_t& s,
                              uint64_t* nodeKey, int32_t* nodeInput) {
#if defined(__x86_64__)
  uint64_t stays = its;
  int32_t staysInput = other;
  asm("cmpq %[held], %[its]\n\t"
      "cmovbq %[held], %[stays]\n\t"
      "cmovbl %[s], %[staysInput]\n\t"
      "cmovbq %[its], %[held]\n\t"
      "cmovbl %[other], %[s]"
      : [stays] "+&r"(stays), [staysInput] "+&r"(staysInput), [held] "+&r"(held), [s] "+&r"(s)
      : [its] "r"(its), [other] "r"(other)
      : "cc");
  *nodeKey = stays;
  *nodeInput = staysInput;
#else
  const bool first = its < held;
  *nodeKey = first ? held : its;
  *nodeInput = first ? s : other;
  held = first ? its : held;
  s = first ? other : s;
#endif
}

// Inputs up to this many take the plain loop below.
constexpr int32_t kPlainLoopInputs = 64;

// placeWithinBlocks without sequence check or sources kept, for up to kPlainLoopInputs inputs.
// The loop keeps its own copy of the tree: each node holds its loser with the loser's leading
// number beside it, so that a level of the climb reads one place instead of the loser and then
// its number, and the loser and the player change places without a jump (exchangeWhenBelow).
// Each input's place in its block is held as the address of its current record's entry and of
// the last entry it may hand on (at its end, the entry itself). The merge's tree, places, leading
// numbers and current records are written back when the loop ends. Whole: the first part holds
// at least the 8 bytes of the leading number, which are then read without looking at its length.
template <bool ToEnd, bool Whole>
void placePlainWithinBlocks(DirectMerge* m) {
  const int32_t k = m->inputCount;
  const LeadingPlan plan = leadingPlan(m);
  char* const* at[kPlainLoopInputs];
  char* const* last[kPlainLoopInputs];
  uint64_t nodeKey[kPlainLoopInputs];
  int32_t nodeInput[kPlainLoopInputs];
  for (int32_t i = 0; i < k; ++i) {
    const RecordBlock& block = m->inputs[i].block;
    at[i] = block.records + m->index[i];
    last[i] = block.count > 0 && m->current[i] != nullptr ? block.records + (block.count - 1)
                                                          : at[i];
  }
  for (int32_t t = 1; t < k; ++t) {
    nodeInput[t] = m->tree[t];
    nodeKey[t] = m->leading[m->tree[t]];
  }
  // An input's current record is its entry's, but none at its end (no input ends in the loop).
  const char** const current = m->current;
  auto recordOf = [&](int32_t i) -> const char* {
    return current[i] != nullptr ? *at[i] : nullptr;
  };
  char** o = m->out + m->outCount;
  char** const full = m->out + m->outCapacity;
  int32_t w = m->tree[0];
  uint64_t winner = m->leading[w];
  while (o < full) {
    char* const* entry = at[w];
    if (entry >= last[w]) break;
    *o++ = *entry;
    at[w] = ++entry;
    const char* later = *entry;
    uint64_t held;
    if constexpr (Whole && !ToEnd) {
      std::memcpy(&held, later + plan.keyAt, 8);
      if constexpr (std::endian::native == std::endian::little) held = __builtin_bswap64(held);
      held ^= plan.flip;
    } else {
      held = leadingKeyFrom<ToEnd>(plan, later);
    }
    int32_t s = w;
    for (int32_t t = (w + k) >> 1; t > 0; t >>= 1) {
      const uint64_t its = nodeKey[t];
      const int32_t other = nodeInput[t];
      if (its == held) [[unlikely]] {
        // Equal leading numbers: the whole keys decide.
        if (recordBefore(m, other, recordOf(other), s, recordOf(s))) {
          nodeKey[t] = held;
          nodeInput[t] = s;
          s = other;
        }
        continue;
      }
      exchangeWhenBelow(its, other, held, s, &nodeKey[t], &nodeInput[t]);
    }
    w = s;
    winner = held;
  }
  for (int32_t i = 0; i < k; ++i) {
    m->index[i] = static_cast<int32_t>(at[i] - m->inputs[i].block.records);
    if (current[i] != nullptr) current[i] = *at[i];
  }
  for (int32_t t = 1; t < k; ++t) {
    m->tree[t] = nodeInput[t];
    m->leading[nodeInput[t]] = nodeKey[t];
  }
  m->tree[0] = w;
  m->leading[w] = winner;
  m->outCount = static_cast<int32_t>(o - m->out);
}

}  // namespace

void vh_plan_merge_copy_buffers(int32_t percent, int32_t inputs, int64_t memory,
                                int64_t longestRecord, MergeApplicationPlan* plan) {
  const int64_t b = vh_block_size();
  const int64_t carry = vh_carry_offset(longestRecord + 2, vh_buffer_alignment());
  const int32_t n = std::max(inputs, 1);
  const int64_t budget = memory / 100 * std::clamp(percent, 1, 100);
  // Compressed inputs decompress through buffers of their own, as many at once as are read.
  int32_t streams = 0;
  const int64_t perStream = vh_plan_input_compression_memory(
      plan->inputFiles, vh_output_buffer_size(2 << 20, static_cast<int32_t>(b)), &streams);
  int64_t decompression = perStream * std::min(streams, n);
  // Per input: the read buffer with its carry and a record block of up to twice both.
  const int64_t outputBlock = static_cast<int64_t>(kOutputRecords) * static_cast<int64_t>(sizeof(char*));
  auto need = [&](int64_t read) {
    return n * (3 * (carry + read) + longestRecord) + outputBlock + decompression;
  };
  int64_t read = std::max(preferredRead(), b);
  if (need(read) > budget) {
    // Short of memory the decompression takes its smallest buffers.
    const int64_t smallest = std::max<int64_t>(256 * 1024, b);
    if (streams > 0 && smallest < budget) {
      decompression =
          vh_plan_input_compression_memory(plan->inputFiles, smallest, &streams) *
          std::min(streams, n);
    }
  }
  if (need(read) > budget) {
    // Scale every read down to the budget, in whole blocks, never below one block.
    const int64_t share = ((budget - outputBlock - decompression) / n - longestRecord) / 3 - carry;
    read = std::max(share / b * b, b);
  }
  plan->memory = memory;
  plan->percent = percent;
  plan->inputBuffer = read;
  plan->outputRecords = kOutputRecords;
  plan->need = need(read);
  plan->compressedInputMemory = decompression;
  if (memory > 0 && plan->need > memory && read == b) {
    vhperr_raise(kMsgNoVirtualMemory, 1024, 0);
  }
}

void vhummmi(const RunInputDescription* input, RunRecordInfo* recordInfo, int64_t memory,
             int32_t recordLength, MergeApplicationPlan* plan) {
  int32_t inputs = 1;
  if (input->inputKind == kRunInputFiles) {
    inputs = input->files.fileCount;
    plan->inputFiles = &input->files;
  } else if (input->inputKind != kRunInputCallerControl) {
    vhinterr("VHUMMMI", 1);
  }
  recordInfo->stringCount = inputs;
  vh_plan_merge_copy_buffers(100, inputs, memory, recordLength, plan);
}

void vhmcmem(DirectMerge* m, FileInputList** inputs, int32_t count, MergeApplicationPlan* plan) {
  int32_t percent = plan->percent > 0 ? plan->percent : 100;
  for (;;) {
    vh_plan_merge_copy_buffers(percent, count, plan->memory, m->recordLength, plan);
    int64_t planned = 0;
    int64_t obtained = 0;
    for (int32_t i = 0; i < count; ++i) {
      planned += plan->inputBuffer;
      obtained += vh_prepare_input_reading(&m->inputs[i], inputs[i], m->variable, m->recordLength,
                                           plan->inputBuffer, vh_block_size());
    }
    // The buffers stand when they are as planned, or when no smaller plan is left to try.
    if (obtained >= planned || plan->inputBuffer <= vh_block_size() || percent <= 1) return;
    for (int32_t i = 0; i < count; ++i) vh_release_input_buffers(&m->inputs[i]);
    // The share the obtained buffers stand for; always lower than before.
    const int64_t lowered = static_cast<int64_t>(percent) * obtained / planned;
    percent = static_cast<int32_t>(std::clamp<int64_t>(lowered, 1, percent - 1));
    const int32_t one = 1;
    vhperr(kMsgReplanning, 2, nullptr, 2, kInsertInteger, &one, 4, kInsertText, "VHMCMEM", 7);
  }
}

void vhusmin(DirectMerge* m, FileInputList** inputs, int32_t count,
                           int32_t variable, int32_t recordLength, const KeyCompareContext* context,
                           int32_t removeDuplicates, int32_t sequenceCheck,
                           MergeApplicationPlan* plan, const KeyAreaPlan* keyArea) {
  *m = DirectMerge{};
  m->inputCount = count;
  m->variable = variable;
  m->recordLength = recordLength;
  m->context = context;
  m->bytePartCount = plainByteParts(context);
  m->byteParts = context->keys->parts;
  m->removeDuplicates = removeDuplicates;
  m->sequenceCheck = sequenceCheck;
  m->inputs = zeroed<FileBlockReadState>(count);
  m->current = zeroed<const char*>(count);
  m->index = zeroed<int32_t>(count);
  m->tree = zeroed<int32_t>(count);
  m->outCapacity = plan->outputRecords;
  m->out = zeroed<char*>(m->outCapacity);
  const int32_t span = recordLength + 2;
  m->lastOut = static_cast<char*>(vhgtmef(span));
  if (sequenceCheck != 0) {
    m->previous = zeroed<char*>(count);
    m->previousValid = zeroed<int32_t>(count);
    for (int32_t i = 0; i < count; ++i) m->previous[i] = static_cast<char*>(vhgtmef(span));
  }
  if (keyArea != nullptr) {
    // The sequence bytes stay zero: the merge orders equal keys by input itself.
    m->keyArea = keyArea;
    int32_t within = 0;
    vh_key_area_variable_set_up(keyArea, variable, recordLength, &within, &m->variableLongest,
                                &m->variableMost);
    m->slotSize = slotBytes(m, m->variableLongest);
    const int64_t bytes = (static_cast<int64_t>(count) * 2 + 1) * m->slotSize;
    m->staging = static_cast<unsigned char*>(vhgtmef(bytes));
    std::memset(m->staging, 0, static_cast<size_t>(bytes));
    m->slotOf = zeroed<int32_t>(count);
  }
  if (leadingPart(context) != 0 && keyArea == nullptr) m->leading = zeroed<uint64_t>(count);
  vhmcmem(m, inputs, count, plan);
  // Each input's block is taken (its records handed on, the ones kept for checks copied) before
  // that input is read again: its fixed records need no copy out of the read area.
  for (int32_t i = 0; i < count; ++i) m->inputs[i].inPlace = 1;
  vh_start_merge_inputs(m->inputs, count);
  m->tables = vhmerge_tables_build(m, inputs, count);
  for (int32_t i = 0; i < count; ++i) {
    setCurrent(m, i, m->inputs[i].block.count > 0 ? m->inputs[i].block.records[0] : nullptr);
  }
  buildTree(m);
  m->state = kDirectMergeFirst;
}

int32_t vhmrgss_direct_step(DirectMerge* m) {
  // The block handed on last: its last record stays for the duplicate check across blocks.
  if (m->removeDuplicates != 0 && m->outCount > 0 && m->keyArea == nullptr) {
    keepCopy(m, m->lastOut, m->out[m->outCount - 1]);
    m->lastOutValid = 1;
  }
  m->outCount = 0;
  m->handedUsed = 0;
  if (m->state == kDirectMergeDone) return kDirectMergeDone;
  if (m->state >= 0) {
    const int32_t s = m->state;
    refill(m, s);
    replay(m, s);
  }
  const bool usual = m->leading != nullptr && m->removeDuplicates == 0;
  for (;;) {
    if (usual) {
      const bool toEnd = m->byteParts[0].kind == kKeyBytesToEnd;
      if (m->sequenceCheck == 0 && m->outSources == nullptr && m->inputCount <= kPlainLoopInputs) {
        if (toEnd) {
          placePlainWithinBlocks<true, false>(m);
        } else if (m->byteParts[0].length >= 8) {
          placePlainWithinBlocks<false, true>(m);
        } else {
          placePlainWithinBlocks<false, false>(m);
        }
      } else {
        toEnd ? placeWithinBlocks<true>(m) : placeWithinBlocks<false>(m);
      }
    }
    const int32_t w = m->tree[0];
    const char* record = m->current[w];
    if (record == nullptr) {
      m->state = kDirectMergeDone;
      return kDirectMergeDone;
    }
    bool place = true;
    unsigned char* lastStaged = m->keyArea != nullptr ? stagingSlot(m, m->inputCount, 0) : nullptr;
    if (m->removeDuplicates != 0) {
      if (lastStaged != nullptr) {
        place = m->lastStagedValid == 0 ||
                compareRecords(m, stagedRecord(m, lastStaged), keyOf(m, w)) != 0;
      } else {
        const char* last = m->outCount > 0 ? m->out[m->outCount - 1]
                                            : (m->lastOutValid != 0 ? m->lastOut : nullptr);
        place = last == nullptr || compareRecords(m, last, record) != 0;
      }
    }
    if (place) {
      const int64_t handing = m->handed != nullptr ? handedSpan(m, w, record) : 0;
      // A room that holds no record yet grows for one longer than it.
      if (handing > m->handedBytes && m->handedUsed == 0) {
        vhfrmef(reinterpret_cast<void**>(&m->handed));
        m->handedBytes = handing;
        m->handed = static_cast<unsigned char*>(vhgtmef(m->handedBytes));
      }
      if (m->outCount >= m->outCapacity || m->handedUsed + handing > m->handedBytes) {
        m->state = kDirectMergeFull;
        return kDirectMergeFull;
      }
      if (m->outSources != nullptr) m->outSources[m->outCount] = m->inputs[w].cutSource;
      m->out[m->outCount++] = handing > 0 ? handOn(m, w, record, handing)
                                          : const_cast<char*>(record);
      if (m->removeDuplicates != 0 && lastStaged != nullptr) {
        // The staged form of the record handed on, for the duplicate check of the next ones.
        const unsigned char* slot = stagingSlot(m, w, m->slotOf[w]);
        std::memcpy(lastStaged, slot, static_cast<size_t>(stagedBytes(m, slot, record)));
        m->lastStagedValid = 1;
      }
    }
    // The winner's next record.
    const RecordBlock& block = m->inputs[w].block;
    const int32_t next = m->index[w] + 1;
    if (next < block.count) {
      m->index[w] = next;
      const char* earlier = keyOf(m, w);
      const uint64_t earlierLeading = m->leading != nullptr ? m->leading[w] : 0;
      setCurrent(m, w, block.records[next]);
      if (m->sequenceCheck != 0) {
        // A staged record before lies in the input's other slot, wherever the slots now are.
        if (m->keyArea != nullptr) earlier = stagedRecord(m, stagingSlot(m, w, 1 - m->slotOf[w]));
        checkNextInSequence(m, w, earlier, earlierLeading);
      }
      replay(m, w);
      continue;
    }
    if (m->inputs[w].endOfInput != 0) {
      setCurrent(m, w, nullptr);
      replay(m, w);
      continue;
    }
    // The block is used up: the caller hands the output block on before it is read again.
    m->state = w;
    return w;
  }
}

void vh_direct_merge_hand_on_areas(DirectMerge* m) {
  if (m->keyArea == nullptr || m->handed != nullptr) return;
  // Room for a whole output block of average records, but for at least the longest one.
  constexpr int64_t kRoom = int64_t{2} << 20;
  m->handedBytes = std::max<int64_t>(kRoom, m->slotSize);
  m->handed = static_cast<unsigned char*>(vhgtmef(m->handedBytes));
}

void vh_direct_merge_keep_sources(DirectMerge* m) {
  if (m->outSources == nullptr) m->outSources = zeroed<uint16_t>(m->outCapacity);
}

void vh_direct_merge_end(DirectMerge* m) {
  vhmerge_tables_free(m->inputCount, m->tables);
  m->tables = nullptr;
  // Inputs whose table was never built (a failed start) are closed one by one.
  for (int32_t i = 0; m->inputs != nullptr && i < m->inputCount; ++i) {
    vh_end_input_reading(&m->inputs[i]);
  }
}

void vhmrgip(DirectMerge* m, FileOutputs* outputs) {
  // A merger or sorter of a multi-process run hands its records to the MPP outputs.
  const bool mpp = vh_mpp_role_takes_output() != 0;
  for (;;) {
    // Once per output block: a stop signal ends the merge here.
    if (vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops the run here
    const int32_t state = vhmrgss_direct_step(m);
    if (m->outCount > 0) {
      if (mpp) {
        vh_mpp_output_batch(m->out, m->outCount, m->variable, m->recordLength, m->recordLength);
      } else {
        vh_output_records(outputs, m->out, m->outCount, nullptr, m->outSources);
      }
    }
    if (state == kDirectMergeDone) break;
  }
  if (mpp) vh_mpp_output_end();
}

void vh_merge_app_plan(int64_t memory, int32_t longestRecord, MergeApplicationPlan* plan,
                       const RunInputFiles* files) {
  *plan = MergeApplicationPlan{};
  plan->inputFiles = files;
  vh_plan_merge_copy_buffers(100, 1, memory, longestRecord, plan);
}

int vh_high_speed_merge_disabled() {
  const char* text = std::getenv("VARNHOLT_HIGH_SPEED_MERGE");
  if (text == nullptr) return 0;
  char* end = nullptr;
  std::strtol(text, &end, 10);
  return end != text ? 1 : 0;
}

int vh_merge_record_form(int a, int b) { return a == 1 && b == 9 ? 9 : 1; }
