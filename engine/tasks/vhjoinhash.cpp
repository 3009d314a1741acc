// The hash join: the small side's records, sorted so that records of one key lie together, are
// held in large chunks in that order with one table slot per key: its first record, which holds
// the key's record count, the key's later records behind it. The big side is read
// in its input order, each record probed and written at once, so the output keeps the big side's
// order. Unpaired small-side records follow at the end, in key order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/api/vhmem.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhclrio.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/sort/vhbfral.h"
#include "engine/tasks/vhjpath.h"

namespace {

constexpr int kMsgKeyNotHashable = 2786;  // HSJNSK
constexpr int kMsgKeyLengthsDiffer = 2787;  // HSJKLM
constexpr int kMsgKeyTypesDiffer = 2788;  // HSJKTM
constexpr int kMsgNoMemoryForHash = 2128; // IVMFJO
constexpr int kMsgRaiseJoinMemory = 2127; // INMLFJ
constexpr int kMsgGiveJoinMemory = 2122;  // STMLFJ
constexpr double kMiB = 1048576.0;
// A table needing more than this is declined without advice.
constexpr int64_t kLargestAdvisedTable = int64_t{100} << 30;
constexpr int64_t kChunkBytes = 8 << 20;
constexpr int64_t kTableReserve = 1 << 20;

// A small-side record as the table holds it, lean so that a large side fits in little memory:
// this header, then each key's place (HeldKey), the record's bytes and the key values that do not
// lie in the record. The records of one key follow one another in the chunks (eachOfKey). A probe
// or a written pair looks at a held record through a JoinRecordNode made over it (keysSeen,
// bytesSeen).
struct HeldRecord {
  int64_t count;      // of a key's first record: the key's records, negative until a big-side
                      // record matched it
  int32_t length;
  uint16_t source;
  uint8_t first;      // 1 for the first record of its key
  uint8_t unused;
};

// A key value of a held record: its offset from the record's first byte (the copy behind the
// record when the value does not lie in it), its length, whether it is null; offset -1: no value.
struct HeldKey {
  int32_t offset;
  uint32_t length : 31;
  uint32_t absent : 1;
};

inline const HeldKey* keysOf(const HeldRecord* h) {
  return reinterpret_cast<const HeldKey*>(h + 1);
}

inline unsigned char* dataOf(const HeldRecord* h, int32_t keyCount) {
  return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(keysOf(h) + keyCount));
}

// The bytes a held record takes in its chunk, to the next 8.
inline int64_t heldSpan(const HeldRecord* h, int32_t keyCount) {
  int64_t end = h->length;
  const HeldKey* keys = keysOf(h);
  for (int32_t i = 0; i < keyCount; ++i) {
    if (keys[i].offset >= h->length) end = std::max<int64_t>(end, keys[i].offset + keys[i].length);
  }
  const int64_t bytes = static_cast<int64_t>(sizeof(HeldRecord) + sizeof(HeldKey) * keyCount) + end;
  return (bytes + 7) & ~int64_t{7};
}

// A node over a held record's keys, for the join's compare (keys: keyCount values).
inline const JoinRecordNode* keysSeen(const HeldRecord* h, int32_t keyCount, JoinRecordNode* node,
                                      JoinKeyValue* keys) {
  unsigned char* data = dataOf(h, keyCount);
  node->keys = keys;
  const HeldKey* held = keysOf(h);
  for (int32_t i = 0; i < keyCount; ++i) {
    keys[i].value = held[i].offset < 0 ? nullptr : data + held[i].offset;
    keys[i].length = static_cast<int32_t>(held[i].length);
    keys[i].absent = static_cast<int32_t>(held[i].absent);
  }
  return node;
}

// A node over a held record's bytes, for the joined record's composition and the counts.
inline const JoinRecordNode* bytesSeen(const HeldRecord* h, int32_t keyCount,
                                       JoinRecordNode* node) {
  node->data = dataOf(h, keyCount);
  node->length = node->room = h->length;
  node->source = h->source;
  return node;
}

// A slot of the table, one word: 16 bits of the hash of an entry's keys, the chunk (from 1) and
// the place in it (in 8 bytes) of the entry's first record; 0 a free slot. A probe reads one
// slot, eight to a cache line, and the record only when the hash bits agree.
constexpr int kSlotPlaceBits = 21;   // places within a chunk of kChunkBytes
constexpr int kSlotChunkBits = 27;
constexpr uint64_t kSlotPlaceMask = (uint64_t{1} << kSlotPlaceBits) - 1;
constexpr uint64_t kSlotChunkMask = (uint64_t{1} << kSlotChunkBits) - 1;
static_assert(kChunkBytes / 8 <= int64_t{1} << kSlotPlaceBits, "a chunk's places fit a slot");

inline uint64_t slotTag(uint64_t hash) {
  return (hash ^ (hash >> 29)) & 0xFFFF;
}

// The big side's records pass three stages a record apart in a ring: the slot a fetched record's
// hash names is asked for from memory; kProbeDistance records later the held record that slot
// names (when the hashes agree); kProbeDistance records after that the record is probed and
// written. So each wait overlaps the work on the records between.
constexpr int32_t kProbeDistance = 8;
constexpr int32_t kProbeRing = 2 * kProbeDistance;

// The slot a hash starts its probe at: the high bits of the hash times the golden ratio.
inline uint64_t homeSlot(uint64_t hash, int32_t shift) {
  return (hash * 0x9E3779B97F4A7C15ull) >> shift;
}

// The small side as the table holds it.
struct HashJoinTable {
  int32_t keyCount;
  int64_t recordCount;
  int64_t entryCount_;
  HeldRecord* lastFirst;        // the first record of the last key held
  uint64_t* slots;              // open addressing: the entries by their keys' hash
  uint64_t slotMask;            // slot count - 1 (a power of two)
  int32_t slotShift;            // 64 - log2 of the slot count
  unsigned char* chunk;         // the chunk being filled
  int64_t chunkLeft;
  void** chunks;                // every chunk, in the order they were filled
  int64_t* chunkUsed;           // the bytes each chunk holds
  int32_t chunkCount;
  int32_t chunkRoom;
  int64_t bytes;                // bytes of the chunks
  // The records and bytes the small side's figures expect, and the bytes held so far: the last
  // chunk is sized for the records still expected.
  int64_t expectedRecords;
  int64_t expectedBytes;
  int64_t bytesHeld;
  JoinRecordNode probeNode;     // nodes over held records: the probe's and the pairs'
  JoinRecordNode pairNode;
  JoinKeyValue* probeKeys;
};

void* grow(void* old, int64_t oldBytes, int64_t newBytes) {
  void* p = vhgtmef(newBytes);
  if (old != nullptr) {
    std::memcpy(p, old, static_cast<size_t>(oldBytes));
    vhfrmef(&old);
  }
  return p;
}

// The bytes a held record takes in its chunk at most beyond its own bytes: its header, its keys'
// places and the rounding to 8.
inline int64_t heldOverhead(int32_t keyCount) {
  return static_cast<int64_t>(sizeof(HeldRecord) + sizeof(HeldKey) * keyCount) + 7;
}

// The size of a new chunk for a record of bytes bytes: kChunkBytes, or less where the records
// still expected take less (at least 64 KiB, so that records the figures did not foresee, such
// as key copies, open few chunks).
int64_t chunkSize(const HashJoinTable* table, int64_t bytes) {
  int64_t size = kChunkBytes;
  if (table->expectedRecords > 0) {
    const int64_t left =
        std::max<int64_t>(table->expectedRecords - table->recordCount, 0) *
            heldOverhead(table->keyCount) +
        std::max<int64_t>(table->expectedBytes - table->bytesHeld, 0);
    size = std::min(size, std::max<int64_t>(left, 65536));
  }
  return std::max(size, bytes);
}

// Bump allocation in the table's chunks.
void* take(HashJoinTable* table, int64_t bytes) {
  bytes = (bytes + 7) & ~int64_t{7};
  if (table->chunk == nullptr || table->chunkLeft < bytes) {
    const int64_t size = chunkSize(table, bytes);
    table->chunk = static_cast<unsigned char*>(vhgtmef(size));
    // Probes read the held records in no order: large pages spare most address translations.
    vh_advise_large_pages(table->chunk, size);
    table->chunkLeft = size;
    table->bytes += size;
    if (table->chunkCount == table->chunkRoom) {
      const int32_t room = table->chunkRoom == 0 ? 64 : table->chunkRoom * 2;
      table->chunks = static_cast<void**>(
          grow(table->chunks, table->chunkRoom * static_cast<int64_t>(sizeof(void*)),
               room * static_cast<int64_t>(sizeof(void*))));
      table->chunkUsed = static_cast<int64_t*>(
          grow(table->chunkUsed, table->chunkRoom * static_cast<int64_t>(sizeof(int64_t)),
               room * static_cast<int64_t>(sizeof(int64_t))));
      table->chunkRoom = room;
    }
    table->chunkUsed[table->chunkCount] = 0;
    table->chunks[table->chunkCount++] = table->chunk;
  }
  void* p = table->chunk;
  table->chunk += bytes;
  table->chunkLeft -= bytes;
  table->chunkUsed[table->chunkCount - 1] += bytes;
  return p;
}

// Whether a key value lies in its record's bytes (a held copy points into its own copy then).
inline bool inRecord(const JoinRecordNode* node, const JoinKeyValue& key) {
  return key.value != nullptr && key.value >= node->data &&
         key.value + key.length <= node->data + node->length;
}

// A held copy of a fetched node: its bytes, and its key values as places in the copy.
HeldRecord* hold(HashJoinTable* table, const JoinRecordNode* node, int32_t keyCount, bool first) {
  // Only values that do not lie in the record take bytes of their own.
  int64_t keyBytes = 0;
  for (int32_t i = 0; i < keyCount; ++i) {
    if (!inRecord(node, node->keys[i])) keyBytes += node->keys[i].length;
  }
  auto* held = static_cast<HeldRecord*>(take(
      table, sizeof(HeldRecord) + sizeof(HeldKey) * keyCount + node->length + keyBytes));
  table->bytesHeld += node->length;
  held->count = 0;
  held->length = node->length;
  held->source = node->source;
  held->first = first ? 1 : 0;
  held->unused = 0;
  auto* keys = const_cast<HeldKey*>(keysOf(held));
  unsigned char* data = dataOf(held, keyCount);
  std::memcpy(data, node->data, static_cast<size_t>(node->length));
  int32_t copied = node->length;
  for (int32_t i = 0; i < keyCount; ++i) {
    const JoinKeyValue& key = node->keys[i];
    keys[i].length = static_cast<uint32_t>(key.length);
    keys[i].absent = key.absent != 0 ? 1 : 0;
    if (key.value == nullptr) {
      keys[i].offset = -1;
    } else if (inRecord(node, key)) {
      keys[i].offset = static_cast<int32_t>(key.value - node->data);
    } else {
      std::memcpy(data + copied, key.value, static_cast<size_t>(key.length));
      keys[i].offset = copied;
      copied += key.length;
    }
  }
  return held;
}

// Calls visit(first record, its chunk, its place as a slot holds it) for every key the table
// holds, in the order the keys came.
template <typename Visit>
void eachEntry(const HashJoinTable* table, Visit visit) {
  for (int32_t c = 0; c < table->chunkCount; ++c) {
    auto* start = static_cast<unsigned char*>(table->chunks[c]);
    const unsigned char* end = start + table->chunkUsed[c];
    for (unsigned char* at = start; at < end;) {
      auto* h = reinterpret_cast<HeldRecord*>(at);
      if (h->first != 0) {
        visit(h, c,
              (static_cast<uint64_t>(c) + 1) << kSlotPlaceBits |
                  static_cast<uint64_t>(at - start) / 8);
      }
      at += heldSpan(h, table->keyCount);
    }
  }
}

// The chunk (from 0) of the first record a slot's word names, and the record.
inline int32_t chunkOf(uint64_t word) {
  return static_cast<int32_t>((word >> kSlotPlaceBits) & kSlotChunkMask) - 1;
}

inline HeldRecord* heldAt(const HashJoinTable* table, uint64_t word) {
  return reinterpret_cast<HeldRecord*>(static_cast<unsigned char*>(table->chunks[chunkOf(word)]) +
                                       (word & kSlotPlaceMask) * 8);
}

// Calls visit(record) for each record of the key whose first record lies in the given chunk, in
// the order they came: one after another, the next chunk's first where a chunk's records end.
template <typename Visit>
void eachOfKey(const HashJoinTable* table, const HeldRecord* first, int32_t chunk, Visit visit) {
  const int64_t count = first->count < 0 ? -first->count : first->count;
  auto* at = reinterpret_cast<const unsigned char*>(first);
  for (int64_t k = 0;;) {
    const auto* h = reinterpret_cast<const HeldRecord*>(at);
    visit(h);
    if (++k == count) return;
    at += heldSpan(h, table->keyCount);
    if (at >= static_cast<const unsigned char*>(table->chunks[chunk]) + table->chunkUsed[chunk]) {
      at = static_cast<const unsigned char*>(table->chunks[++chunk]);
    }
  }
}

// Frees what the table holds.
void vhjoin_free_table(HashJoinTable* table) {
  for (int32_t i = 0; i < table->chunkCount; ++i) vhfrmef(&table->chunks[i]);
  void* arrays[] = {table->chunks, table->chunkUsed, table->slots, table->probeKeys};
  for (void* p : arrays) {
    if (p != nullptr) vhfrmef(&p);
  }
  *table = HashJoinTable{};
}

// Mixes a key's bytes into the hash, each byte one of two ways by whether an even or odd number
// of bytes is left (counting it). Taken two bytes a step, the steps alternate without a test each
// byte.
inline uint64_t mixed(uint64_t h, const unsigned char* value, int32_t length) {
  auto even = [&h](uint64_t b) { h ^= (h << 7) ^ (b * (h >> 3)); };
  auto odd = [&h](uint64_t b) { h ^= ~(((h << 11) + b) ^ (h >> 5)); };
  const unsigned char* b = value;
  const unsigned char* end = b + length;
  if (length % 2 != 0) odd(*b++);
  for (; b < end; b += 2) {
    even(b[0]);
    odd(b[1]);
  }
  return h;
}

constexpr uint64_t kHashStart = 0xAAAAAAAAAAAAAAAAull;

}  // namespace

// The hash of a record's keys: each present key's bytes without trailing pad characters.
uint64_t vhjoin_hash(const JoinRecordNode* node, int32_t keyCount, uint8_t pad) {
  uint64_t h = kHashStart;
  for (int32_t i = 0; i < keyCount; ++i) {
    const JoinKeyValue& key = node->keys[i];
    if (key.absent != 0 || key.value == nullptr) continue;
    int32_t length = key.length;
    while (length > 0 && key.value[length - 1] == pad) --length;
    h = mixed(h, key.value, length);
  }
  return h;
}

uint64_t vhjoin_hash_weighed(const JoinRecordNode* node, int32_t keyCount,
                             const JoinKeyItem* keys, uint8_t pad) {
  uint64_t h = kHashStart;
  for (int32_t i = 0; i < keyCount; ++i) {
    const JoinKeyValue& key = node->keys[i];
    if (key.absent != 0 || key.value == nullptr) continue;
    int32_t length = key.length;
    if ((keys[i].weighed | keys[i].encodedBlank) != 0) {
      // The weights of the fill (the key fill byte, or the encoding's blank) the comparison
      // pads with.
      const int32_t width = keys[i].padWidth > 0 ? keys[i].padWidth : keys[i].weightWidth;
      while (length >= width && std::memcmp(key.value + length - width, keys[i].padWeights,
                                            static_cast<size_t>(width)) == 0) {
        length -= width;
      }
    } else {
      while (length > 0 && key.value[length - 1] == pad) --length;
    }
    h = mixed(h, key.value, length);
  }
  return h;
}

int vhjoin_keys_equal(const JoinRecordNode* left, const JoinRecordNode* right,
                      const JoinControl* control) {
  return vhjoin_compare(left, right, control);
}

bool vhjoin_keys_hashable(const JoinSideRun* side) {
  bool hashable = true;
  for (int32_t i = 0; i < side->keyCount; ++i) {
    // Text compared by a collating routine (the locale's order at each value's own length)
    // may pair values of other bytes: it has no hash.
    // Text ordered by its code points is equal only where its bytes are: hashed by them.
    if (side->keys[i].dataType == kTypeCharacter &&
        (side->keys[i].valueRoutine == nullptr || side->keys[i].byCodePoints != 0))
      continue;
    const char* name = side->sideNumber == 1 ? "left" : "right";
    int32_t number = i + 1;
    vhperr(kMsgKeyNotHashable, 2, nullptr, 2, kInsertText, name,
           static_cast<int32_t>(std::strlen(name)), kInsertInteger, &number, 4);
    hashable = false;
  }
  return hashable;
}

bool vhjoin_keys_compatible(const JoinSideRun* small, const JoinSideRun* big) {
  if (small->keyCount != big->keyCount) return false;
  for (int32_t i = 0; i < small->keyCount; ++i) {
    const JoinKeyItem& a = small->keys[i];
    const JoinKeyItem& b = big->keys[i];
    int32_t number = i + 1;
    // Keys found the same way must be of one type, and of one length unless they lie at a fixed
    // place; keys found in different ways must both be numbers written as text, of one length.
    const bool sameKind = a.kind == b.kind;
    const bool typesAgree = sameKind ? a.dataType == b.dataType
                                     : a.numberText != nullptr && b.numberText != nullptr;
    if (!typesAgree) {
      vhperr(kMsgKeyTypesDiffer, 2, nullptr, 1, kInsertInteger, &number, 4);
      return false;
    }
    if ((!sameKind || a.kind != kJoinValueFixed) && a.length != b.length) {
      vhperr(kMsgKeyLengthsDiffer, 2, nullptr, 1, kInsertInteger, &number, 4);
      return false;
    }
  }
  return true;
}

bool vhjoin_hash_setup(JoinControl* control, JoinSideRun* small, JoinSideRun* big) {
  JoinInfo& info = control->info;
  info.smallKeyCount = small->keyCount;
  info.bigKeyCount = big->keyCount;
  info.smallFirstKeyType = small->keyCount > 0 ? static_cast<int32_t>(small->keys[0].dataType) : -1;
  info.bigFirstKeyType = big->keyCount > 0 ? static_cast<int32_t>(big->keys[0].dataType) : -1;
  info.bigSideSorted = big->sorted;
  // Both sides' keys are looked at, so that each unsupported one is named.
  const bool smallHashable = vhjoin_keys_hashable(small);
  const bool bigHashable = vhjoin_keys_hashable(big);
  if (!smallHashable || !bigHashable) return false;
  if (!vhjoin_keys_compatible(small, big)) {
    info.keysIncompatible = 1;
    return false;
  }
  return true;
}

namespace {

// The keys' items when a key is weighed (its hash leaves out its own padding), else none.
const JoinKeyItem* weighedKeys(const JoinControl* control) {
  for (int32_t i = 0; i < control->keyCount; ++i) {
    if ((control->left->keys[i].weighed | control->left->keys[i].encodedBlank) != 0)
      return control->left->keys;
  }
  return nullptr;
}

inline uint64_t hashOf(const JoinRecordNode* node, const JoinControl* control,
                       const JoinKeyItem* weighed) {
  return weighed != nullptr
             ? vhjoin_hash_weighed(node, control->keyCount, weighed, control->keyFillByte)
             : vhjoin_hash(node, control->keyCount, control->keyFillByte);
}

// Holds a fetched small-side record: the side is sorted, so a record of the last entry's key is
// chained behind that key's last record and adds to its count, any other opens an entry.
void vhjoin_insert(const JoinControl* control, HashJoinTable* table, const JoinRecordNode* node) {
  HeldRecord* last = table->lastFirst;
  const bool sameKey =
      last != nullptr &&
      vhjoin_keys_equal(keysSeen(last, table->keyCount, &table->probeNode, table->probeKeys),
                        node, control) == 0;
  HeldRecord* held = hold(table, node, control->keyCount, !sameKey);
  table->recordCount += 1;
  if (sameKey) {
    last->count -= 1;
  } else {
    held->count = -1;
    table->lastFirst = held;
    table->entryCount_ += 1;
  }
}

// The bytes the table as it is held here takes for records records of bytes bytes: the held
// records (each its header, its keys' places and its bytes, to the next 8) in chunks sized for
// them, each chunk's end leaving up to a record's room unused, and the slots over one entry per
// record, at most.
int64_t heldTableBytes(int64_t records, int64_t bytes, int32_t keyCount, int32_t longest) {
  const int64_t held = bytes + records * heldOverhead(keyCount);
  const int64_t spare = heldOverhead(keyCount) + longest;
  const int64_t chunks = (held + kChunkBytes - spare - 1) / (kChunkBytes - spare) + 1;
  int32_t bits = 4;
  while ((int64_t{7} << bits) < records * 10) ++bits;
  return held + chunks * (spare + 24) + (int64_t{8} << bits);
}

// Plans the table for the small side's records (records, bytes, all the side will hand on):
// the bytes it needs, or 0 when they exceed the join memory left less 1 MiB (or 100 GiB), after
// advising the join memory that would hold it where that is not above 100 GiB. The join memory
// left is at most what the process can give now less what the big side's run still takes (its
// task's share and its thread's stack): under a data-size limit the small side's run, the
// outputs' copies and the threads already started hold what they map.
int64_t vhjoin_hash_plan(JoinControl* control, const JoinMemoryPlan* plan, const JoinSideRun* big,
                         int64_t records, int64_t bytes) {
  const int64_t need = vhjoin_hash_need(records, bytes);
  const JoinSideRun* small = big == control->left ? control->right : control->left;
  const int64_t held = heldTableBytes(records, bytes, control->keyCount, small->longest);
  const double now =
      vhjoin_memory_now(control, vhjoin_sides_in_threads(control) ? 1 : 0) - big->memory;
  const int64_t room = std::max<int64_t>(
      0, std::min(control->memoryAvailable - control->memoryUsed, static_cast<int64_t>(now)) -
             kTableReserve);
  // The advice names the table's bytes by its counts; the room must hold them as they are held.
  if (std::max(need, held) <= room && need <= kLargestAdvisedTable) return std::max(need, held);
  if (need <= kLargestAdvisedTable) {
    const bool limited = control->memorySource != 0;
    const int64_t megabytes = vhjoin_hash_advice(
        static_cast<double>(need), plan->tableMemory, big->estimate, control->legMemory,
        limited ? control->task->memoryLimit : 0);
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(megabytes));
    vhperr(limited ? kMsgRaiseJoinMemory : kMsgGiveJoinMemory, 2, nullptr, 1, kInsertText, text,
           length);
  }
  return 0;
}

// Loads the small side, sorted so that the records of one key lie together, into the table: one
// entry per key. The side's sort has read all its records when its first ones come: their count
// and bytes plan the table first. False, with the table freed and the side ready to be read
// again, when the side does not fit the join's memory (the join goes on as a merge join).
bool vhjoin_load_small(JoinControl* control, const JoinMemoryPlan* plan, JoinSideRun* small,
                       const JoinSideRun* big, HashJoinTable* table) {
  table->keyCount = control->keyCount;
  const int64_t keyBytes = static_cast<int64_t>(sizeof(JoinKeyValue)) *
                           std::max<int32_t>(control->keyCount, 1);
  table->probeKeys = static_cast<JoinKeyValue*>(vhgtmef(keyBytes));
  vhjoin_start_side(control, small, 1);
  JoinRecordNode* n = vhjoin_fetch(control, small);
  int64_t expected = 0;
  int64_t expectedBytes = 0;
  if (!vhjoin_side_counts(control, small, &expected, &expectedBytes)) {
    vhinterr("vhjoin_load_small", 1);
  }
  table->expectedRecords = expected;
  table->expectedBytes = expectedBytes;
  if (vhjoin_hash_plan(control, plan, big, expected, expectedBytes) == 0) {
    if (n != nullptr) vhjoin_release_node(small, n);
    vhjoin_free_table(table);
    vhjoin_restart_side(control, small);
    return false;
  }
  // The table takes what the sides' tasks and the outputs' copies leave of the join memory, less
  // 1 MiB kept for the join's own buffers: the guard of a plan the held records outgrow.
  const int64_t room = control->memoryAvailable - kTableReserve;
  for (; n != nullptr; n = vhjoin_fetch(control, small)) {
    const int64_t need = table->bytes + table->chunkRoom * 16;
    if (control->memoryAvailable > 0 && control->memoryUsed + need >= room) {
      vhperr(kMsgNoMemoryForHash, 2, nullptr, 0);
      vhjoin_release_node(small, n);
      vhjoin_free_table(table);
      vhjoin_restart_side(control, small);
      return false;
    }
    // The side hands on no more records than its figures counted.
    if (table->recordCount == expected) vhinterr("vhjoin_load_small", 2);
    vhjoin_insert(control, table, n);
    vhjoin_release_node(small, n);
  }
  control->info.smallSideEmpty = table->recordCount == 0 ? 1 : 0;
  return true;
}

// Makes the slots over the loaded entries: at least 10 slots for 7 keys, at least 16.
void vhjoin_make_slots(JoinControl* control, HashJoinTable* table) {
  int32_t bits = 4;
  while ((int64_t{7} << bits) < table->entryCount_ * 10) ++bits;
  const int64_t slotCount = int64_t{1} << bits;
  table->slotMask = static_cast<uint64_t>(slotCount - 1);
  table->slotShift = 64 - bits;
  const JoinKeyItem* weighed = weighedKeys(control);
  const int64_t slotBytes = slotCount * static_cast<int64_t>(sizeof(uint64_t));
  table->slots = static_cast<uint64_t*>(vhgtmef(slotBytes));
  vh_advise_large_pages(table->slots, slotBytes);
  std::memset(static_cast<void*>(table->slots), 0, static_cast<size_t>(slotBytes));
  if (table->chunkCount > static_cast<int64_t>(kSlotChunkMask)) vhinterr("vhjoinhash", 1);
  eachEntry(table, [control, table, weighed](HeldRecord* first, int32_t, uint64_t place) {
    const uint64_t hash =
        hashOf(keysSeen(first, table->keyCount, &table->probeNode, table->probeKeys), control,
               weighed);
    uint64_t i = homeSlot(hash, table->slotShift);
    while (table->slots[i] != 0) i = (i + 1) & table->slotMask;
    table->slots[i] = slotTag(hash) << (kSlotPlaceBits + kSlotChunkBits) | place;
  });
  control->memoryUsed += slotBytes;
}

// The slot word of the entry whose key equals the big-side record's (of the given hash), or 0.
uint64_t vhjoin_probe(const JoinControl* control, HashJoinTable* table,
                         const JoinRecordNode* n, uint64_t hash, bool bigIsLeft) {
  if (table->entryCount_ == 0) return 0;
  const uint64_t tag = slotTag(hash);
  for (uint64_t i = homeSlot(hash, table->slotShift); table->slots[i] != 0;
       i = (i + 1) & table->slotMask) {
    const uint64_t word = table->slots[i];
    if (word >> (kSlotPlaceBits + kSlotChunkBits) != tag) continue;
    HeldRecord* first = heldAt(table, word);
    const JoinRecordNode* held =
        keysSeen(first, table->keyCount, &table->probeNode, table->probeKeys);
    if ((bigIsLeft ? vhjoin_keys_equal(n, held, control)
                   : vhjoin_keys_equal(held, n, control)) == 0) {
      return word;
    }
  }
  return 0;
}

void emitPair(JoinControl* control, const JoinRecordNode* big, const JoinRecordNode* small,
              bool bigIsLeft) {
  if (bigIsLeft) {
    vhjoin_emit(big, small, control);
  } else {
    vhjoin_emit(small, big, control);
  }
}

// The big side as it stands: each record probed and written in its arrival order, behind the
// ring's stages.
void vhjoin_stream_big(JoinControl* control, JoinSideRun* big, HashJoinTable* table) {
  // The big side is read in a thread of its own while the join probes, when the sides may run in
  // threads.
  if (vhjoin_sides_in_threads(control)) {
    vhjoin_prepare_side(control, big, 0);
    vhjoin_start_port(control, big);
  } else {
    vhjoin_start_side(control, big, 0);
  }
  control->extractKeys = 1;
  const JoinKeyItem* weighed = weighedKeys(control);
  const bool bigIsLeft = big->sideNumber == 1;
  const bool write = control->onlyUnpaired == 0;
  const int64_t dataOffset = static_cast<int64_t>(sizeof(HeldRecord)) +
                             static_cast<int64_t>(sizeof(HeldKey)) * control->keyCount;
  JoinRecordNode* ring[kProbeRing];
  uint64_t hashes[kProbeRing];
  int64_t fetched = 0;  // records fetched; those from done on are still in the ring
  int64_t done = 0;
  bool ended = false;
  while (!ended || done < fetched) {
    if (!ended) {
      JoinRecordNode* n = vhjoin_fetch(control, big);
      if (n == nullptr) {
        ended = true;
      } else {
        const int32_t at = static_cast<int32_t>(fetched % kProbeRing);
        ring[at] = n;
        hashes[at] = hashOf(n, control, weighed);
        if (table->slots != nullptr) {
          __builtin_prefetch(&table->slots[homeSlot(hashes[at], table->slotShift)]);
        }
        ++fetched;
      }
    }
    // The held record (its count, keys and first bytes) of the record kProbeDistance back.
    const int64_t staged = ended ? done : fetched - 1 - kProbeDistance;
    if (table->slots != nullptr && staged >= done && staged < fetched) {
      const int32_t at = static_cast<int32_t>(staged % kProbeRing);
      const uint64_t word = table->slots[homeSlot(hashes[at], table->slotShift)];
      if (word != 0 && word >> (kSlotPlaceBits + kSlotChunkBits) == slotTag(hashes[at])) {
        const char* first = reinterpret_cast<const char*>(heldAt(table, word));
        __builtin_prefetch(first);
        __builtin_prefetch(first + dataOffset);
      }
    }
    if ((!ended && fetched - done < kProbeRing) || done == fetched) continue;
    const int32_t at = static_cast<int32_t>(done % kProbeRing);
    JoinRecordNode* n = ring[at];
    ++done;
    const uint64_t word = vhjoin_probe(control, table, n, hashes[at], bigIsLeft);
    if (word != 0) {
      HeldRecord* first = heldAt(table, word);
      if (first->count < 0) first->count = -first->count;
      vhjoin_count_paired(big, n);
      if (write) {
        eachOfKey(table, first, chunkOf(word), [&](const HeldRecord* r) {
          emitPair(control, n, bytesSeen(r, table->keyCount, &table->pairNode), bigIsLeft);
        });
      }
    } else if (big->keepsUnpaired != 0) {
      if (bigIsLeft) {
        vhjoin_emit(n, nullptr, control);
      } else {
        vhjoin_emit(nullptr, n, control);
      }
    }
    vhjoin_release_node(big, n);
  }
}

}  // namespace

int64_t vhjoin_bucket_count(int64_t records) {
  int64_t count = 2 * records;
  if (count % 2 == 0) ++count;
  for (;; count += 2) {
    const auto limit = static_cast<int64_t>(std::sqrt(static_cast<double>(count))) + 1;
    int64_t d = 3;
    while (d <= limit && count % d != 0) d += 2;
    if (d > limit) return count;
  }
}

int64_t vhjoin_hash_need(int64_t records, int64_t bytes) {
  return bytes + 16 * records + 8 * vhjoin_bucket_count(records) + 24 * records;
}

int64_t vhjoin_hash_advice(double need, double tableMemory, double bigEstimate, double legMemory,
                           double taskMemory) {
  const double whole = need + tableMemory;
  const double suggestion =
      std::min(std::max(whole / 0.7, whole + 11 * kMiB), whole + bigEstimate + legMemory) + kMiB -
      taskMemory;
  return static_cast<int64_t>(suggestion / kMiB + 1);
}

void vhjoin_split_memory(JoinMemoryPlan* plan, int32_t leftUnknown, int32_t rightUnknown,
                         double joinMemory, double leftEstimate, double rightEstimate) {
  for (SideMemoryPlan* side : {&plan->left, &plan->right}) {
    side->copyFraction = 0.2;
    side->mergeFraction = 0.2;
    side->sortFraction = 0.4;
  }
  double smaller = std::min(leftEstimate, rightEstimate);
  double larger = std::max(leftEstimate, rightEstimate);
  if (leftUnknown != 0 || rightUnknown != 0 || leftEstimate <= 0 || rightEstimate <= 0) {
    if (smaller <= 8 * kMiB) smaller = 8 * kMiB;
    if (larger < smaller) larger = smaller;
  }
  const double ratio = std::sqrt(larger / smaller);
  const double half = std::max(2 * 0.4 * joinMemory / (ratio + 1), 10 * kMiB);
  double wanted = std::max(std::sqrt(smaller / (8 * kMiB)) * 8 * kMiB, half);
  if (plan->hashPlanned != 0) {
    plan->tableMemory = plan->wholeSideTable != 0 ? std::max(smaller, 10 * kMiB)
                                                  : std::max(0.25 * smaller, 10 * kMiB);
    wanted = std::min(wanted, plan->tableMemory);
  }
  // A join memory of nothing leaves the sides their largest shares.
  const double fraction = joinMemory > 0 ? std::min(wanted / joinMemory, 0.4) : 0.4;
  SideMemoryPlan& small = plan->smallSide == 2 ? plan->right : plan->left;
  SideMemoryPlan& big = plan->smallSide == 2 ? plan->left : plan->right;
  small.sortFraction = fraction;
  small.mergeFraction = small.copyFraction = std::min(0.2, fraction);
  big.sortFraction = 0.8 - fraction;
  // The big side's merge: the sort core's estimate of a merge of its inputs.
  const int32_t longest = std::max(plan->bigLongest, 1);
  const int32_t streams =
      std::max(static_cast<int32_t>(static_cast<int64_t>(longest) * 983 / (longest + 983)), 1);
  const int32_t inputs = std::max(plan->bigInputs, 1);
  const double estimate = vh_estimate_memory(inputs, 2 << 20, inputs, streams, 4 << 20, streams,
                                             4 << 20, 0, streams, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                                             longest, 0);
  big.mergeFraction =
      joinMemory > 0 ? std::min(std::max(estimate, 10 * kMiB) / joinMemory, small.mergeFraction)
                     : small.mergeFraction;
}

bool vhjoin_hash_run(JoinControl* control, JoinSideRun* small, JoinSideRun* big,
                     const JoinMemoryPlan* plan) {
  if (!vhjoin_hash_setup(control, small, big)) return false;
  HashJoinTable table{};
  if (!vhjoin_load_small(control, plan, small, big, &table)) return false;
  // The table holds the small side now: what its run holds goes before the big side starts.
  vhjoin_end_fetched_side(control, small);
  vhjoin_make_slots(control, &table);
  vhjoin_stream_big(control, big, &table);
  const bool bigIsLeft = big->sideNumber == 1;
  // The small side's keys: matched ones count as paired, the others are written when kept.
  eachEntry(&table, [&](const HeldRecord* first, int32_t chunk, uint64_t) {
    const bool matched = first->count > 0;
    eachOfKey(&table, first, chunk, [&](const HeldRecord* h) {
      const JoinRecordNode* r = bytesSeen(h, table.keyCount, &table.pairNode);
      if (matched) {
        vhjoin_count_paired(small, r);
      } else if (small->keepsUnpaired != 0) {
        if (bigIsLeft) {
          vhjoin_emit(nullptr, r, control);
        } else {
          vhjoin_emit(r, nullptr, control);
        }
      }
    });
  });
  return true;
}
