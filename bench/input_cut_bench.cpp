// Record input: a page-cache-hot 1 GB file of 100-byte fixed records and one of 100-byte LF
// lines, cut into records and built into a storage area (each record copied behind a 2-byte
// length with one key address entry, as the internal records of a plain sort are).
//
// BM_ReadAndCut* read the file through engine files (4 MiB aligned reads, refills that carry the
// unfinished record) and drive every buffer through the block I/O driver on one thread.
// BM_CutInMemory* cut 4 MiB buffers of the same file's bytes, already in memory, on 1 to 8
// threads at once, each with its own storage, as phase-1 workers do (wall-time rate).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/modules/RecordInstance.h"
#include "engine/sort/vhfile.h"
#include "engine/sort/vhfiledef.h"
#include "engine/sort/vhfrchk.h"
#include "engine/sort/vhiobfov.h"

namespace {

constexpr int64_t kFileBytes = 1LL << 30;
constexpr int64_t kBufferBytes = 4LL << 20;
constexpr int32_t kBatch = 4096;

struct Invocation {
  Invocation() {
    vhinvocation_attach(&handle);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);
  }
  ~Invocation() {
    vhmem_release_all();
    vhinvocation_free(&handle);
  }
  int handle = 0;
};

Invocation& invocation() {
  static Invocation made;
  return made;
}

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
  invocation();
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

// The file's bytes in memory, shared by the threads of the in-memory measurement.
const std::vector<char>& fileBytes(bool lines) {
  static std::vector<char> kept[2];
  std::vector<char>& bytes = kept[lines ? 1 : 0];
  if (bytes.empty()) {
    const std::string path = dataFile(lines);
    bytes.resize(static_cast<size_t>(kFileBytes));
    const int descriptor = open(path.c_str(), O_RDONLY);
    int64_t done = 0;
    while (done < kFileBytes) {
      const ssize_t got = pread(descriptor, bytes.data() + done, static_cast<size_t>(kFileBytes - done), done);
      if (got <= 0) break;
      done += got;
    }
    close(descriptor);
  }
  return bytes;
}

// Each of the threads cuts its own share of the file's 4 MiB buffers with its own storage; one
// iteration is the whole file, so the rate is the file's bytes over the wall time.
void cutInMemory(benchmark::State& state, bool lines) {
  const std::vector<char>& bytes = fileBytes(lines);
  const auto threads = static_cast<int>(state.range(0));
  const int64_t buffers = kFileBytes / kBufferBytes;
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int t = 0; t < threads; ++t) drivers.push_back(std::make_unique<Driver>(lines));
  double records = 0;
  for (auto _ : state) {
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
      running.emplace_back([&, t] {
        Driver& driver = *drivers[static_cast<size_t>(t)];
        driver.records = 0;
        for (int64_t b = t; b < buffers; b += threads) {
          // Buffers are cut where they lie; the record cut at a buffer's edge stays unconsumed.
          InputRange range{const_cast<char*>(bytes.data()) + b * kBufferBytes, kBufferBytes};
          FilePosition position{static_cast<uint64_t>(b * kBufferBytes / 512) + 1, 1};
          driver.drive(&position, &range, 0);
          driver.finish();
        }
      });
    }
    for (std::thread& thread : running) thread.join();
    records = 0;
    for (auto& driver : drivers) records += driver->records;
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
  state.counters["records"] = records;
}

void BM_CutInMemoryFixed(benchmark::State& state) { cutInMemory(state, false); }
void BM_CutInMemoryLines(benchmark::State& state) { cutInMemory(state, true); }

}  // namespace

BENCHMARK(BM_ReadAndCutFixed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndCutLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutInMemoryFixed)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_CutInMemoryLines)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

BENCHMARK_MAIN();
