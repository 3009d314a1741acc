// Memory loads of phase 1. An area's one allocation comes from the buffer allocator, which falls
// back to the layout's minimum size; the area then holds the minimum record bytes and entries,
// and the extra area takes whatever the allocation gave beyond them. Partition nodes come from
// the invocation's shared pool so that workers can hand them back through the queues.
#include "engine/sort/vhrsa.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhshm.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhcntlst.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Creates, divides, reuses and frees the chained storage areas that hold records and their key
// tables. Each area is one buffer laid out as record bytes, then 8-byte table entries, then the
// extra area, so the split between records and table can move without a new allocation. A chain
// carries five cursors that all start at its first area; areas that hold finished strings are
// unlinked from it, and the reset frees the areas from the write cursor on. Partitions cut an area
// into slices that are handed out through a queue.
constexpr int kOk = 42;

[[noreturn]] void raiseNoMemory(const char* traceId) {
  const int32_t one = 1;
  vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, traceId,
               static_cast<int>(std::strlen(traceId)));
}

// Makes one area record with its memory and cursors; none (with *status set) on failure.
RecordStorageArea* makeArea(const RsaLayout* layout, int memoryKind, int* status) {
  // Failure is reported through the status instead of raised here, so that the chain creation can
  // first free the areas already made.
  auto* area = static_cast<RecordStorageArea*>(vhgtmef_try(sizeof(RecordStorageArea)));
  if (area == nullptr) {
    *status = kMsgNoMemory;
    return nullptr;
  }
  std::memset(static_cast<void*>(area), 0, sizeof *area);
  area->recordBytes = layout->recordBytes;
  *status = vh_rsa_allocate(layout->recordBytes, layout->minimumRecordBytes, layout->keyEntries,
                            layout->minimumKeyEntries, memoryKind, &area->areaStart,
                            layout->extraShare, &area->recordBytes, &area->tableStart,
                            &area->tableCapacity, &area->extraStart, &area->extraBytes);
  // Only the area record has to go: a failed allocation left no buffer behind.
  if (*status != kOk) {
    void* record = area;
    vhfrmef(&record);
    return nullptr;
  }
  area->tableCursor = area->tableStart;
  area->recordCursor = area->areaStart;
  area->extraCursor = area->extraStart;
  area->shortestRecord = kRsaNoShortestRecord;
  return area;
}

// Gives an area of layout kind 3 its clone set, work array and template clone.
int addCloneSet(RecordStorageArea* area, void* cloneTemplate) {
  // The set is made first because the allocation below is registered under it. The work array gets
  // one entry more than the key table.
  area->cloneSet = vhclonedmemorymap_add_set();
  return vh_alloc_for_clone_set(1, area->tableCapacity + 1, &area->workArray, cloneTemplate,
                                &area->templateClone, area->cloneSet);
}

void freePartitions(RecordStorageArea* area) {
  KatPartition* part = area->partitions;
  while (part != nullptr) {
    // Read before the block is freed, since the link lies inside it.
    KatPartition* next = part->next;
    void* block = part;
    vhfrshmf(&block);
    part = next;
  }
  area->partitions = nullptr;
}

}  // namespace

// The output arguments are written only on success; on failure the caller's values stay as they
// were.
int vh_rsa_allocate(int64_t recordBytes, int64_t minimumRecordBytes, int32_t keyEntries,
                    int32_t minimumKeyEntries, int memoryKind, unsigned char** areaStart,
                    double extraShare, int64_t* recordBytesInOut, KeyAddress** tableStart,
                    int32_t* tableCapacity, unsigned char** extraStart, int64_t* extraBytes) {
  // With 8000 record bytes, 500 entries and a share of 0.25 this is 8000 + 4000 + 2000 = 14000. A
  // minimum of 4000 bytes and 250 entries gives 7000.
  const int64_t preferred = recordBytes + 8 * static_cast<int64_t>(keyEntries) +
                            static_cast<int64_t>(static_cast<double>(recordBytes) * extraShare);
  const int64_t minimum =
      minimumRecordBytes + 8 * static_cast<int64_t>(minimumKeyEntries) +
      static_cast<int64_t>(static_cast<double>(minimumRecordBytes) * extraShare);
  void* block = nullptr;
  int64_t obtained = 0;
  if (vhbfral(preferred, minimum, memoryKind, &block, &obtained) != kOk) return kMsgNoMemory;
  int64_t records = 0;
  int32_t entries = 0;
  if (obtained == preferred) {
    // The table follows the records directly, so a record size that is not a multiple of 8 would
    // misalign its entries.
    if (recordBytes % 8 != 0) vhinterr("VHRSAAT", 1);
    records = recordBytes;
    entries = keyEntries;
  } else {
    // Anything but the exact preferred size falls back to the minimum split. In the example above,
    // 9000 bytes obtained give 4000 for records, 2000 for the table and 3000 for the extra area.
    if (minimumRecordBytes % 8 != 0) vhinterr("VHRSAAT", 2);
    records = minimumRecordBytes;
    entries = minimumKeyEntries;
  }
  vh_advise_large_pages(block, obtained);
  auto* start = static_cast<unsigned char*>(block);
  *areaStart = start;
  *recordBytesInOut = records;
  *tableStart = reinterpret_cast<KeyAddress*>(start + records);
  *tableCapacity = entries;
  *extraStart = start + records + 8 * static_cast<int64_t>(entries);
  *extraBytes = obtained - records - 8 * static_cast<int64_t>(entries);
  return kOk;
}

int vh_rsa_allocate_or_fail(int64_t recordBytes, int64_t minimumRecordBytes, int32_t keyEntries,
                            int32_t minimumKeyEntries, int memoryKind, unsigned char** areaStart,
                            double extraShare, int64_t* recordBytesInOut, KeyAddress** tableStart,
                            int32_t* tableCapacity, unsigned char** extraStart,
                            int64_t* extraBytes) {
  if (vh_rsa_allocate(recordBytes, minimumRecordBytes, keyEntries, minimumKeyEntries, memoryKind,
                      areaStart, extraShare, recordBytesInOut, tableStart, tableCapacity,
                      extraStart, extraBytes) != kOk) {
    raiseNoMemory("VHRSAAL");
  }
  return kOk;
}

// Both forms build the chain the same way and free what was made when an area fails; the
// failing form then raises message 84, so nothing of a half-made chain is left behind either way.
int vh_rsa_chain_create(const RsaLayout* layout, int memoryKind, RsaChain* chain, int tolerant) {
  chain->areaCount = 0;
  chain->firstArea = nullptr;
  int status = kOk;
  // Points at the field that takes the next area, so areas are appended in order without walking
  // the chain.
  RecordStorageArea** link = &chain->firstArea;
  RecordProcessingControl* control = nullptr;
  if (layout->layoutKind == 3) control = vhrpini_get_control();
  for (int32_t i = 0; i < layout->areaCount && status == kOk; ++i) {
    RecordStorageArea* area = makeArea(layout, memoryKind, &status);
    if (area == nullptr) break;
    *link = area;
    // The area is linked before its clone set is made, so a failure there still lets the clean-up
    // reach it.
    link = &area->next;
    ++chain->areaCount;
    if (layout->layoutKind != 3 && layout->layoutKind != 5)
      area->keyWorkContext = vh_new_key_work_context();
    if (control != nullptr && control->cloneTemplate != nullptr)
      status = addCloneSet(area, control->cloneTemplate);
    // Starts the first area's record cursor late so that only firstAreaLimit bytes remain. With
    // 8000 record bytes and a limit of 3000 the cursor starts at 5000.
    if (i == 0 && layout->firstAreaLimit < area->recordBytes)
      area->recordCursor += area->recordBytes - layout->firstAreaLimit;
  }
  if (status != kOk) {
    vh_rsa_chain_free(chain->firstArea);
    chain->firstArea = nullptr;
    chain->areaCount = 0;
  }
  // After a failure firstArea is null, so all five cursors become null as well.
  chain->fillCursor = chain->sortCursor = chain->sortedCursor = chain->firstArea;
  chain->keepCursor = chain->writeCursor = chain->firstArea;
  if (status != kOk && tolerant == 0) raiseNoMemory("VHRSAAL");
  return status;
}

void vh_rsa_chain_create_or_fail(const RsaLayout* layout, int memoryKind, RsaChain* chain) {
  vh_rsa_chain_create(layout, memoryKind, chain, 0);
}

int vh_rsa_chain_create_tolerant(const RsaLayout* layout, int memoryKind, RsaChain* chain) {
  return vh_rsa_chain_create(layout, memoryKind, chain, 1);
}

// Records, table and extra area share this one buffer, so the area's other pointers into it must
// not be used afterwards.
void vh_rsa_free(RecordStorageArea* area) {
  void* block = area->areaStart;
  vh_free_buffer(&block);
  area->areaStart = nullptr;
}

// Does not free partitions. Where an area has some, vh_rsa_chain_free_partitions must run first,
// while the area records that hold the lists still exist.
void vh_rsa_chain_free(RecordStorageArea* first) {
  RecordStorageArea* area = first;
  while (area != nullptr) {
    RecordStorageArea* next = area->next;
    // Either pointer shows that the clone set was at least partly built.
    if (area->templateClone != nullptr || area->workArray != nullptr) {
      RecordProcessingControl* control = vhrpini_get_control();
      vh_free_for_clone_set(&area->workArray, control != nullptr ? control->cloneTemplate : nullptr,
                            area->cloneSet);
    }
    vh_rsa_free(area);
    void* record = area;
    vhfrmef(&record);
    area = next;
  }
}

void vh_rsa_chain_free_partitions(RecordStorageArea* first) {
  for (RecordStorageArea* area = first; area != nullptr; area = area->next) freePartitions(area);
}

void vh_rsa_chain_reset(RsaChain* chain) {
  // Partitions go first because their lists hang off the area records that the next call frees.
  vh_rsa_chain_free_partitions(chain->keepCursor);
  vh_rsa_chain_free(chain->writeCursor);
  chain->areaCount = 0;
  chain->firstArea = nullptr;
  chain->fillCursor = chain->sortCursor = chain->sortedCursor = nullptr;
  chain->keepCursor = chain->writeCursor = nullptr;
}

// Moves the areas from the write cursor up to, but not including, the sorted cursor into the
// string list. With areas A, B and C, the write cursor at A and the sorted cursor at C, the chain
// keeps C and the list holds B, then A.
void vh_phase1_keep_memory_strings(RsaChain* chain, RsaStringLoads* stringLoads) {
  stringLoads->first = nullptr;
  stringLoads->count = 0;
  RecordStorageArea* stop = chain->sortedCursor;
  // The link that points at the fifth cursor's area: the chain's front or its predecessor.
  RecordStorageArea** link = &chain->firstArea;
  while (*link != nullptr && *link != chain->writeCursor) link = &(*link)->next;
  RecordStorageArea* area = *link;
  while (area != nullptr && area != stop) {
    RecordStorageArea* next = area->next;
    *link = next;
    // The area goes to the front of the list, which reverses the order. Its old successor was
    // saved and the chain relinked before this overwrites the link.
    area->next = stringLoads->first;
    stringLoads->first = area;
    ++stringLoads->count;
    --chain->areaCount;
    area = next;
  }
  chain->keepCursor = chain->writeCursor = stop;
}

// The partition records are made on the first call and reused later, so parts must stay the same
// for an area. Each call resets all slices, which discards the counts and cursors of the previous
// load.
void vhPartitionKatAndRsa(RecordStorageArea* area, CountedList* queues, int parts) {
  if (area->partitions == nullptr) {
    KatPartition** link = &area->partitions;
    for (int i = 0; i < parts; ++i) {
      auto* part = static_cast<KatPartition*>(vhgtshmf(sizeof(KatPartition)));
      std::memset(static_cast<void*>(part), 0, sizeof *part);
      *link = part;
      link = &part->next;
    }
  }
  CountedList* freeParts = &queues[kKatFreePartitionQueue];
  int index = 0;
  for (KatPartition* part = area->partitions; part != nullptr; part = part->next, ++index) {
    const PartitionShare share = vh_partition_share(area, parts, index);
    part->sliceTableStart = area->tableStart + share.firstEntry;
    part->sliceEntries = static_cast<int32_t>(share.entries);
    part->sliceTableCursor = part->sliceTableStart;
    part->filledCount = 0;
    part->sliceRecordStart = area->areaStart + share.recordOffset;
    part->sliceRecordBytes = share.recordBytes;
    part->sliceRecordCursor = part->sliceRecordStart;
    part->counter = 0;
    part->shortestRecord = kRsaNoShortestRecord;
    part->nullKeyFlag = 0;
    vh_list_append(freeParts, part);
  }
  // The queue must hold exactly this area's partitions, so it has to be empty when the call
  // begins.
  if (vh_list_count(freeParts) != parts) reportInternalError("vhPartitionKatAndRsa", 167);
}

// Slices are rounded down to 8 bytes to keep their starts aligned, and the last part takes the
// remainder. For 1000 bytes, 100 entries and 3 parts, the first two get 328 bytes and 33 entries
// each and the last gets 344 bytes and 34 entries.
PartitionShare vh_partition_share(const RecordStorageArea* area, int32_t parts, int32_t index) {
  const int32_t entriesPerPart = area->tableCapacity / parts;
  const int64_t bytesPerPart = (area->recordBytes / parts) / 8 * 8;
  const bool last = index == parts - 1;
  return PartitionShare{
      index * bytesPerPart,
      last ? area->recordBytes - (parts - 1) * bytesPerPart : bytesPerPart,
      static_cast<int64_t>(index) * entriesPerPart,
      last ? area->tableCapacity - (parts - 1) * int64_t{entriesPerPart} : entriesPerPart};
}

// Moves the border between records and table so that table bytes relate to record bytes as the
// ratio, which must be above zero. For 10000 bytes in total and a ratio of 0.25 the table gets
// 10000 / (4 + 1) = 2000 bytes, or 250 entries, and the records 8000. Old entries are not carried
// over, so the area must hold nothing that is still needed.
void vh_rsa_apply_key_ratio(RecordStorageArea* area, double ratio) {
  const int64_t total = area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity);
  const int64_t tableBytes =
      static_cast<int64_t>(static_cast<double>(total) / (1.0 / ratio + 1.0)) / 8 * 8;
  area->recordBytes = total - tableBytes;
  area->tableCapacity = static_cast<int32_t>(tableBytes / 8);
  area->tableStart = reinterpret_cast<KeyAddress*>(area->areaStart + area->recordBytes);
  area->tableCursor = area->tableStart;
  area->entryCount = 0;
  area->workCounter = 0;
}

// Counts record and table bytes beyond each area's peak use, from the keep cursor on; the extra
// area is left out.
int64_t vh_rsa_unused_bytes(const RsaChain* chain) {
  int64_t unused = 0;
  for (const RecordStorageArea* area = chain->keepCursor; area != nullptr; area = area->next)
    unused += area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity) - area->peakUse;
  return unused;
}

// Resets cursors and counters without clearing the bytes. The sizes, the partitions and peakUse
// stay as they are.
void vh_rsa_empty(RecordStorageArea* area) {
  area->tableCursor = area->tableStart;
  area->entryCount = 0;
  area->recordCursor = area->areaStart;
  area->extraCursor = area->extraStart;
  area->workCounter = 0;
  area->extraUsed = 0;
  area->nullKeyFlag = 0;
  area->stringDescriptor = nullptr;
  area->shortestRecord = kRsaNoShortestRecord;
}

// Replaces the table with a larger, empty one, so it may be called only when the entries are no
// longer needed. A capacity of 1000 and a factor of 2 ask for 2100 entries, or 1500 if that is the
// maximum.
void vh_grow_pointer_table(PointerTable* table, int growthOff, double growthFactor,
                           int32_t maximum, int32_t* stopGrowth, int32_t* capacityCopy) {
  if (growthOff != 0) return;
  double wanted = static_cast<double>(table->capacity) * growthFactor * 1.05;
  if (wanted > maximum) wanted = maximum;
  const auto capacity = static_cast<int32_t>(wanted);
  // Without a real gain, as at the maximum, growth is switched off through *stopGrowth.
  if (capacity <= table->capacity) {
    *stopGrowth = 1;
    return;
  }
  const int64_t bytes = 8 * static_cast<int64_t>(capacity);
  void* block = nullptr;
  int64_t obtained = 0;
  // The new block is obtained before the old one is freed, so on failure the old table stays
  // usable. *stopGrowth is not set here, so a later call can try again.
  if (vhbfral(bytes, bytes, 2, &block, &obtained) != kOk) return;
  if (obtained < bytes) {
    vh_free_buffer(&block);
    return;
  }
  void* old = table->start;
  vh_free_buffer(&old);
  table->capacity = capacity;
  *capacityCopy = capacity;
  table->start = static_cast<KeyAddress*>(block);
  table->cursor = table->start;
  table->count = 0;
}

// Answers the cursor's address, not its value, so that the caller can move the cursor. Numbers
// outside 1 to 5 are an internal error.
RecordStorageArea** vh_rsa_chain_cursor(RsaChain* chain, int k) {
  switch (k) {
    case 1:
      return &chain->fillCursor;
    case 2:
      return &chain->sortCursor;
    case 3:
      return &chain->sortedCursor;
    case 4:
      return &chain->keepCursor;
    case 5:
      return &chain->writeCursor;
    default:
      vhinterr("SMRSAFT", 4);
  }
}
