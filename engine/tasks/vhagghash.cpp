// Hash aggregation of an aggregation path; see vhagghash.h.
//
// An entry is a bucket link and the hash, then the stored record as the phase-1 control keeps it
// (sequence, 2-byte length of a variable record, data): the fold and the writers read it as they
// read any stored record. The fold is the summary's own (vhsum_fold_record): the entry's record
// takes the folded values.
#include "engine/tasks/vhagghash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/sort/vhaggpath.h"
#include "engine/sort/vhppagg.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhsum.h"

namespace {

constexpr int32_t kPositionalPart = 1;
constexpr int32_t kCharacterType = 0;
constexpr int kMsgRecordTooShortForSum = 942;  // SHSUM
constexpr int kMsgSummaryOverflow = 435;       // SOVFL
constexpr int64_t kLargestChunk = int64_t{4} << 20;
constexpr int64_t kSmallestChunk = int64_t{64} << 10;
constexpr int64_t kFirstBuckets = 1024;

struct HashEntry {
  HashEntry* next;
  uint64_t hash;
  int64_t sequence;   // the entry's place among those made, for the order of equal keys
  int32_t refused;    // 0, or the message its record takes: 942 too short, 435 an overflow
  int32_t unused;
  // The stored record follows.
};

constexpr int64_t kEntryHeader = sizeof(HashEntry);

}  // namespace

struct AggregationHash {
  TaskDefinition* task;
  const AggregationPath* path;
  const SortLevelSink* sink;
  int64_t memory;                 // what entries and buckets may take
  int32_t partCount;              // dimensions of the largest grouping set, in key order
  std::vector<int32_t> offsets;   // from a record's data
  std::vector<int32_t> lengths;
  int32_t keyEnd;                 // the bytes a record needs to hold every dimension
  SummaryControl* fold;           // the summary folding a record into its entry
  SortRunState* run;
  SortFileRun* fileRun;
  int32_t prefix;                 // bytes in front of a stored record's data
  std::vector<HashEntry*> buckets;
  int64_t entries;
  std::vector<std::unique_ptr<unsigned char[]>> chunks;
  unsigned char* cursor;
  unsigned char* chunkEnd;
  int64_t used;                   // chunk bytes taken
  int32_t overflowed;
  AggregationPart part;
  struct Object {
    AggregationObject object;     // first: the routines are handed its address
    AggregationHash* hash;
  } object;
};

namespace {

uint64_t hashOf(const AggregationHash* h, const unsigned char* data) {
  uint64_t x = 0xAAAAAAAAAAAAAAAAULL;
  for (int32_t p = 0; p < h->partCount; ++p) {
    const unsigned char* at = data + h->offsets[static_cast<size_t>(p)];
    for (int32_t i = 0; i < h->lengths[static_cast<size_t>(p)]; ++i) {
      x = (x ^ at[i]) * 0x100000001B3ULL;
    }
  }
  return x ^ (x >> 29);
}

bool sameKeys(const AggregationHash* h, const unsigned char* a, const unsigned char* b) {
  for (int32_t p = 0; p < h->partCount; ++p) {
    const auto o = static_cast<size_t>(h->offsets[static_cast<size_t>(p)]);
    if (std::memcmp(a + o, b + o, static_cast<size_t>(h->lengths[static_cast<size_t>(p)])) != 0) {
      return false;
    }
  }
  return true;
}

unsigned char* recordOf(HashEntry* e, int32_t prefix) {
  return reinterpret_cast<unsigned char*>(e) + kEntryHeader + prefix;
}

int64_t bucketBytes(const AggregationHash* h) {
  return static_cast<int64_t>(h->buckets.size() * sizeof(HashEntry*));
}

// Room for an entry of bytes from the chunks; none when the table's memory is spent.
unsigned char* take(AggregationHash* h, int64_t bytes) {
  bytes = (bytes + 7) & ~int64_t{7};
  if (h->cursor == nullptr || h->chunkEnd - h->cursor < bytes) {
    // Chunks of an eighth of the memory, 64 KiB to 4 MiB.
    const int64_t size =
        std::max(std::clamp(h->memory / 8, kSmallestChunk, kLargestChunk), bytes);
    if (h->used + size + bucketBytes(h) > h->memory) return nullptr;
    h->chunks.emplace_back(new unsigned char[static_cast<size_t>(size)]);
    h->cursor = h->chunks.back().get();
    h->chunkEnd = h->cursor + size;
    h->used += size;
  }
  unsigned char* at = h->cursor;
  h->cursor += bytes;
  return at;
}

// Doubles the buckets once the entries outnumber them; false when the memory does not hold them.
bool growBuckets(AggregationHash* h) {
  const size_t size = h->buckets.size() * 2;
  if (h->used + static_cast<int64_t>(size * sizeof(HashEntry*)) > h->memory) return false;
  std::vector<HashEntry*> grown(size, nullptr);
  const uint64_t mask = size - 1;
  for (HashEntry* head : h->buckets) {
    while (head != nullptr) {
      HashEntry* next = head->next;
      HashEntry*& slot = grown[head->hash & mask];
      head->next = slot;
      slot = head;
      head = next;
    }
  }
  h->buckets.swap(grown);
  return true;
}

// A new entry holding a copy of the stored record, the one its key finds first from now on
// (a record its group's entry could not take starts the group again, as the sort's fold does);
// false when memory is spent.
bool insert(AggregationHash* h, unsigned char* data, uint64_t hash, int32_t refused) {
  const int64_t span = vh_stored_span(h->run, data);
  unsigned char* at = take(h, kEntryHeader + span);
  if (at == nullptr) return false;
  auto* e = reinterpret_cast<HashEntry*>(at);
  e->hash = hash;
  e->sequence = h->entries;
  e->refused = refused;
  std::memcpy(at + kEntryHeader, data - h->prefix, static_cast<size_t>(span));
  HashEntry*& slot = h->buckets[hash & (h->buckets.size() - 1)];
  e->next = slot;
  slot = e;
  ++h->entries;
  if (h->entries > static_cast<int64_t>(h->buckets.size()) && !growBuckets(h)) return false;
  return true;
}

// Folds a load's records into the table.
void foldLoad(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
              ValueEvaluationState*) {
  AggregationHash* h = reinterpret_cast<AggregationHash::Object*>(object)->hash;
  if (h->overflowed != 0) return;
  for (int32_t i = 0; i < batch->recordCount; ++i) {
    unsigned char* r = batch->records[i];
    if (h->run->variable != 0 && vh_stored_length(h->run, r) < h->keyEnd) {
      // A record too short for a dimension: the sort handles it (and says so).
      h->overflowed = 1;
      return;
    }
    const uint64_t hash = hashOf(h, r);
    // The buckets may have doubled with the record before.
    HashEntry* found = h->buckets[hash & (h->buckets.size() - 1)];
    while (found != nullptr && (found->hash != hash || !sameKeys(h, recordOf(found, h->prefix), r))) {
      found = found->next;
    }
    int32_t refused = 0;
    if (found != nullptr) {
      const int folded = vhsum_fold_record(h->fold, recordOf(found, h->prefix), r);
      if (folded == 1) continue;
      refused = folded == 3 ? kMsgSummaryOverflow : kMsgRecordTooShortForSum;
    }
    if (!insert(h, r, hash, refused)) {
      h->overflowed = 1;
      return;
    }
  }
}

void nothing(AggregationObject*, AggregationBatch*, RecordInstance*, ValueEvaluationState*) {}

void lastStep(AggregationObject*, AggregationBatch* batch, RecordInstance*, ValueEvaluationState*) {
  batch->recordCount = 0;
  batch->carryCount = 0;
}

const AggregationRoutines kRoutines{foldLoad, nothing, lastStep};

// Workers share the one table: a load goes to one step at a time.
void* sameObject(void* object) { return object; }
void keepObject(void*) {}
const CloneOperations kOperations{sameObject, keepObject};

// The message of a record its group's entry could not take, with the record, as the sort's
// fold gives it.
void reportRefused(const AggregationHash* h, HashEntry* e) {
  const unsigned char* data = recordOf(e, h->prefix);
  int32_t length = vh_stored_length(h->run, data);
  if (e->refused == kMsgRecordTooShortForSum) {
    record_message_report(data, length, vhmsgctl_show_record(), 0, e->refused, 32, 1,
                          kInsertInteger, &length, 4);
  } else {
    record_message_report(data, length, vhmsgctl_show_record(), 0, e->refused, 32, 0);
  }
}

// The entries in the path's key order go to the level output (on the control's thread).
void deliver(void* owner, AggregationSlot*) {
  auto* h = static_cast<AggregationHash*>(owner);
  if (h->overflowed != 0 || h->entries == 0) return;
  std::vector<HashEntry*> entries;
  entries.reserve(static_cast<size_t>(h->entries));
  for (HashEntry* head : h->buckets) {
    for (HashEntry* e = head; e != nullptr; e = e->next) entries.push_back(e);
  }
  // Equal keys (a group whose fold was refused) keep the order they were read in.
  std::sort(entries.begin(), entries.end(), [h](const HashEntry* a, const HashEntry* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a) + kEntryHeader + h->prefix;
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b) + kEntryHeader + h->prefix;
    for (int32_t p = 0; p < h->partCount; ++p) {
      const auto o = static_cast<size_t>(h->offsets[static_cast<size_t>(p)]);
      const int c = std::memcmp(x + o, y + o, static_cast<size_t>(h->lengths[static_cast<size_t>(p)]));
      if (c != 0) return c < 0;
    }
    return a->sequence < b->sequence;
  });
  std::vector<KeyAddress> records;
  records.reserve(entries.size());
  for (HashEntry* e : entries) {
    if (e->refused != 0) reportRefused(h, e);
    records.push_back(recordOf(e, h->prefix));
  }
  h->sink->records(h->sink->owner, h->fileRun, records.data(), static_cast<int32_t>(records.size()));
}

}  // namespace

AggregationHash* vh_agghash_new(TaskDefinition* task, const AggregationPath* path, int64_t memory,
                                const SortLevelSink* sink) {
  const int32_t parts = std::popcount(path->entries[0].mask);
  std::vector<int32_t> offsets;
  std::vector<int32_t> lengths;
  for (int32_t i = 0; i < parts; ++i) {
    const FieldDefinition* f = vh_aggregation_key_field(path, i);
    const PositionPart* at = f != nullptr && f->kind == 2 ? f->layout.positionPart : nullptr;
    if (at == nullptr || at->subKind != kPositionalPart || at->positional.length <= 0 ||
        at->positional.startPosition < 1 || at->positional.dataType != kCharacterType ||
        at->positional.collatingSequence != nullptr || f->layout.nullIndication > 1) {
      return nullptr;
    }
    offsets.push_back(at->positional.startPosition - 1);
    lengths.push_back(at->positional.length);
  }
  if (parts == 0) return nullptr;
  auto* h = new AggregationHash{};
  h->task = task;
  h->path = path;
  h->sink = sink;
  h->memory = memory;
  h->partCount = parts;
  h->offsets = std::move(offsets);
  h->lengths = std::move(lengths);
  for (int32_t p = 0; p < parts; ++p) {
    h->keyEnd = std::max(h->keyEnd, h->offsets[static_cast<size_t>(p)] + h->lengths[static_cast<size_t>(p)]);
  }
  return h;
}

int vh_agghash_run(AggregationHash* h, SortFileRun* fileRun, SortRunState* run) {
  SummaryControl* own = vhsum_current_control();
  if (own == nullptr || own->dataOffset != 0 || own->hasAverage != 0 ||
      own->someFieldNotAtFixedPosition != 0 || run->tag != nullptr) {
    return 0;
  }
  // The phase-1 control serves the run only when it would have read it for a sort.
  vhppctl_init();
  if (vh_parallel_phase1_wanted(run) == 0) return 0;
  h->run = run;
  h->fileRun = fileRun;
  h->prefix = vh_record_prefix(run);
  h->fold = vhsmini(h->task, own->maximumSummaryLength, 0);
  if (h->fold == nullptr) vhinterr("VHAGGHASH", 1);
  h->fold->maximumSummaryLength = own->maximumSummaryLength;
  vhsum_set_geometry(h->fold, own->variable, own->fixedLength, own->dataOffset);
  h->fold->keyMinimum = own->keyMinimum;
  h->buckets.assign(static_cast<size_t>(kFirstBuckets), nullptr);
  h->part = AggregationPart{};
  h->part.entryCount = h->path->entryCount;
  h->part.memory = h->memory;
  h->object.object = AggregationObject{&kOperations, 1, &h->part, &kRoutines};
  h->object.hash = h;
  vh_parallel_records_to_outputs(run, &h->object.object, AggregationHooks{nullptr, nullptr, deliver, h});
  vh_workers_end();
  return h->overflowed != 0 ? 2 : 1;
}

int vh_agghash_overflowed(const AggregationHash* hash) {
  return hash != nullptr && hash->overflowed != 0 ? 1 : 0;
}

int64_t vh_agghash_groups(const AggregationHash* hash) { return hash != nullptr ? hash->entries : 0; }

void vh_agghash_free(AggregationHash* hash) { delete hash; }
