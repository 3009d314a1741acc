// Record input: a page-cache-hot 1 GB file of 100-byte fixed records and one of 100-byte LF
// lines, cut into records and built into internal records.
//
// BM_ReadAndCut* read the file through engine files (4 MiB aligned reads, refills that carry the
// unfinished record) and drive every buffer through the block I/O driver on one thread, each
// record copied behind a 2-byte length with one key address entry.
// BM_ParallelRead* take the parallel phase 1's path with 1 to 8 CPU workers: reads on the I/O
// worker, the cut on this thread, the records stored into load partitions on the CPU workers
// (wall-time rate).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhqueue.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhbfral.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhcntlst.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"
#include "engine/records/vhfrchk.h"
#include "engine/records/vhiobfov.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr int64_t kFileBytes = 1LL << 30;
constexpr int64_t kBufferBytes = 4LL << 20;
constexpr int32_t kBatch = 4096;

// An invocation of the measurement's own, made with the worker settings of the moment.
struct Invocation {
  Invocation() {
    vhinvocation_attach(&handle);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);
  }
  ~Invocation() {
    vh_workers_end();
    vhmem_release_all();
    vhinvocation_free(&handle);
  }
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;
  int handle = 0;
};

// Makes the file once: 100-byte records of printable bytes, LF-ended for the stream form.
std::string dataFile(bool lines) {
  std::string path = std::string("/tmp/talvane_input_bench_") + (lines ? "lines" : "fixed");
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && status.st_size == kFileBytes) return path;
  FILE* out = std::fopen(path.c_str(), "wb");
  std::vector<char> chunk(1 << 20);
  uint64_t seed = 88172645463325252ULL;
  for (int64_t written = 0; written < kFileBytes; written += static_cast<int64_t>(chunk.size())) {
    for (size_t i = 0; i < chunk.size(); ++i) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      chunk[i] = static_cast<char>(' ' + seed % 90);
      if (lines && i % 100 == 99) chunk[i] = '\n';
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
  }
  std::fclose(out);
  return path;
}

// The level procedure of the measurement: each record behind a 2-byte big-endian length.
int copyLevel(RecLevelProcInfo* input, RecLevelProcInfo*, RecordInstance*, ValueEvaluationState*,
              char** pointers, int32_t* lengths, RecordPositionEntry*, int32_t*, int64_t bytesFree,
              KeyAddress* table, int32_t* count, int32_t* room, char** cursor, int32_t*) {
  const bool fixed = input->code == kLevelInputFixed;
  const int32_t fixedLength =
      fixed ? static_cast<FixedInputFormat*>(input->format)->recordLength : 0;
  int32_t taken = 0;
  char* out = *cursor;
  const int32_t limit = *count < *room ? *count : *room;
  for (; taken < limit; ++taken) {
    const int32_t length = fixed ? fixedLength : lengths[taken];
    if (length + 2 > bytesFree) break;
    out[0] = static_cast<char>(length >> 8);
    out[1] = static_cast<char>(length);
    std::memcpy(out + 2, pointers[taken], static_cast<size_t>(length));
    table[taken] = reinterpret_cast<KeyAddress>(out + 2);
    out += length + 2;
    bytesFree -= length + 2;
  }
  *cursor = out;
  *count = taken;
  *room = taken;
  return 42;
}

// One input of either form with its procedure and counters.
struct Input {
  FixedInputFormat fixed{};
  TerminatorList list{};
  OverlongRecordCarry carry{};
  StreamInputFormat stream{};
  InputCounters counters{};
  RecLevelProcInfo info{};
  explicit Input(bool lines) {
    if (lines) {
      static const uint8_t lf = '\n';
      list.entries = &lf;
      list.count = 1;
      list.table['\n'] = 1;
      stream.terminatorKind = 4;
      stream.maxLength = 4096;
      stream.carry = &carry;
      stream.alignment = 1;
      stream.width = 1;
      stream.keepNul = 1;
      stream.terminators = &list;
      info.code = kLevelInputStream;
      info.format = &stream;
    } else {
      fixed.recordLength = 100;
      fixed.unblocked = 1;
      fixed.alignment = 1;
      info.code = kLevelInputFixed;
      info.format = &fixed;
    }
    info.counters = &counters;
  }
};

// A storage load of one thread: 64 MiB of records and their entries, emptied when full.
struct Storage {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(64 << 20);
  std::vector<KeyAddress> table = std::vector<KeyAddress>(1 << 20);
  RecordStorageArea area{};
  Storage() {
    area.areaStart = bytes.data();
    area.recordBytes = static_cast<int64_t>(bytes.size());
    area.tableStart = table.data();
    area.tableCapacity = static_cast<int32_t>(table.size());
    empty();
  }
  void empty() {
    area.recordCursor = bytes.data();
    area.tableCursor = table.data();
    area.entryCount = 0;
  }
};

struct Driver {
  Input input;
  InputContext context{};
  RecordInstance record{};
  std::vector<char*> pointers = std::vector<char*>(kBatch);
  std::vector<int32_t> lengths = std::vector<int32_t>(kBatch);
  CutRecordBatch batch{};
  Storage storage;
  double records = 0;
  explicit Driver(bool lines) : input(lines) {
    context = InputContext{&input.info, nullptr, 0, vhrtbfn(&input.info), copyLevel};
    record.sourceName = "bench";
    record.sourceNameLength = 5;
    batch = CutRecordBatch{pointers.data(), lengths.data(), nullptr, kBatch, 0, 0, nullptr, nullptr, 0};
  }
  void drive(FilePosition* position, InputRange* range, int end) {
    while (vhiobfov_run(position, &context, &record, range, &batch, &storage.area, end) == 1) {
      records += storage.area.entryCount;
      storage.empty();
    }
  }
  void finish() {
    records += storage.area.entryCount;
    storage.empty();
  }
};

void readAndCut(benchmark::State& state, bool lines) {
  Invocation invocation;
  const std::string path = dataFile(lines);
  std::vector<char> memory(static_cast<size_t>(kBufferBytes));
  double records = 0;
  for (auto _ : state) {
    int32_t isDirectory = 0;
    void* definition = nullptr;
    vhfiledef_build(1, path.data(), static_cast<int32_t>(path.size()), path.data(),
                    static_cast<int32_t>(path.size()), -1, nullptr, &isDirectory, &definition);
    static_cast<FileDefinition*>(definition)->access = kAccessRead;
    auto* file = static_cast<EngineFile*>(vhfile_open(static_cast<FileDefinition*>(definition)));
    Driver driver(lines);
    InputBuffer buffer{memory.data(), kBufferBytes, 0, memory.data(), 0, 0};
    FilePosition position{1, 1};
    int status = 42;
    while (status == 42) {
      status = vh_refill_buffer(file, &buffer, 512);
      InputRange range{buffer.cursor, buffer.unconsumed};
      driver.drive(&position, &range, status == 80 ? 1 : 0);
      buffer.cursor = range.cursor;
      buffer.unconsumed = range.available;
    }
    driver.finish();
    vhfile_close(file);
    records = driver.records;
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.counters["records"] = records;
}

void BM_ReadAndCutFixed(benchmark::State& state) { readAndCut(state, false); }
void BM_ReadAndCutLines(benchmark::State& state) { readAndCut(state, true); }

// ---- The parallel phase 1's reading path ------------------------------------------------------
//
// The file goes through the parallel phase 1's own reading routine (vhIssueInputReads): the
// input list's reads run on its I/O worker, the next one started before the buffer read last is
// cut, the carried partial record goes in front of each read, and step 'R' cuts the buffer into
// its record table through the input's record procedure on this thread. Step 'K' then stores a
// buffer's records into a partition of a load on a CPU worker, each record behind its sequence
// number (and its length for stream records) with one key address entry. A partition that fills
// is emptied and taken again, as if its load had gone to its sort. VARNHOLT_MAXIMUM_CPU_PROCESSES
// gives the CPU workers.

constexpr int32_t kRepairReserve = 64;   // table entries the cut keeps for a repaired record
constexpr int64_t kLoadBytes = 256LL << 20;

// Room for the cut's batch tables (1024 records of pointers, lengths and selection results).
constexpr int64_t kCutScratchBytes = 1024 * 128;

struct ParallelReader {
  ParallelReader(bool lines, int threads)
      : settings(threads), input(lines) {
    vhppctl_init();
    path = dataFile(lines);
    c = static_cast<ParallelPhase1Control*>(vhgtmef(sizeof(ParallelPhase1Control)));
    std::memset(static_cast<void*>(c), 0, sizeof *c);
    run.variable = lines ? 1 : 0;
    run.recordLength = lines ? input.stream.maxLength : input.fixed.recordLength;
    source.kind = kSourceLengthArray;
    source.block = &block;
    run.source = &source;
    c->run = &run;
    c->byProcedure = 1;
    c->prefix = vh_record_prefix(&run);
    c->longest = run.recordLength;
    c->fixed = lines ? 0 : run.recordLength;
    c->cutScratch = vhgtmef(kCutScratchBytes);
    carryRoom = vh_carry_offset(vh_input_longest_record(&input.info), vh_buffer_alignment());
    c->carry = static_cast<unsigned char*>(vhgtmef(carryRoom));
    input.info.inputRecordProcedure = reinterpret_cast<void*>(vhrtbfn(&input.info));
    record.sourceName = "bench";
    record.sourceNameLength = 5;
    // Buffers: one per CPU worker and two more, so that reading and cutting never wait for a
    // buffer while the workers store; each table holds every record of its buffer.
    const int32_t capacity = static_cast<int32_t>(kBufferBytes / 100) + 1024 + kRepairReserve;
    buffers.resize(static_cast<size_t>(threads + 2));
    for (Phase1ReadBuffer& b : buffers) {
      std::memset(static_cast<void*>(&b), 0, sizeof b);
      void* allocation = nullptr;
      int64_t got = 0;
      vh_allocate_buffer(carryRoom + kBufferBytes, carryRoom + kBufferBytes, 1, &allocation, &got);
      b.allocation = static_cast<unsigned char*>(allocation);
      b.carryRoom = carryRoom;
      b.room = kBufferBytes;
      b.capacity = capacity;
      b.control = c;
      b.data = static_cast<const unsigned char**>(vhgtmef(sizeof(unsigned char*) * capacity));
      b.lengths = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * capacity));
      b.groups = static_cast<int32_t*>(vhgtmef(sizeof(int32_t) * capacity));
      vh_list_append(&c->queues[kQueueFreeBuffers], &b);
    }
    c->read = static_cast<InputRead*>(vhgtmef(sizeof(InputRead)));
    std::memset(static_cast<void*>(c->read), 0, sizeof(InputRead));
    // One load cut into two partitions per CPU worker.
    void* memory = nullptr;
    int64_t got = 0;
    const int64_t entries = kLoadBytes / 100;
    vh_allocate_buffer(kLoadBytes + 8 * entries, kLoadBytes + 8 * entries, 1, &memory, &got);
    loadMemory = memory;
    area.areaStart = static_cast<unsigned char*>(memory);
    area.recordBytes = kLoadBytes;
    area.recordCursor = area.areaStart;
    area.tableStart = reinterpret_cast<KeyAddress*>(area.areaStart + kLoadBytes);
    area.tableCapacity = static_cast<int32_t>(entries);
    area.tableCursor = area.tableStart;
    // Touched once, so that each pass measures the reading path rather than the load's first use.
    std::memset(memory, 0, static_cast<size_t>(got));
    vhPartitionKatAndRsa(&area, c->queues, 2 * threads);
  }

  ~ParallelReader() {
    vh_workers_end();
    for (Phase1ReadBuffer& b : buffers) {
      void* allocation = b.allocation;
      vh_free_buffer(&allocation);
    }
    vh_free_buffer(&loadMemory);
  }
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  // Reads, cuts and stores the whole file once; answers the records stored.
  double readFile() {
    const char* names[] = {path.c_str()};
    FileInputList* inputs = vh_new_file_input_list(names, 1);
    FileInputEntry& entry = inputs->entries[0];
    entry.recordLevel = &input.info;
    entry.record = &record;
    entry.recordPosition = FilePosition{1, 1};
    run.inputs = inputs;
    run.nextSequence = 0;
    c->allInputEnded = 0;
    c->carryLength = 0;
    stored = 0;
    vhsinit(inputs);
    for (;;) {
      // Reads are started and booked, and booked buffers cut, by the control's own routine.
      vhIssueInputReads(c);
      if (c->cutting != nullptr) std::abort();  // the tables hold a buffer's records
      startStores();
      bool progressed = takeStores();
      if (c->allInputEnded != 0 && c->reading == nullptr && storing.empty() &&
          c->queues[kQueueSplitBuffers].count == 0) {
        break;
      }
      progressed = progressed || (c->reading != nullptr && vh_input_read_awaited(c) == 0);
      if (!progressed) {
        if (storing.empty() && vh_input_read_awaited(c) == 0) std::abort();  // nothing to wait for
        const auto before = std::chrono::steady_clock::now();
        vhprres();  // a worker's reply
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
      }
    }
    vh_close_input_files(inputs);
    for (KatPartition* part = area.partitions; part != nullptr; part = part->next) {
      stored += part->filledCount;
      empty(part);
    }
    return stored;
  }

  // Pairs cut buffers with free partitions and starts their 'K' steps.
  void startStores() {
    while (c->queues[kQueueSplitBuffers].count > 0 &&
           c->queues[kKatFreePartitionQueue].count > 0) {
      auto* b = static_cast<Phase1ReadBuffer*>(vh_list_take_first(&c->queues[kQueueSplitBuffers]));
      b->partition =
          static_cast<KatPartition*>(vh_list_take_first(&c->queues[kKatFreePartitionQueue]));
      StepContext* step = vh_start_phase1_step(kStepBuildKeys, b);
      if (step->onWorker != 0) {
        storing.push_back(step);
      } else {
        stepDone();
      }
    }
  }

  // Takes back the finished 'K' steps; answers whether there was one.
  bool takeStores() {
    bool any = false;
    for (size_t i = 0; i < storing.size();) {
      StepContext* step = storing[i];
      if (std::atomic_ref<int32_t>(step->done.completed).load(std::memory_order_acquire) == 0) {
        ++i;
        continue;
      }
      vh_wait_step(step);
      storing[i] = storing.back();
      storing.pop_back();
      stepDone();
      any = true;
    }
    return any;
  }

  // Takes back a finished 'K' step: a full partition is emptied (as if its load were sorted)
  // and the buffer waits for another one when records are left; else it is free for a read.
  void stepDone() {
    int32_t type = 0;
    void* node = nullptr;
    vhPh1CpuCheck(vh_take_step_completion(), &type, &node);
    auto* b = static_cast<Phase1ReadBuffer*>(node);
    KatPartition* part = b->partition;
    b->partition = nullptr;
    if (b->count > 0) {
      stored += part->filledCount;
      empty(part);
      vh_list_push(&c->queues[kQueueSplitBuffers], b);
    } else {
      b->first = 0;
      vh_list_append(&c->queues[kQueueFreeBuffers], b);
    }
    vh_list_append(&c->queues[kKatFreePartitionQueue], part);
  }

  static void empty(KatPartition* part) {
    part->sliceRecordCursor = part->sliceRecordStart;
    part->sliceTableCursor = part->sliceTableStart;
    part->filledCount = 0;
    part->shortestRecord = kRsaNoShortestRecord;
  }

  // The CPU worker count, set before the invocation plans its workers.
  struct Settings {
    explicit Settings(int threads) {
      setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", std::to_string(threads).c_str(), 1);
    }
    ~Settings() { unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES"); }
  } settings;
  Invocation invocation;
  std::string path;
  Input input;
  RecordInstance record{};
  RecordSourceBlock block{};
  RecordSource source{};
  SortRunState run{};
  ParallelPhase1Control* c = nullptr;
  int64_t carryRoom = 0;
  std::vector<Phase1ReadBuffer> buffers;
  std::vector<StepContext*> storing;  // 'K' steps on workers
  RecordStorageArea area{};
  void* loadMemory = nullptr;
  double stored = 0;
  double waited = 0;  // seconds this thread waited for a worker
};

// One iteration reads the whole file; the rate is the file's bytes over the wall time.
void readInParallel(benchmark::State& state, bool lines) {
  ParallelReader reader(lines, static_cast<int>(state.range(0)));
  double records = 0;
  for (auto _ : state) records = reader.readFile();
  // Per pass: the time this thread waited for the workers.
  state.counters["wait_s"] = reader.waited / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.counters["records"] = records;
}

void BM_ParallelReadFixed(benchmark::State& state) { readInParallel(state, false); }
void BM_ParallelReadLines(benchmark::State& state) { readInParallel(state, true); }

}  // namespace

BENCHMARK(BM_ReadAndCutFixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndCutLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParallelReadFixed)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_ParallelReadLines)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

BENCHMARK_MAIN();
