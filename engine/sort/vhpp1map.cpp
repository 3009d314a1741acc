// Phase 1 over mapped inputs; see vhpp1map.h.
#include "engine/sort/vhpp1map.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/files/vhmapin.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"

namespace {

// The input's size when its records can be read through a mapping, else -1.
int64_t mappableSize(const SortRunState* run, const FileInputEntry& e) {
  if (e.objectIo != nullptr || e.compression != 0 || e.peekedOpen != 0 || e.bomSkip != 0 ||
      e.inputReformat != nullptr || e.dropBlank != 0 || e.stopAfter != 0 || e.extracted != 0 ||
      e.open != 0 || e.name == nullptr || std::strcmp(e.name, "/dev/stdin") == 0) {
    return -1;
  }
  const RecLevelProcInfo* info = e.recordLevel;
  if (info == nullptr || info->code != kLevelInputFixed || info->headerLength != 0 ||
      reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure) != vhbrrff) {
    return -1;
  }
  const auto* format = static_cast<const FixedInputFormat*>(info->format);
  if (format->prefixLength != 0 || format->recordsToSkip != 0 || format->lengthAdjustment != 0 ||
      format->recordLength != run->recordLength || format->delimited != nullptr ||
      (format->unblocked == 0 && format->blockSize > 0) ||
      vh_round_to_alignment(format->recordLength, format->alignment) != format->recordLength) {
    return -1;
  }
  struct stat st {};
  if (stat(e.name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      st.st_size % run->recordLength != 0) {
    return -1;
  }
  // An output that is this very file would overwrite the records while they are sorted.
  for (int32_t i = 0; i < run->outputCount; ++i) {
    struct stat out {};
    if (run->outputFds == nullptr || run->outputFds[i] < 0) continue;
    if (fstat(run->outputFds[i], &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
      return -1;
    }
  }
  return st.st_size;
}

// The values of a key's first two bytes, in key order: 65536 of them.
constexpr int32_t kLeadingValues = 65536;
// Records cut at a time while they are dealt.
constexpr int32_t kDealBatch = 4096;
constexpr int kMsgInterrupted = 77;

// The blocks a deal takes from the general area, given back however it ends.
struct DealMemory {
  void* blocks[3] = {};
  void* take(int32_t k, int64_t bytes) { return blocks[k] = vhgtmef_try(bytes); }
  ~DealMemory() {
    for (void*& p : blocks) {
      if (p != nullptr) vhfrmef(&p);
    }
  }
};

}  // namespace

int64_t vh_mappable_input_records(const SortRunState* run) {
  if (run->variable != 0 || run->recordLength <= 0 || run->inputs == nullptr ||
      run->inputs->count < 1) {
    return -1;
  }
  int64_t records = 0;
  for (int32_t i = 0; i < run->inputs->count; ++i) {
    const int64_t size = mappableSize(run, run->inputs->entries[i]);
    if (size < 0) return -1;
    records += size / run->recordLength;
  }
  return records;
}

bool vh_map_phase1_inputs(SortRunState* run) {
  const int32_t count = run->inputs->count;
  auto* maps = static_cast<MappedInput*>(vhgtmef(static_cast<int64_t>(sizeof(MappedInput)) * count));
  for (int32_t i = 0; i < count; ++i) maps[i] = MappedInput{};
  // Mappings are placed from the top of the address space down: the last input is mapped first,
  // so that the first lies lowest.
  bool mapped = true;
  for (int32_t i = count - 1; i >= 0 && mapped; --i) {
    const FileInputEntry& e = run->inputs->entries[i];
    const int fd = open(e.name, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    mapped = fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0 &&
             st.st_size % run->recordLength == 0 &&
             vh_map_input(fd, 0, st.st_size, kMappedInputPopulate, &maps[i]);
    if (fd >= 0) close(fd);
  }
  // Address order must be input order: each mapping above the one before.
  for (int32_t i = 1; i < count && mapped; ++i) {
    mapped = maps[i].base >= maps[i - 1].base + maps[i - 1].length;
  }
  if (!mapped) {
    for (int32_t i = 0; i < count; ++i) vh_unmap_input(&maps[i]);
    vhfrmef(reinterpret_cast<void**>(&maps));
    return false;
  }
  run->mappedInputs = maps;
  run->mappedCount = count;
  // Equal keys in input order by their addresses: the hidden part reads no bytes before a record.
  KeyDescList* keys = run->context->keys;
  KeyPart& hidden = keys->parts[keys->partCount - 1];
  hidden.offset = 0;
  hidden.length = 0;
  hidden.byAddress = 1;
  return true;
}

int32_t vh_cut_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* table,
                              int32_t room) {
  int32_t cut = 0;
  while (cut < room && cursor->input < run->mappedCount) {
    const MappedInput& map = run->mappedInputs[cursor->input];
    FileInputEntry* e = &run->inputs->entries[cursor->input];
    if (cursor->byte >= map.length) {
      ++cursor->input;
      cursor->byte = 0;
      continue;
    }
    RecLevelProcInfo* info = e->recordLevel;
    auto procedure = reinterpret_cast<InputRecordProcedure>(info->inputRecordProcedure);
    const auto* counters = static_cast<const InputCounters*>(info->counters);
    char* start = const_cast<char*>(reinterpret_cast<const char*>(map.base + cursor->byte));
    char* next = start;
    int32_t count = room - cut;
    procedure(&e->recordPosition, info, e->record, nullptr, map.length - cursor->byte,
              reinterpret_cast<char**>(table + cut), nullptr, nullptr, &next, &count);
    vh_advance_position(&e->recordPosition, next - start);
    e->record->recordsReadBefore = counters->recordsRead;
    cursor->byte += next - start;
    cut += count;
    if (count == 0) cursor->byte = map.length;  // whole records only: nothing is left
  }
  run->nextSequence += static_cast<uint64_t>(cut);
  run->recordsIn += cut;
  return cut;
}

void vh_end_mapped_inputs(SortRunState* run, bool check) {
  if (run->mappedInputs == nullptr) return;
  int32_t cut = -1;
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    if (cut < 0 && vh_mapped_input_cut(run->mappedInputs[i])) cut = i;
    vh_unmap_input(&run->mappedInputs[i]);
  }
  vhfrmef(reinterpret_cast<void**>(&run->mappedInputs));
  run->mappedCount = 0;
  if (check && cut >= 0) {
    const FileInputEntry& e = run->inputs->entries[cut];
    int err = EIO;
    vhperr_raise(kMsgReadFailed, 1024, 2, kInsertText, e.name, static_cast<int>(std::strlen(e.name)),
                 kInsertSystemError, &err, 4);
  }
}

bool vh_deal_mapped_records(SortRunState* run, MappedRecordCursor* cursor, KeyAddress* const* tables,
                            const int64_t* capacities, int32_t loads, int32_t* dealt) {
  KeyDescList* keys = run->context->keys;
  const int32_t length = run->recordLength;
  if (loads < 1 || cursor->input != 0 || cursor->byte != 0 || run->mappedCount < 1 ||
      keys->partCount < 1 || vh_key_class(keys) != kKeyClassFixedBytes) {
    return false;
  }
  const KeyPart& first = keys->parts[0];
  if (first.kind != kKeyBytes || first.byAddress != 0 || first.length < 1 ||
      first.nullIndicatorKind != 0 || first.offset < 0 ||
      first.offset + std::min(first.length, 2) > length) {
    return false;
  }
  const int32_t offset = first.offset;
  // A one-byte part leads with that byte alone; a descending part with its bytes' complements.
  const bool two = first.length >= 2;
  const uint32_t flip = first.descending != 0 ? 0xFFFF : 0;
  int64_t records = 0;
  for (int32_t i = 0; i < run->mappedCount; ++i) records += run->mappedInputs[i].length / length;
  int64_t room = 0;
  for (int32_t j = 0; j < loads; ++j) room += capacities[j];
  if (records > room) return false;
  DealMemory memory;
  auto* counts = static_cast<int64_t*>(memory.take(0, int64_t{sizeof(int64_t)} * kLeadingValues));
  auto* loadOf = static_cast<int32_t*>(memory.take(1, int64_t{sizeof(int32_t)} * kLeadingValues));
  auto* leading = static_cast<uint16_t*>(memory.take(2, int64_t{sizeof(uint16_t)} * records));
  if (counts == nullptr || loadOf == nullptr || leading == nullptr) return false;
  std::memset(counts, 0, sizeof(int64_t) * kLeadingValues);
  // Each record's leading value, in input order, and how many records have each value.
  int64_t at = 0;
  for (int32_t i = 0; i < run->mappedCount; ++i) {
    const MappedInput& map = run->mappedInputs[i];
    const unsigned char* key = map.base + offset;
    const int64_t n = map.length / length;
    for (int64_t r = 0; r < n; ++r, key += length) {
      if ((r & (kDealBatch * 16 - 1)) == 0 && vhintr_poll() != 0) {
        vhperr_raise(kMsgInterrupted, 1024, 0);
      }
      const uint32_t second = two ? key[1] : 0;
      const auto value = static_cast<uint16_t>(((uint32_t{key[0]} << 8) | second) ^ flip);
      leading[at++] = value;
      ++counts[value];
    }
  }
  // Table j takes values until the records taken reach its share of them (about an equal part
  // for each table), as long as its capacity holds them; a value never straddles two tables.
  int32_t j = 0;
  int64_t inTable = 0;
  int64_t taken = 0;
  for (int32_t v = 0; v < kLeadingValues; ++v) {
    const int64_t k = counts[v];
    while (j + 1 < loads && inTable > 0 &&
           (taken >= records * (j + 1) / loads || inTable + k > capacities[j])) {
      ++j;
      inTable = 0;
    }
    if (inTable + k > capacities[j]) return false;
    loadOf[v] = j;
    inTable += k;
    taken += k;
  }
  // The records cut in input order, each into the table of its value.
  for (int32_t t = 0; t < loads; ++t) dealt[t] = 0;
  KeyAddress batch[kDealBatch];
  at = 0;
  for (;;) {
    if (vhintr_poll() != 0) vhperr_raise(kMsgInterrupted, 1024, 0);
    const int32_t cut = vh_cut_mapped_records(run, cursor, batch, kDealBatch);
    if (cut == 0) break;
    if (at + cut > records) vhinterr("VHPP1MAP", 1);
    for (int32_t r = 0; r < cut; ++r) {
      const int32_t t = loadOf[leading[at + r]];
      tables[t][dealt[t]++] = batch[r];
    }
    at += cut;
  }
  if (at != records) vhinterr("VHPP1MAP", 2);
  return true;
}
