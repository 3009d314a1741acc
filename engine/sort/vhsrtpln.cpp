// Memory and process plan of the sort; see vhsrtpln.h.
#include "engine/sort/vhsrtpln.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmemroom.h"
#include "engine/api/vhswitch.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/vhblksz.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhrpini.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"

namespace {

constexpr int64_t kMiB = 1048576;

int64_t up(int64_t x, int64_t u) { return (x + u - 1) / u * u; }

// Share of physical memory: 50 % at 1 GiB and below, falling 2.33 points per GiB to 16 GiB.
double share(double ph) {
  const double gib = 1073741824.0;
  double g = std::min(std::max(ph, gib), 16 * gib) / gib;
  return ph * (0.5 - (g - 1) * 0.0233);
}

// The input's size in bytes, 0 when unknown; *known is set when the size is known (then also
// when it is 0: every input a plain file).
int64_t inputDataSize(const SortRunState* run, bool* known) {
  *known = run->plan->dataSize > 0;
  if (run->plan->dataSize > 0) return run->plan->dataSize;
  int64_t total = 0;
  if (run->inputs == nullptr) return 0;
  for (int32_t i = 0; i < run->inputs->count; ++i) {
    struct stat st {};
    if (stat(run->inputs->entries[i].name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    total += st.st_size;
  }
  *known = true;
  return total;
}

}  // namespace

void vh_compute_memory_facts(int withOwnUse, int32_t applicationFlag, SortMemoryPlan* plan) {
  int64_t room = vhmem_address_space_room();
  room -= applicationFlag != 0 ? 2883584 : 2 * kMiB;
  if (room < 0) room = 0;
  plan->addressSpaceRoom = room;
  const int64_t ph = vhmem_physical();
  int64_t p = 0;
  int64_t guideline = vhmem_guideline_room(&p);
  if (ph <= 0) guideline = room;  // no guideline without the machine's memory
  if (ph > 0 && ph < guideline) guideline = ph;
  if (guideline < 8 * kMiB) guideline = 8 * kMiB;
  plan->guidelineRoom = guideline;
  plan->memory = guideline;
  plan->capReason = 0;
  if (withOwnUse != 0) {
    // A share of what the process holds already counts as the sort's own.
    int64_t own = p;
    if (applicationFlag != 0) {
      own = (p - 786432) / 2;
    } else if (plan->memory + p / 2 > 2 * kMiB) {
      own = p / 2;
    }
    if (own > 0) plan->memory += own;
  }
  if (room > 0 && room < plan->memory) {
    plan->memory = room;
    plan->capReason = 2;
  }
  plan->physicalMemory = ph;
  plan->cappedMemory = plan->memory;
  plan->unknownMemoryFlag = vhmem_unknown_flag();
  plan->allocatedMemory = 0;
  plan->residentMemory = 0;
  plan->growthWord = 0;
}

void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t, int32_t, RunInputFiles* fileInputs,
                         RunOutputSet*, int32_t callerRecords, int32_t, ProcessPlan* processPlan,
                         SortworkSet* sortwork, RunRecordInfo*) {
  if (callerRecords != 0 && fileInputs == nullptr) {
    // Records released by the caller are sorted in one memory load: a 64 MiB area, or half the
    // memory limit when that is less (at least 1 MiB).
    int64_t bytes = 64 * kMiB;
    if (plan->memory > 0) bytes = std::max<int64_t>(kMiB, std::min(bytes, plan->memory / 2));
    plan->inMemoryLayout = RsaLayout{};
    plan->inMemoryLayout.recordBytes = bytes;
    plan->inMemoryLayout.keyEntries = 4 << 20;
    plan->inMemoryLayout.areaCount = 1;
    *processPlan = ProcessPlan{1, 1, 0, 1, 0, 0};
    sortwork->sortworkNeed = 0;
    return;
  }
  const int64_t limit = plan->memory;  // the task's own limit, 0 when it gives none
  vh_compute_memory_facts(1, plan->applicationFlag, plan);
  if (limit > 0 && limit < plan->memory) plan->memory = limit;
  if (plan->dataSize >= 1 && plan->dataSize < plan->memory) {
    plan->memory = up(plan->dataSize, 512);
    plan->capReason = 0;
    plan->unknownMemoryFlag = 0;
  }
  plan->cappedMemory = plan->memory;
  // The record lengths of the plan come from the record-processing control.
  const RecordProcessingSettings* settings = vhrpini_get_settings();
  if (settings == nullptr) vh_raise_not_built();
  // The input's size: the task's expected size, else the control's estimate of the files.
  double bytes = static_cast<double>(plan->dataSize);
  if (bytes <= 0 && settings->haveSizeEstimate != 0) bytes = settings->sizeEstimate;
  if (bytes <= 0 && fileInputs != nullptr) {
    for (const PerSourceRecord* f = fileInputs->files; f != nullptr; f = f->next) {
      if (f->entry != nullptr && f->entry->dataSize > 0) bytes += f->entry->dataSize;
    }
  }
  // Stored, a record takes its sort length, the sequence number and its key address; the loads
  // keep half the memory. What does not fit goes to sortwork (blocks of the I/O block size).
  const double stored = settings->sortLength + kSequenceBytes + 8.0;
  const double records = bytes / std::max(settings->bufferRecordLength, 1);
  const bool inMemory = bytes > 0 && records * stored <= static_cast<double>(plan->memory) / 2;
  *processPlan = ProcessPlan{1, inMemory ? 1 : 2, 0, 1, 1,
                             settings->sortLength + kSequenceBytes + 2};
  // Without a known size the need stays 0: set-up would otherwise weigh a tag sort against
  // sortwork space that has not been made yet.
  sortwork->sortworkNeed = std::ceil(vhsw_estimate_blocks(processPlan, records * stored / 1024));
}

double vhsw_estimate_blocks(const ProcessPlan* plan, double kib) {
  if (plan->sortworkMode == 1) return 0;
  return kib * 1024 / static_cast<double>(std::max<int64_t>(vh_block_size(), 512));
}

void vh_plan_sort_run(SortRunState* run) {
  SortMemoryPlan* plan = run->plan;
  const int64_t b = vh_block_size();
  const int64_t a = vh_buffer_alignment();
  if (plan->memory <= 0) {
    int32_t mib = 0;
    if (vhgetenv_int("TLV_CONFIGURED_MEM_LIMIT", &mib) != 0 && mib > 0) {
      plan->memory = static_cast<int64_t>(mib) * kMiB;
    } else {
      vh_compute_memory_facts(1, plan->applicationFlag, plan);
      double ph = static_cast<double>(vhmem_physical());
      int64_t cap = ph > 0 ? static_cast<int64_t>(std::max(share(ph), 100.0 * kMiB)) : 100 * kMiB;
      plan->memory = std::min(plan->memory, cap);
    }
  }
  const int64_t prefix = vh_record_prefix(run);
  const int64_t longest = run->recordLength;
  const int64_t span = prefix + longest;            // stored bytes of the longest record
  int64_t inputRecord = longest + 2;                 // bytes of the longest record in an input
  if (run->source != nullptr && run->source->kind == kSourceLengthArray && run->variable == 0) {
    inputRecord = longest;  // records cut by their input's procedure take at least their length
  } else if (run->source != nullptr && run->source->kind != kSourceLengthArray) {
    const auto* block = static_cast<const RecordSourceBlock*>(run->source->block);
    inputRecord = block->prefix + longest + (run->source->kind == kSourcePrefixed && block->format == 1 ? 2 : 0);
  }
  const int64_t memory = plan->memory;
  // Buffers: a sixteenth of the memory each, between 32 KiB and 4 MiB, and always room for a
  // carried record and a block.
  int64_t g = std::clamp<int64_t>(memory / 16, 8192, 4 * kMiB);
  g = std::max(up(g, b), up(inputRecord, a) + up(inputRecord, b) + b);
  int64_t h = std::max(up(std::clamp<int64_t>(memory / 16, 8192, 4 * kMiB), b), up(span, b) + b);
  plan->bufferPlan.inputBufferSize = g;
  plan->bufferPlan.storedInputBufferSize = g;
  plan->bufferPlan.bufferSetCount = 1;
  plan->outputPlan.recordBufferSize = h;
  plan->outputPlan.outputRecordBufferSize = h;
  int64_t loads = memory - g - h - up(inputRecord, a);
  // The load's sort takes distribution tables for its entries beside it.
  const int64_t perRecord = span + 8 + kDsortTableBytesPerEntry;
  // The loads keep at least half the memory, whatever the buffers took.
  loads = std::max(loads, std::max<int64_t>(memory / 2, 4 * perRecord));
  loads = std::max<int64_t>(loads - vh_dsort_bucket_reserve(memory), 4 * perRecord);
  bool sized = false;
  const int64_t dataSize = inputDataSize(run, &sized);
  plan->dataSize = dataSize;
  RsaLayout& layout = plan->phase1Layout;
  layout = RsaLayout{};
  layout.areaCount = 1;
  layout.largestCount = 1;
  layout.layoutKind = 5;  // the loads sort with the run's own comparison context
  int32_t sortworkMode = 2;
  if (sized && run->variable == 0 && inputRecord > 0) {
    int64_t records = dataSize / inputRecord + 1;
    if (records * perRecord <= loads) {
      sortworkMode = 1;
      layout.recordBytes = up(records * span, 8);
      layout.keyEntries = static_cast<int32_t>(records);
    }
  }
  if (sortworkMode == 2) {
    // Variable records are planned at their longest; the table counts them at a third of it, or
    // at the length the run expects when that is less.
    int64_t entryShare = run->variable != 0 ? std::max<int64_t>(span / 3, prefix + 1) : span;
    if (run->variable != 0 && run->expectedLength > 0) {
      entryShare = std::min(entryShare, prefix + run->expectedLength);
    }
    const int64_t perEntry = 8 + kDsortTableBytesPerEntry;
    int64_t entries = loads / (entryShare + perEntry);
    if (entries > 2000000000) entries = 2000000000;
    layout.keyEntries = static_cast<int32_t>(std::max<int64_t>(entries, 2));
    layout.recordBytes =
        std::max<int64_t>((loads - layout.keyEntries * perEntry) / 8 * 8, up(span, 8));
    if (run->variable != 0 && sized && run->expectedLength > 0) {
      // A known input of records of about the expected length needs no more than its records
      // (a quarter more of them for shorter ones); more records than that close the load early.
      int64_t records = dataSize / run->expectedLength + 1;
      records += records / 4 + 16;
      const int64_t bytes = up(dataSize + records * prefix, 8);
      if (records < layout.keyEntries && bytes < layout.recordBytes) {
        layout.keyEntries = static_cast<int32_t>(records);
        layout.recordBytes = std::max<int64_t>(bytes, up(span, 8));
      }
    }
  }
  layout.minimumRecordBytes = std::max<int64_t>(layout.recordBytes / 2 / 8 * 8, up(span, 8));
  layout.minimumKeyEntries = std::max<int32_t>(layout.keyEntries / 2, 1);
  layout.firstAreaLimit = layout.recordBytes;
  plan->loadMemory = layout.recordBytes + 8 * static_cast<int64_t>(layout.keyEntries);
  // Keeping each string's first and last record lets the merge copy strings whose key ranges
  // do not overlap; VARNHOLT_KSA=0 stops it.
  const char* ksa = getenv("VARNHOLT_KSA");
  run->keyRange = ksa != nullptr && std::strcmp(ksa, "0") == 0 ? 0 : 1;
  if (run->recordInfo != nullptr) {
    run->recordInfo->keyRangeSwitch = run->keyRange;
    run->recordInfo->keyCopyLength = static_cast<int32_t>(span);
  }
  if (run->modes != nullptr) {
    run->modes->sortworkMode = sortworkMode;
    run->modes->planKind = 1;
    run->modes->readMode = 1;
  }
  if (run->sortwork != nullptr && run->sortwork->directories != nullptr) {
    double segment = std::max(static_cast<double>(dataSize) / 16, 2047.0 * kMiB);
    run->sortwork->directories->segmentSize = static_cast<double>(static_cast<int64_t>(segment / b) * b);
  }
}

int64_t vh_merge_memory(const SortRunState* run, int64_t inMemoryBytes) {
  int64_t m = run->plan->memory - inMemoryBytes;
  return m > 0 ? m : 0;
}

double vh_plan_log2(double x) {
  int k = 0;
  while (x >= 2.71828) {
    x /= 2.71828;
    ++k;
  }
  double a = (x - 1) / (x + 1);
  double s = a;
  double t = a;
  double d = 3;
  for (;;) {
    t = t * a * a;
    s += t / d;
    d += 2;
    if (t <= 0.01) break;
  }
  return (k + 2 * s) / 0.69314718;
}

double vh_plan_pow2(double x) {
  auto n = static_cast<int64_t>(x);
  double p = 1;
  for (int64_t i = 0; i < n; ++i) p *= 2;
  double f = (x - static_cast<double>(n)) * 0.69314718;
  double sum = 1;
  double term = 1;
  for (int i = 1; i <= 9; ++i) {
    term = term * f / i;
    sum += term;
  }
  return sum * p;
}
