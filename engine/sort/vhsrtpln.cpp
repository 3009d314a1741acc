// Memory and process plan of the sort; see vhsrtpln.h.
#include "engine/sort/vhsrtpln.h"

#include "engine/sort/vhcoresvc.h"
#include "engine/sort/vhsin.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhmemroom.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhswitch.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhfinst.h"
#include "engine/sort/vhplancap.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhbufsz.h"
#include "engine/tasks/vhfetch.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhmpptype.h"
#include "engine/records/vhofxsi.h"
#include "engine/sort/vhp1plan.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/tasks/vhsort.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/tasks/vhsum.h"
#include "engine/sort/CompressedSortwork.h"
#include "engine/sort/vhswdir.h"

namespace {

constexpr int64_t kMiB = 1048576;
// The loads of a run that phase 1 summarises (vh_plan_sort_run).
constexpr int64_t kFoldedLoadBytes = 48 * kMiB;
// A load that keeps more than this share of its records folds too poorly for folded loads to
// pay (vh_load_folds_poorly): 5M records over 250,000 keys (a load of 450,000 keeping 46 % of
// them) took 1.6 s in folded loads and 1.2 s in the plain ones, over 100,000 keys (21 %) both
// took 1.0 s.
constexpr double kPoorFoldShare = 0.25;
constexpr int kMsgFewSemaphores = 604;  // too few semaphores for optimum performance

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
    // A source read through object I/O is of unknown size (an XML document's bytes are not its
    // records', a reader's chunks come as it hands them), but for a caller's single buffer.
    const FileInputEntry& entry = run->inputs->entries[i];
    if (entry.objectIo != nullptr) {
      if (entry.objectSized == 0) return 0;
      total += entry.objectBytes;
      continue;
    }
    struct stat st {};
    if (stat(entry.name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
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

namespace {

// The carry area that holds one partial record of length x at a buffer's front.
int64_t carry(int64_t x, int64_t a) { return (x + a - 2) / a * a; }

// A buffer of about x bytes that is a carry area for len and then whole I/O blocks.
int64_t fit(int64_t x, int64_t len, int64_t a, int64_t b) {
  const int64_t c = carry(len, a);
  return std::max(c + (x - c) / b * b, up(len, a) + b);
}

// The plan's record facts, from the record-processing control. The loads keep each record
// behind its input sequence number, so a stored record is that much longer.
struct RecordFacts {
  int64_t lp;    // planning record length
  int64_t ls;    // stored record length
  int64_t lin;   // longest input record
  int64_t lmax;  // longest stored record
  int64_t lk;    // key-estimate length: bytes sortwork keeps per record
  int64_t keyCopy;
  int64_t extra;  // per-buffer extra
  double nrec;
  int32_t variable;
  int32_t entry;  // key address entry size
  int32_t noUltra;
};

RecordFacts recordFacts(const RecordProcessingSettings* s) {
  RecordFacts f{};
  f.lp = std::max(s->bufferRecordLength, 1);
  f.lmax = std::max(s->sortLength, 1) + kSequenceBytes;
  f.ls = s->variableInternal != 0 ? std::max(s->workLength, 1) + kSequenceBytes : f.lmax;
  f.lin = std::max(s->maximumRecordLength, 1);
  f.lk = f.ls;  // the sort carries every record whole: its key is the stored record
  f.keyCopy = std::max(s->sortLength, 1) + kSequenceBytes + 2;
  f.extra = 0;
  f.nrec = s->estimatedRecords;
  f.variable = s->variableInternal != 0 ? 1 : 0;
  f.entry = s->entryOverhead == 12 || s->entryOverhead == 16 ? s->entryOverhead : 8;
  f.noUltra = s->parallelInputAllowed != 0 ? 0 : 1;
  return f;
}

// The compression kind of a file input or output: 1 when its file part asks for compression.
int32_t sourceCompressed(const PerSourceRecord* f) {
  if (f->entry == nullptr || f->entry->sourceKind != 2 || f->entry->sourcePart == nullptr) return 0;
  const auto* spec = static_cast<const SourceSpecification*>(f->entry->sourcePart);
  if (spec->specKind != 1 || spec->specPart == nullptr) return 0;
  return static_cast<const FileSourcePart*>(spec->specPart)->compression == 2 ? 1 : 0;
}

int32_t targetCompressed(const PerTargetRecord* t) {
  if (t->entry == nullptr || t->entry->targetSpecification == nullptr) return 0;
  const TargetSpecification* spec = t->entry->targetSpecification;
  if (spec->specKind != 1 || spec->specPart == nullptr) return 0;
  return static_cast<const TargetFilePart*>(spec->specPart)->compression == 2 ? 1 : 0;
}

// The parallel in-memory sort's share of a capacity: each of t threads sorts a buffer of b
// bytes; k areas stay for the input, w is 1 when workers run the sorts.
struct ParallelInMemory {
  int64_t buffer;
  int32_t threads;
  int32_t areas;
  int32_t workers;
};

ParallelInMemory parallelInMemoryPlan(int64_t capacity, int32_t workers, int64_t b) {
  ParallelInMemory p{};
  p.threads = std::clamp(workers, 1, 16);
  p.buffer = std::max<int64_t>(capacity / (p.threads + 1) / b * b, b);
  p.areas = 1;
  p.workers = workers > 0 ? 1 : 0;
  return p;
}

int64_t envPercent(const char* name, int32_t fallback) {
  int32_t value = fallback;
  if (vhgetenv_int(name, &value) == 0) value = fallback;
  return value < 0 ? 0 : value;
}

}  // namespace

int64_t vh_plan_output_compression_memory(const RunOutputSet* outputs, int64_t bufferSize) {
  if (outputs == nullptr) return 0;
  int64_t total = 0;
  for (const PerTargetRecord* t = outputs->outputs; t != nullptr; t = t->next) {
    if (targetCompressed(t) != 0) total += vh_compressed_object_memory(1, 1, 6, bufferSize);
  }
  return total;
}

int64_t vh_plan_compressed_input_memory(const RunInputFiles* inputs, int64_t memory,
                                        int32_t* count) {
  *count = 0;
  if (inputs == nullptr) return 0;
  const int64_t b = std::max<int64_t>(vh_block_size(), 512);
  const int64_t largestTransfer = 4 * kMiB;
  // One stream's memory for a share of the memory: its read buffer and its decompression.
  auto stream = [&](int64_t share) {
    int64_t buffer = std::min(largestTransfer, up(share / 4, b));
    buffer = std::max(buffer, std::max<int64_t>(256 * 1024, b));
    return buffer + vh_compressed_object_memory(1, 0, 9, 0);
  };
  int32_t k = 0;
  for (const PerSourceRecord* f = inputs->files; f != nullptr; f = f->next)
    k += sourceCompressed(f);
  *count = k;
  if (k == 0) return 0;
  int64_t m = stream(memory);
  if (k == 1) return m;
  int64_t c = std::min<int64_t>(k, std::max(vhppctl_io_workers(), 1));
  c = std::max<int64_t>(std::min<int64_t>(c, memory / (4 * kMiB)), 1);
  m = stream(memory / 4 / c);
  return c * m;
}

int64_t vh_plan_input_compression_memory(const RunInputFiles* inputs, int64_t bufferSize,
                                         int32_t* streams) {
  *streams = 0;
  if (inputs == nullptr) return 0;
  int64_t largest = 0;
  for (const PerSourceRecord* f = inputs->files; f != nullptr; f = f->next) {
    if (sourceCompressed(f) == 0) continue;
    ++*streams;
    largest = std::max(largest, vh_compressed_object_memory(1, 0, 9, bufferSize));
  }
  return largest;
}

int64_t vh_plan_compressed_sortwork_memory(uint32_t kind, double kib, double segment) {
  const double n = kib * 1024 / std::max(segment, 1.0) + 1;
  double streams = 0;
  if (kind == 1) streams = std::floor(n);
  if (kind == 3) streams = std::floor((n + 1) / 2);
  return static_cast<int64_t>(streams) * (compressedsortwork_compression_memory() + kMiB);
}

int vh_summary_in_phase1_active() {
  const SummaryControl* control = vhsum_current_control();
  // Phase 1 summarises its loads unless averages that do not travel with the records defer the
  // summary to the merge: an aggregation path's always do.
  if (control == nullptr || control->integratedSummary == 0) return 0;
  if (control->hasAverage == 0) return 1;
  const SortControl* sort = vhsortctl_current();
  return control->averagesCarried != 0 && (sort == nullptr || sort->levelSink == nullptr) ? 1 : 0;
}

int32_t vhmkodof(const MkodofInputs* in, SortMemoryPlan* plan) {
  const int64_t b = std::max<int64_t>(vh_block_size(), 512);
  const int64_t a = std::max<int64_t>(vh_buffer_alignment(), 1);
  int32_t result = 1;
  const int64_t outputs = in->fileOutputCount > 0 ? in->fileOutputCount : 1;
  const double o = static_cast<double>(outputs * in->perOutputMemory);
  const int64_t outputCompression =
      in->fileOutputs != nullptr
          ? vh_plan_output_compression_memory(in->fileOutputs, vh_output_buffer_size(2 * kMiB))
          : 0;
  const int64_t m = carry(in->mergeCarryLength, a) + std::max(vh_merge_buffer_size(4 * kMiB), b);
  int64_t cap = 0;
  int64_t start = 0;
  const auto ph = static_cast<double>(plan->physicalMemory);
  if (plan->dataSize >= 1) {
    cap = start = plan->dataSize;
  } else if (ph > 0) {
    cap = static_cast<int64_t>(std::max(share(ph), 100.0 * kMiB));
    start = static_cast<int64_t>(ph * 0.15);
  } else {
    cap = 100 * kMiB;
    start = plan->memory;
  }
  cap = std::min(cap, plan->cappedMemory);
  int64_t n = std::min({start, plan->cappedMemory, in->baseline});
  const int64_t capacity = vh_plan_rsa_capacity(n, in->capacity);
  if (capacity / 1024 <= in->dataKiB) {
    result = 2;
  } else if (in->parallelKeys != 0) {
    // The parallel in-memory sort needs its key tables beside the loads.
    const ParallelInMemory p = parallelInMemoryPlan(capacity, in->workers, b);
    const int64_t c = std::min(std::clamp(in->workers, 1, 2), p.threads);
    const double r = static_cast<double>(p.buffer) / static_cast<double>(in->storedLength);
    const double need = static_cast<double>(c) * (r * 8 + r * 4 + 262144);
    const double room =
        static_cast<double>(capacity - p.buffer * (p.areas + (p.workers != 0 ? 1 : 0))) *
        (8.0 / static_cast<double>(in->storedLength) + 1 + in->summaryShare);
    if (need > room) result = 2;
  }
  if (result == 2) {
    // The smallest memory whose strings, merge and output buffers fit the need.
    const double md = static_cast<double>(m);
    const double lm = static_cast<double>(std::max<int64_t>(in->mergeRecordLength, 1));
    const double lo = static_cast<double>(std::max<int64_t>(in->outputRecordLength, 1));
    const double fixed = static_cast<double>(in->fixedAmounts[0] + in->fixedAmounts[1] +
                                             in->fixedAmounts[2] + in->fixedAmounts[3]);
    const double z = in->compressedSortwork != 0 ? 128.0 * 1024 : 0;
    const double w2 = in->cpuSteps != 0 ? 2 : 1;
    n = std::min<int64_t>(plan->memory, 8 * kMiB);
    for (;;) {
      n += kMiB;
      const int64_t sc = std::max<int64_t>(vh_plan_string_capacity(n, in->capacity), 1);
      const auto s = static_cast<double>((in->dataKiB * 1024 + sc - 1) / sc);
      const double h = std::min(std::floor(s / 2), 16.0);
      const double need = s * md + std::min(s, 16.0) * md + md / lm * 8 * s + h * md +
                          h * md * 0.5 / lo * 8 * w2 + md / lo * o + fixed +
                          static_cast<double>(outputCompression) + 2 * s * z;
      if (need <= static_cast<double>(n) || n >= cap) break;
    }
  }
  plan->memory = std::min(n, cap) + (in->extraBuffer == 1 ? 256 * 1024 : 0);
  return result;
}

void vh_plan_serial_input(const InputPlanFacts* f, SortMemoryPlan* plan) {
  RsaLayout& p1 = plan->phase1Layout;
  const int64_t lin = std::max<int64_t>(f->longestInput, 1);
  p1.areaCount = 1;
  p1.largestCount = 1;
  p1.keyEntries = 0;
  p1.minimumKeyEntries = 0;
  const int64_t read = f->dataKiB < 512 ? f->dataKiB * 1024 : 512 * 1024;
  p1.minimumRecordBytes = std::max(read / lin * lin, lin);
  p1.recordBytes = f->phase1Capacity / lin * lin;
  p1.firstAreaLimit = p1.recordBytes;
  RsaLayout& mem = plan->inMemoryLayout;
  const int64_t h = plan->outputPlan.recordBufferSize;
  const int64_t cr = plan->outputPlan.outputRecordBufferSize;
  const int64_t per = std::max<int64_t>(f->mode2 != 0 ? f->storedLength : f->planningLength, 1);
  mem.recordBytes = h;
  mem.minimumRecordBytes = cr;
  mem.keyEntries = static_cast<int32_t>(std::min<int64_t>(h / per, INT32_MAX));
  mem.minimumKeyEntries = static_cast<int32_t>(std::min<int64_t>(cr / per, INT32_MAX));
  mem.areaCount = f->mode2 != 0 ? 1 : plan->outputPlan.inputKind;
  mem.largestCount = mem.areaCount;
  mem.firstAreaLimit = h;
}

void vh_plan_parallel_input(const InputPlanFacts* f, SortMemoryPlan* plan, int32_t* parallelSwitch,
                            int32_t* reservations) {
  const int64_t b = f->blockSize;
  const int64_t a = f->alignment;
  const int64_t lin = std::max<int64_t>(f->longestInput, 1);
  const int64_t ls = std::max<int64_t>(f->storedLength, 1);
  int64_t cap = f->rsaCapacity;
  int32_t passes = f->passes;
  int64_t setSize = 0;
  int32_t areas = 1;
  int32_t planned = 1;
  int32_t split = 0;
  bool halved = false;  // the one load of records the caller releases without workers
  bool threeWay = false;
  if (f->sortworkMode == 1) {
    const ParallelInMemory p = parallelInMemoryPlan(cap, f->workers, b);
    setSize = f->parallelKeys != 0 ? p.buffer : cap;
    areas = planned = f->parallelKeys != 0 ? std::max(p.threads, 1) : 1;
    split = 0;
  } else {
    if (passes < 2 && !(f->callerRecords == 1 && f->workers == 0)) {
      setSize = cap;
    } else if (f->callerRecords == 1 && f->workers == 0) {
      plan->bufferPlan.bufferSetCount = 1;
      passes = 1;
      cap /= 2;
      setSize = cap;
      halved = true;
    } else {
      areas = passes + (f->mode2 != 0 && f->workers > 0 ? 1 : 0);
      if (areas < 3) {
        setSize = cap / 2;
        areas = planned = 2;
      } else {
        setSize = cap / 3;
        plan->bufferPlan.bufferSetCount = 3;
        threeWay = true;
        planned = areas;
        areas = f->mode2 != 0 ? areas - 2 : areas - 1;
        if (f->mode2 != 0) split = 1;
        areas = std::max(areas, 1);
      }
    }
    setSize = fit(setSize, lin, a, b);
  }
  int64_t readBuffer = fit(std::min<int64_t>(f->dataKiB * 1024, 524288), lin, a, b);
  int64_t tail = 0;
  if (f->mode2 == 0) {
    const int64_t unit = f->unitFlag != 0 ? std::max<int64_t>(f->unit, 1) : b;
    if (f->unitFlag != 0) {
      setSize = std::max(setSize / unit * unit, unit);
      readBuffer = std::max(readBuffer / unit * unit, unit);
    }
    const int64_t room = setSize - carry(lin, a);
    const int64_t r = room > 0 ? (f->dataKiB * 1024) % room : 0;
    if (r != 0) tail = (setSize - r) / unit * unit;
    if (f->variable != 0 || f->callerRecords == 1) tail = 0;
  }
  if (f->mode2 != 0 && split != 0) {
    int64_t streams = 3;
    if (f->ultra != 0) {
      int32_t wanted = f->fileInputs;
      if (vhgetenv_int("VARNHOLT_PARALLEL_INPUT", &wanted) == 0 || wanted <= 0)
        wanted = f->fileInputs;
      const int64_t byInputs = 2 * std::min<int64_t>(wanted, f->fileInputs);
      streams = std::min(std::max<int64_t>(setSize / kMiB, 3), byInputs);
      if (f->ioWorkers > 0) streams = std::min<int64_t>(streams, f->ioWorkers);
      streams = std::max<int64_t>(streams, 3);
    }
    plan->outputPlan.inputKind = static_cast<int32_t>(streams);
    int64_t h = setSize / streams;
    if (f->unitFlag != 0) {
      h = std::max(h / f->unit * f->unit, f->unit);
    } else {
      h = fit(h, f->longestStored, a, b);
    }
    plan->outputPlan.recordBufferSize = std::max(h, plan->outputPlan.outputRecordBufferSize);
  }
  if (halved) plan->bufferPlan.inputBufferSize = setSize / b * b;
  if (threeWay) {
    plan->bufferPlan.inputBufferSize =
        std::max(up(setSize / 3, b), plan->bufferPlan.storedInputBufferSize);
  }
  RsaLayout& p1 = plan->phase1Layout;
  p1.recordBytes = setSize;
  p1.firstAreaLimit = setSize - tail;
  p1.areaCount = areas;
  p1.largestCount = planned;
  p1.keyEntries = static_cast<int32_t>(std::min<int64_t>((setSize + ls - 1) / ls, INT32_MAX));
  p1.minimumRecordBytes = readBuffer;
  p1.minimumKeyEntries =
      static_cast<int32_t>(std::min<int64_t>((readBuffer + ls - 1) / ls, INT32_MAX));
  const double footprint = static_cast<double>(setSize) * f->summaryShare +
                           static_cast<double>(setSize) + 8.0 * p1.keyEntries;
  if (f->sortworkMode == 2 && footprint > 0) {
    // More loads let the workers sort while phase 1 reads, as far as memory allows.
    const int64_t bound =
        plan->dataSize >= 1
            ? plan->cappedMemory
            : std::min(static_cast<int64_t>(share(static_cast<double>(f->physicalMemory))),
                       plan->cappedMemory);
    if (p1.largestCount < f->workers + 1 && bound > plan->memory) {
      auto more = static_cast<int32_t>(static_cast<double>(bound - plan->memory) / footprint);
      more = std::min(more, f->workers + 1 - p1.largestCount);
      if (more > 0) {
        p1.largestCount += more;
        plan->memory += static_cast<int64_t>(footprint * more);
      }
    }
  }
  *parallelSwitch = 0;
  *reservations = 0;
  if (f->parallelKeys != 0) {
    *parallelSwitch = 1;
    const int32_t threads = std::min(std::max(f->workers, 1), p1.largestCount);
    int32_t usable = threads;
    double available = 0;
    if (f->sortworkMode == 2) {
      usable = std::max(threads - p1.areaCount, 0);
      available = static_cast<double>(plan->cappedMemory - plan->memory);
    } else {
      available = std::max((static_cast<double>(f->rsaCapacity) -
                            static_cast<double>(p1.largestCount + split) * setSize) *
                               (8.0 / ls + 1 + f->summaryShare),
                           0.0);
    }
    const double j = static_cast<double>(p1.keyEntries) * 12 + 262144;
    double kr = j * std::floor((available + footprint * (p1.largestCount - p1.areaCount)) / j);
    kr = std::min(kr, j * usable);
    int32_t given = 0;
    if (footprint > 0) {
      given = static_cast<int32_t>(
          std::max(std::ceil((footprint + kr - available - 1) / footprint), 0.0));
    }
    given = std::min(given, p1.largestCount - p1.areaCount);
    p1.largestCount -= given;
    if (f->sortworkMode == 2) {
      plan->memory += static_cast<int64_t>(kr - footprint * given);
      *reservations = p1.areaCount + static_cast<int32_t>(kr / j);
    } else {
      *reservations = static_cast<int32_t>(kr / j);
    }
  }
  plan->inMemoryLayout = RsaLayout{};
}

int vh_create_worker_monitor() {
  vhmonitor_ensure();
  if (vhctx()->runtime.memoryMonitor == nullptr) return 84;
  InvocationContext* context = vhctx();
  if (context->workerTableLock == nullptr) context->workerTableLock = vhmonitor_new(0);
  return context->workerTableLock != nullptr ? 42 : 84;
}

void vh_plan_worker_memory(int64_t dataKiB) {
  if (vhppctl_is_parallel() != 0) {
    if (dataKiB >= vh_min_parallel_data_size() && vhppctl_worker_kind() == 7) {
      vhsetppa(5);
      if (vh_create_worker_monitor() == 42) return;
    }
    vhsetppa(12);
    return;
  }
  if (vhppctl_degrade_reason() == 14) vhppctl_warn(kMsgFewSemaphores);
}

void vh_plan_sort_memory(SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                         RunInputFiles* fileInputs, RunOutputSet* fileOutputs,
                         int32_t callerRecords, int32_t, ProcessPlan* processPlan,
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
  const RecordProcessingSettings* settings = vhrpini_get_settings();
  const MemoryReservation* reservation = vhrpini_get_memory();
  if (settings == nullptr || reservation == nullptr)
    vh_raise_not_built("not built: a sort plan without a record-processing set-up");
  const RecordFacts r = recordFacts(settings);
  const int64_t b = std::max<int64_t>(vh_block_size(), 512);
  const int64_t a = std::max<int64_t>(vh_buffer_alignment(), 1);
  const int64_t limit = plan->memory;  // the task's own limit, 0 when it gives none

  // 1-2: the memory facts, the task's limit and the data-size cap.
  vh_compute_memory_facts(1, plan->applicationFlag, plan);
  if (limit > 0 && limit < plan->memory) plan->memory = limit;
  if (plan->dataSize >= 1 && plan->dataSize < plan->memory) {
    plan->memory = up(plan->dataSize, 512);
    plan->capReason = 0;
    plan->unknownMemoryFlag = 0;
  }
  plan->cappedMemory = plan->memory;
  if (plan->dataSize < 1) {
    if (plan->memory >= kMiB) {
      plan->memory = std::min<int64_t>(plan->memory, 8 * kMiB);
      plan->unknownMemoryFlag = 0;
    } else {
      plan->memory = std::min<int64_t>(plan->addressSpaceRoom, kMiB);
    }
  }

  // 3: the data estimate in KiB, of the records and of their keys.
  const int32_t countKnown = r.nrec != 0 ? 1 : 0;
  int64_t dataKiB = 0;
  int64_t keyKiB = 0;
  int64_t baseline = 0;
  const double ph = static_cast<double>(plan->physicalMemory);
  if (countKnown != 0) {
    dataKiB = std::max<int64_t>(
        static_cast<int64_t>((static_cast<double>(r.ls) * r.nrec + 1023) / 1024), 1);
    keyKiB = static_cast<int64_t>(r.nrec / 1024 * static_cast<double>(r.lk));
    baseline = plan->cappedMemory;
  } else {
    baseline = plan->dataSize;
    if (static_cast<double>(baseline) <= ph * 0.15) baseline = static_cast<int64_t>(ph * 0.15);
    if (baseline == 0) baseline = 60 * kMiB;
    dataKiB = keyKiB = std::max<int64_t>(baseline / 1024, 1);
  }
  if (plan->memory == 8 * kMiB && dataKiB >= 1024000) {
    plan->memory = std::min<int64_t>(plan->cappedMemory, 16 * kMiB);
  }

  // 4: file inputs read in parallel and their decompression.
  const int32_t fileInputCount = fileInputs != nullptr ? fileInputs->fileCount : 0;
  const int32_t parallelInputs = fileInputCount > 0 && vhppctl_is_parallel() != 0 ? 1 : 0;
  int32_t compressedInputs = 0;
  const int64_t compressedInputMemory =
      vh_plan_compressed_input_memory(fileInputs, plan->memory, &compressedInputs);
  if (compressedInputs > 0) keyKiB = std::max<int64_t>(dataKiB, 1);

  // 5: the sortwork segment and the compressed sortwork.
  const double segment =
      std::min(std::floor(std::max(static_cast<double>(keyKiB) * 1024 / 16, 2047.0 * kMiB) / b) * b,
               9223372036854775807.0);
  const uint32_t sortworkKind = sortwork != nullptr && sortwork->directories != nullptr
                                    ? sortwork->directories->compression
                                    : 0;
  int64_t compressedSortworkMemory =
      vh_plan_compressed_sortwork_memory(sortworkKind, static_cast<double>(keyKiB), segment);

  // 6: the summary share of the loads.
  const double summaryShare =
      vh_summary_in_phase1_active() != 0
          ? static_cast<double>(envPercent("VARNHOLT_ISUM_BUFFER_PERCENT", 15)) / 100
          : 0;
  plan->phase1Layout.extraShare = summaryShare;
  plan->inMemoryLayout.extraShare = summaryShare;

  // 7: the input kind.
  int32_t inputKind = 0;
  int32_t bufferSets = 0;
  vh_plan_input_kind(mode2, parallelInputs, &inputKind, &bufferSets);
  plan->outputPlan.inputKind = inputKind;
  plan->bufferPlan.bufferSetCount = bufferSets;

  // 8: buffer sizes.
  const int64_t cr = std::max(up(r.lmax, a) + b, std::max<int64_t>(b, 32 * 1024));
  const int64_t h = std::max(
      up(r.lmax, a) + b, std::max<int64_t>(b, plan->memory > 2 * kMiB ? 256 * 1024 : 32 * 1024));
  plan->outputPlan.outputRecordBufferSize = cr;
  const int64_t storedInput = std::max(up(r.lin, b), std::max<int64_t>(b, 32 * 1024));
  plan->bufferPlan.storedInputBufferSize = storedInput;
  int64_t g = storedInput;
  if (plan->memory > 2 * kMiB) {
    g = dataKiB >= 1024000 && plan->cappedMemory >= 100 * kMiB
            ? vh_merge_buffer_size(4 * kMiB)
            : std::max(up(r.lin, b), std::max<int64_t>(b, 256 * 1024));
  }

  // 9: the read mode.
  const int32_t workers = vhppctl_cpu_workers();
  int32_t ultraSetting = 1;
  if (vhgetenv_int("VARNHOLT_ULTRA", &ultraSetting) == 0) ultraSetting = 1;
  bool ultra = ultraSetting != 0 && vhppctl_worker_kind() == 7 &&
               plan->cappedMemory >= 100 * kMiB && dataKiB >= 102400 && workers > 1 &&
               fileInputCount > 0 && vh_get_mpp_type() == 0 && r.noUltra == 0;
  if (ultraSetting == 1234 && fileInputCount > 0 && r.noUltra == 0) ultra = true;
  vhsetppa(ultra ? 19 : 20);
  plan->outputPlan.ultraFlag = ultra ? 1 : 0;

  // 10: in memory or through sortwork, and the final memory.
  PlanCapacityFacts facts{};
  facts.recordBuffer = h;
  facts.inputBuffer = g;
  facts.bufferSets = bufferSets;
  facts.inputKind = inputKind;
  facts.planningLength = r.lp;
  facts.storedLength = r.ls;
  facts.longestInput = r.lin;
  facts.perBufferExtra = r.extra;
  facts.entrySize = r.entry;
  facts.summaryShare = summaryShare;
  facts.workers = workers;
  facts.parallelKeys = parallelKeys != 0 && plan->cappedMemory >= 8 * kMiB ? 1 : 0;
  facts.blockSize = b;
  facts.alignment = a;
  MkodofInputs in{};
  in.workers = workers;
  in.countKnown = countKnown;
  in.notMode2 = mode2 == 0 ? 1 : 0;
  in.storedLength = r.ls;
  in.longestInput = r.lin;
  in.recordBuffer = h;
  in.dataKiB = dataKiB;
  in.summaryShare = summaryShare;
  in.inputBuffer = g;
  in.parallelKeys = facts.parallelKeys;
  in.fileOutputCount = fileOutputs != nullptr ? fileOutputs->outputCount : 0;
  in.baseline = baseline;
  in.compressedInputMemory = compressedInputMemory;
  in.compressedSortworkMemory = compressedSortworkMemory;
  in.fileOutputs = fileOutputs;
  in.mergeCarryLength = std::max(reservation->sortLength, 1) + kSequenceBytes;
  in.mergeRecordLength = std::max(reservation->workLength, 1) + kSequenceBytes;
  in.outputRecordLength = std::max(reservation->expectedOutputLength, 1);
  in.fixedAmounts[0] = reservation->summaryBufferBytes;
  in.fixedAmounts[1] = reservation->spannedExtra;
  in.fixedAmounts[2] = reservation->largestCallerOutput;
  in.fixedAmounts[3] = reservation->largestUnspannedBlock;
  in.perOutputMemory = 8;  // each output keeps a record's address
  in.extraBuffer = reservation->anyUnspannedOutput == 1 ? 1 : 0;
  in.cpuSteps = vhppctl_steps_to_workers();
  in.compressedSortwork = compressedSortworkMemory > 0 ? 1 : 0;
  in.capacity = &facts;
  const int32_t fits = vhmkodof(&in, plan);
  if (fits == 1) compressedSortworkMemory = 0;

  // 11: capacities with the final memory.
  int64_t capacity = vh_plan_rsa_capacity(plan->memory, &facts);
  const int64_t stringCapacity = vh_plan_string_capacity(plan->memory, &facts);
  if (fits == 2) capacity = std::min(capacity, 3 * stringCapacity);
  const int64_t phase1Capacity =
      vh_plan_phase1_capacity(plan->memory, h, vh_merge_buffer_size(4 * kMiB), &facts);

  // 12: the pass plan.
  PlanSettings passSettings{r.ls, 1, r.lmax, r.keyCopy, b, a};
  SortModeDecision decision{};
  vh_plan_sort_mode(callerRecords, &capacity, stringCapacity, plan->memory, 0, dataKiB,
                    fileOutputs != nullptr ? 1 : 0, &passSettings, fits, &decision);
  const int32_t passes = decision.mergeClass == 2 ? 2 : 1;
  *processPlan = ProcessPlan{
      decision.planKind, decision.sortworkMode,         0,
      ultra ? 10 : 1,    vh_ksa_enabled() != 0 ? 1 : 0, static_cast<int32_t>(r.keyCopy)};
  plan->outputPlan.recordBufferSize = h;
  plan->bufferPlan.inputBufferSize = g;
  plan->phase1Layout.layoutKind = 1;

  // 13: the input plan.
  InputPlanFacts input{};
  input.mode2 = mode2;
  input.dataKiB = dataKiB;
  input.longestInput = r.lin;
  input.storedLength = r.ls;
  input.planningLength = r.lp;
  input.longestStored = r.lmax;
  input.phase1Capacity = phase1Capacity;
  input.rsaCapacity = capacity;
  input.passes = passes;
  input.sortworkMode = processPlan->sortworkMode;
  input.callerRecords = callerRecords;
  input.workers = workers;
  input.ioWorkers = vhppctl_io_workers();
  input.variable = r.variable;
  input.unitFlag = 0;
  input.unit = 1;
  input.ultra = ultra ? 1 : 0;
  input.fileInputs = fileInputCount;
  input.parallelKeys = facts.parallelKeys;
  input.summaryShare = summaryShare;
  input.blockSize = b;
  input.alignment = a;
  input.physicalMemory = plan->physicalMemory;
  if (processPlan->planKind == 1) {
    int32_t reservations = 0;
    vh_plan_parallel_input(&input, plan, &processPlan->parallelInMemory, &reservations);
  } else {
    vh_plan_serial_input(&input, plan);
  }

  // 14: the reserved key space of the record buffers.
  const int64_t m = plan->outputPlan.recordBufferSize;
  const int64_t keys = std::min(m / r.lp * r.entry, m * 33 / 100);
  plan->outputPlan.reservedKeyTable[0] = keys + r.extra;
  plan->outputPlan.reservedKeyTable[1] = keys + r.extra;
  plan->planValue = 0;

  // 15: the workers' memory.
  vh_plan_worker_memory(dataKiB);
  plan->reservedAmount = 0;
  plan->memory += compressedInputMemory + compressedSortworkMemory;

  // 16: the sortwork the strings need.
  // Without a record count the data size is a guess (a share of the machine's memory): set-up
  // would weigh a tag sort against sortwork space not yet measured, so sortwork is claimed as
  // the strings are written instead.
  double need =
      vhsw_estimate_blocks(processPlan, static_cast<double>(std::max<int64_t>(keyKiB, 1)));
  if (countKnown == 0 && plan->dataSize < 1) need = 0;
  if (sortwork != nullptr) {
    sortwork->sortworkNeed = std::ceil(need);
    if (sortwork->directories != nullptr) sortwork->directories->segmentSize = segment;
  }

  // 17: summaries in phase 1 only where phase 1 keeps strings or runs the parallel control.
  SummaryControl* summary = vhsum_current_control();
  // None where an aggregation path's level output folds the run's records itself (it chooses
  // first and last values by the records' own input sequences).
  const SortControl* control = vhsortctl_current();
  if (summary != nullptr && control != nullptr && control->levelSink != nullptr &&
      control->levelSink->foldsFinest != 0) {
    summary->integratedSummary = 0;
  }
  if (summary != nullptr && summary->integratedSummary != 0 && processPlan->sortworkMode != 2 &&
      processPlan->readMode != 10) {
    summary->integratedSummary = 0;
    summary->phase1Deferred = 1;
    plan->phase1Layout.extraShare = 0;
    plan->inMemoryLayout.extraShare = 0;
  }

  // 18: the plan's dump.
  vh_dump_memory_plan(plan, processPlan);
}

namespace {

// The link that points at area: the chain's head or its predecessor's next.
RecordStorageArea** linkTo(RsaChain* chain, const RecordStorageArea* area) {
  RecordStorageArea** link = &chain->firstArea;
  while (*link != nullptr && *link != area) link = &(*link)->next;
  if (*link == nullptr) vhinterr("VHSRTPLN", 2);
  return link;
}

}  // namespace

void vh_move_load_to_cursor(RsaChain* chain, RecordStorageArea* load, int k) {
  RecordStorageArea* target = *vh_rsa_chain_cursor(chain, k);
  if (target == load || target == nullptr) return;
  RecordStorageArea** from = linkTo(chain, load);
  *from = load->next;
  RecordStorageArea** to = linkTo(chain, target);
  load->next = target;
  *to = load;
  for (int j = k; j <= 5; ++j) {
    RecordStorageArea** cursor = vh_rsa_chain_cursor(chain, j);
    if (*cursor == target) *cursor = load;
  }
}

namespace {

// Chooses the newest sorted load for writing.
void chooseNewestSorted(RsaChain* chain) {
  RecordStorageArea* keep = chain->keepCursor;
  RecordStorageArea* sorted = chain->sortedCursor;
  if (keep == nullptr || keep == sorted) return;  // no sorted load waits
  if (keep->next == sorted) {
    chain->keepCursor = sorted;
    return;
  }
  RecordStorageArea* newest = keep;
  while (newest->next != sorted) newest = newest->next;
  vh_move_load_to_cursor(chain, newest, 4);
  chain->keepCursor = newest->next;
}

}  // namespace

void vh_decide_write(int64_t remainingInput, int32_t sortworkMode, const SortMemoryPlan* plan,
                     RsaChain* chain, Phase1ReadControl* readControl) {
  if (remainingInput == 0) return;
  if (sortworkMode == 2) {
    chooseNewestSorted(chain);
    return;
  }
  // Free loads (not given to the input ring) and loads being written against the reserve.
  const RecordStorageArea* firstFree =
      readControl != nullptr && readControl->mode == 2
          ? (chain->fillCursor != nullptr ? chain->fillCursor->next : nullptr)
          : chain->ringCursor;
  int32_t covered = 0;
  for (const RecordStorageArea* a = firstFree; a != nullptr; a = a->next) ++covered;
  for (const RecordStorageArea* a = chain->writeCursor; a != nullptr && a != chain->keepCursor;
       a = a->next) {
    ++covered;
  }
  const int32_t reserve = chain->reserveCount + (chain->fillCursor == firstFree ? 1 : 0);
  if (covered >= reserve) return;
  if (chain->areaCount < plan->phase1Layout.largestCount && readControl != nullptr) {
    vh_add_phase1_area(&plan->phase1Layout, readControl, chain);
    return;
  }
  chooseNewestSorted(chain);
}

void vh_grow_written_load(int32_t buildMode, int64_t remainingInput, const SortMemoryPlan* plan,
                          RsaChain* chain) {
  RecordStorageArea* load = chain->writeCursor;
  if (buildMode != 2 || remainingInput == 0 || load == nullptr) return;
  const RsaLayout& layout = plan->phase1Layout;
  const int64_t size = load->recordBytes + 8 * static_cast<int64_t>(load->tableCapacity);
  const int64_t minimum =
      layout.minimumRecordBytes + 8 * static_cast<int64_t>(layout.minimumKeyEntries);
  const int64_t preferred = layout.recordBytes + 8 * static_cast<int64_t>(layout.keyEntries);
  if (size <= minimum || size >= preferred) return;
  const int64_t b = std::max<int64_t>(vh_block_size(), 512);
  const int64_t g = load->recordBytes;
  const int32_t e = load->tableCapacity;
  int64_t h = up(g + std::min(std::max<int64_t>(layout.recordBytes - g, 0), g / 10), b);
  // The table grows with the record area.
  const auto entries = static_cast<int32_t>(std::min(
      static_cast<double>(h) / static_cast<double>(std::max<int64_t>(g, 1)) * e, 2147483647.0));
  vh_rsa_free(load);
  vh_rsa_allocate_or_fail(h, g, entries, e, vhppctl_memory_kind(), &load->areaStart,
                          layout.extraShare, &h, &load->tableStart, &load->tableCapacity,
                          &load->extraStart, &load->extraBytes);
  load->recordBytes = h;
  vh_rsa_empty(load);
}

void vh_sort_in_one_call(StateRecord* state, RunStatistics** statistics) {
  auto* control = static_cast<SortControl*>(vhgtmef(sizeof(SortControl)));
  std::memset(control, 0, sizeof(SortControl));
  vhsortctl_set_current(control);
  vhsort_run(state);
  // A task whose records the caller releases or fetches cannot finish in one call.
  if (control->callerStage != 0)
    vh_raise_not_built(
        "not built: tasks whose records the calling program releases or fetches in one call");
  *statistics = vhsort_statistics();
}

double vhsw_estimate_blocks(const ProcessPlan* plan, double kib) {
  if (plan->sortworkMode == 1) return 0;
  return kib * 1024 / static_cast<double>(std::max<int64_t>(vh_block_size(), 512));
}

int vh_plan_folds_loads(const SortRunState* run) {
  if (run->modes != nullptr && run->modes->summaryWithoutFields != 0) return 0;
  const SummaryControl* summary = vhsum_current_control();
  if (summary == nullptr || (summary->integratedSummary == 0 && summary->phase1Deferred == 0))
    return 0;
  // Averages fold there only where the records carry their counts and sums.
  return summary->hasAverage == 0 || summary->averageSlot != 0 ? 1 : 0;
}

namespace {

// What the loads of a run are planned from: its stored and input record sizes, the bytes its
// loads may take beside the buffers, and its inputs' size.
struct LoadFacts {
  int64_t prefix;
  int64_t span;         // stored bytes of the longest record
  int64_t inputRecord;  // bytes of the longest record in an input
  int64_t perRecord;    // a stored record with its table entry and distribution table share
  int64_t loads;        // bytes the loads may take
  int64_t dataSize;
  bool sized;           // the inputs' size is known
};

// The facts of a run whose memory is planned; sets the plan's buffer sizes (the same on every
// call for the same memory).
LoadFacts planLoadFacts(const SortRunState* run) {
  SortMemoryPlan* plan = run->plan;
  const int64_t b = vh_block_size();
  const int64_t a = vh_buffer_alignment();
  LoadFacts f{};
  f.prefix = vh_record_prefix(run);
  const int64_t longest = run->recordLength;
  f.span = f.prefix + longest;
  f.inputRecord = longest + 2;
  if (run->source != nullptr && run->source->kind == kSourceLengthArray && run->variable == 0) {
    f.inputRecord = longest;  // records cut by their input's procedure take at least their length
  } else if (run->source != nullptr && run->source->kind != kSourceLengthArray) {
    const auto* block = static_cast<const RecordSourceBlock*>(run->source->block);
    f.inputRecord = block->prefix + longest + (run->source->kind == kSourcePrefixed && block->format == 1 ? 2 : 0);
  }
  const int64_t memory = plan->memory;
  // Buffers: a sixteenth of the memory each, between 32 KiB and 4 MiB, and always room for a
  // carried record and a block.
  int64_t g = std::clamp<int64_t>(memory / 16, 8192, 4 * kMiB);
  g = std::max(up(g, b), up(f.inputRecord, a) + up(f.inputRecord, b) + b);
  int64_t h = std::max(up(std::clamp<int64_t>(memory / 16, 8192, 4 * kMiB), b), up(f.span, b) + b);
  plan->bufferPlan.inputBufferSize = g;
  plan->bufferPlan.storedInputBufferSize = g;
  plan->bufferPlan.bufferSetCount = 1;
  plan->outputPlan.recordBufferSize = h;
  plan->outputPlan.outputRecordBufferSize = h;
  // A read buffer (with the carry area before it) and the sortwork write buffer; phase 1 over
  // files reads into a second buffer while the first is cut.
  const int64_t readBuffers = (run->inputs != nullptr ? 2 : 1) * (g + up(f.inputRecord, a));
  int64_t loads = memory - readBuffers - h;
  // The load's sort takes distribution tables for its entries beside it.
  f.perRecord = f.span + 8 + kDsortTableBytesPerEntry;
  // The loads keep at least half the memory, whatever the buffers took.
  loads = std::max(loads, std::max<int64_t>(memory / 2, 4 * f.perRecord));
  f.loads = std::max<int64_t>(loads - vh_dsort_bucket_reserve(memory), 4 * f.perRecord);
  f.dataSize = inputDataSize(run, &f.sized);
  return f;
}

// Lays out the phase-1 loads in `loads` bytes for the records still to come (`taken` of the
// inputs' records are stored already); returns the sortwork mode: 1 when fixed records fit in one
// load. *holdsAll is set when one load holds them, fixed or variable.
int32_t layLoads(const SortRunState* run, const LoadFacts& f, int64_t loads, int64_t taken,
                 RsaLayout* out, bool* holdsAll) {
  const int64_t prefix = f.prefix;
  const int64_t span = f.span;
  RsaLayout layout{};
  layout.areaCount = 1;
  layout.largestCount = 1;
  layout.layoutKind = 5;  // the loads sort with the run's own comparison context
  int32_t sortworkMode = 2;
  if (f.sized && run->variable == 0 && f.inputRecord > 0) {
    int64_t records = std::max<int64_t>(f.dataSize / f.inputRecord + 1 - taken, 1);
    if (records * f.perRecord <= loads) {
      sortworkMode = 1;
      *holdsAll = true;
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
    // Loads that may be written after all are summarised by phase 1 as the memory plan has it
    // where phase 1 keeps strings.
    SummaryControl* summary = vhsum_current_control();
    if (summary != nullptr && summary->phase1Deferred != 0) {
      summary->integratedSummary = 1;
      summary->phase1Deferred = 0;
    }
    // A phase 1 that summarises its loads keeps the summary share of each load's record bytes
    // (its extra area) for the summary records its folds widen: variable records with summary
    // fields that have no fixed place.
    const double summaryShare =
        vh_summary_in_phase1_active() != 0 && run->variable != 0 &&
                summary->someFieldNotAtFixedPosition != 0
            ? static_cast<double>(envPercent("VARNHOLT_ISUM_BUFFER_PERCENT", 15)) / 100
            : 0;
    const auto held = static_cast<int64_t>(static_cast<double>(loads) / (1 + summaryShare));
    layout.extraShare = summaryShare;
    const int64_t perEntry = 8 + kDsortTableBytesPerEntry;
    int64_t entries = held / (entryShare + perEntry);
    if (entries > 2000000000) entries = 2000000000;
    layout.keyEntries = static_cast<int32_t>(std::max<int64_t>(entries, 2));
    layout.recordBytes =
        std::max<int64_t>((held - layout.keyEntries * perEntry) / 8 * 8, up(span, 8));
    if (run->variable != 0 && f.sized && run->expectedLength > 0) {
      // A known input of records of about the expected length needs no more than its records
      // (a quarter more of them for shorter ones); more records than that close the load early.
      int64_t records = f.dataSize / run->expectedLength + 1;
      records += records / 4 + 16;
      const int64_t bytes = up(f.dataSize + records * prefix, 8);
      if (records < layout.keyEntries && bytes < layout.recordBytes) {
        layout.keyEntries = static_cast<int32_t>(records);
        layout.recordBytes = std::max<int64_t>(bytes, up(span, 8));
        *holdsAll = true;
      }
    }
  }
  layout.minimumRecordBytes = std::max<int64_t>(layout.recordBytes / 2 / 8 * 8, up(span, 8));
  layout.minimumKeyEntries = std::max<int32_t>(layout.keyEntries / 2, 1);
  layout.firstAreaLimit = layout.recordBytes;
  *out = layout;
  return sortworkMode;
}

}  // namespace

void vh_plan_sort_run(SortRunState* run) {
  SortMemoryPlan* plan = run->plan;
  const int64_t b = vh_block_size();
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
  const LoadFacts facts = planLoadFacts(run);
  const int64_t span = facts.span;
  int64_t loads = facts.loads;
  const int64_t dataSize = facts.dataSize;
  plan->dataSize = dataSize;
  // A run whose loads phase 1 folds keeps only each load's groups: taken in loads of at most
  // kFoldedLoadBytes, each folded and written as a short string, it touches that much fresh
  // memory instead of its whole input's, whose first touch costs more than its sort. Keys that
  // hardly repeat would spill such loads whole to sortwork: phase 1 takes the rest of the input
  // in the loads of vh_plan_unfolded_loads once a load folds poorly (vh_load_folds_poorly).
  if (vh_plan_folds_loads(run) != 0)
    loads = std::min(loads, std::max<int64_t>(kFoldedLoadBytes, 4 * facts.perRecord));
  RsaLayout& layout = plan->phase1Layout;
  bool holdsAll = false;
  const int32_t sortworkMode = layLoads(run, facts, loads, 0, &layout, &holdsAll);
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

int vh_plan_unfolded_loads(SortRunState* run, int64_t heldBytes, int64_t recordsTaken,
                           RsaLayout* layout) {
  const LoadFacts facts = planLoadFacts(run);
  const int64_t loads = std::max<int64_t>(facts.loads - heldBytes, 4 * facts.perRecord);
  bool holdsAll = false;
  layLoads(run, facts, loads, recordsTaken, layout, &holdsAll);
  run->plan->phase1Layout = *layout;
  run->plan->loadMemory =
      heldBytes + layout->recordBytes + 8 * static_cast<int64_t>(layout->keyEntries);
  return holdsAll ? 1 : 0;
}

int vh_load_folds_poorly(int64_t recordsIn, int64_t recordsOut) {
  return recordsIn > 0 && static_cast<double>(recordsOut) > kPoorFoldShare * recordsIn ? 1 : 0;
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
