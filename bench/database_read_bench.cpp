// Reads 10,000,000 rows of ten 10-byte columns from the stand-in DBMS (rows cut from a block of
// 1,000 packed rows in memory) into stage buffers of 1 MiB that a consumer thread empties: the
// pipelined read (fetches overlap with the unloading activities on a scheduler of four workers)
// and the serial read (fetch, then unload, on one thread). In the same program a loop copies the
// same row bytes row by row into the same stage buffers, and the stand-in's fetches run alone
// (its share of a read) or with each bind buffer read through by threads on the same or on other
// processors (what line traffic between processors costs the fetches). Counters: rows per
// second, MB of record bytes per second, processor time of the whole program per row (every
// thread: the fetching, the unloading activities and the consumer) split into the reading
// thread's and the other threads', the kernel's share, the reading thread's moves between
// processors, and allocations per 1,000 rows (counted by the program's allocator: what remains
// is per bind buffer and per stage buffer, not per row).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <barrier>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/BindBufferValueAccessor.h"

// The stand-in DBMS of the database layer's tests, compiled into this program.
#define TALVANE_UNITY_ID database_read_bench_standin
#include "common/DatabaseIo/tests/StandInDbms.cpp"

namespace {

constexpr size_t kRows = 10000000;
constexpr size_t kColumns = 10;
constexpr size_t kColumnLength = 10;
constexpr size_t kRowLength = kColumns * kColumnLength;
constexpr size_t kCycle = 1000;
constexpr uint32_t kStageBufferSize = 1 << 20;
const char kQuery[] = "select * from wide";

std::vector<unsigned char>& packedRows() {
  static std::vector<unsigned char> rows = [] {
    std::vector<unsigned char> bytes(kCycle * kRowLength);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>('A' + i % 26);
    return bytes;
  }();
  return rows;
}

// Empties stage buffers as fast as they come, summing their bytes.
class Consumer {
 public:
  explicit Consumer(StageBufferManager* manager)
      : thread_([this, manager] {
          for (;;) {
            DataBuffer* buffer = manager->getFilledBuffer();
            if (buffer == nullptr) return;
            bytes += static_cast<uint64_t>(buffer->getFilledSize());
            const bool last = buffer->isLastBuffer();
            buffer->reset();
            manager->putFreeBuffer(buffer);
            if (last) return;
          }
        }) {}
  ~Consumer() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  uint64_t bytes = 0;

 private:
  std::thread thread_;
};

class SerialReader : public standin::ReadStatement {
 public:
  explicit SerialReader(standin::Connection* connection) : ReadStatement(connection, false) {
    setExecutionEnvironment(connection->getExecutionEnvironment());
  }

 protected:
  bool usesPipelinedRead() override { return false; }
};

uint64_t clockNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}
// Fetches every row into the bind buffers and hands nothing on: the stand-in DBMS's share of a
// read.
class FetchOnlyReader : public SerialReader {
 public:
  using SerialReader::SerialReader;
  using SerialReader::fetchIntoBindBuffer;
  using SerialReader::getBindBufferManager;
  void fetchAll(MessageWriterInterface& writer) {
    BindBufferManager* buffers = getBindBufferManager();
    for (;;) {
      BindBuffer* buffer = buffers->takeEmptyBuffer();
      buffer->getReader()->prepareForFetch(buffer);
      const bool rows = fetchIntoBindBuffer(buffer, writer);
      buffers->returnEmptyBuffer(buffer);
      if (!rows) return;
    }
  }
};

// Processor time of the whole program so far, in nanoseconds.
uint64_t processNanoseconds() { return clockNanoseconds(CLOCK_PROCESS_CPUTIME_ID); }
// Processor time of the calling thread so far.
uint64_t threadNanoseconds() { return clockNanoseconds(CLOCK_THREAD_CPUTIME_ID); }
// The kernel's share of the processor time of the calling thread (RUSAGE_THREAD) or of the
// whole program (RUSAGE_SELF) so far: waking and waiting take it, copying between processors
// does not.
uint64_t systemNanoseconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<uint64_t>(usage.ru_stime.tv_sec) * 1000000000u +
         static_cast<uint64_t>(usage.ru_stime.tv_usec) * 1000u;
}

// How often the calling thread moved to another processor so far, by the kernel's scheduler
// figures (0 where the kernel does not give them).
uint64_t threadMigrations() {
  std::ifstream sched("/proc/thread-self/sched");
  std::string line;
  while (std::getline(sched, line)) {
    if (line.rfind("se.nr_migrations", 0) != 0) continue;
    const size_t colon = line.find(':');
    return colon == std::string::npos ? 0 : std::stoull(line.substr(colon + 1));
  }
  return 0;
}

void report(benchmark::State& state, uint64_t bytes, uint64_t allocations, uint64_t cpu,
            uint64_t system, uint64_t readerCpu = 0, uint64_t readerSystem = 0,
            uint64_t readerMigrations = 0) {
  const double rows = static_cast<double>(kRows) * state.iterations();
  // The reading thread's own share (the fetches, and in the serial read the unloading too);
  // the rest is the unloading activities' and the consumer's. With processors to spare a
  // pipelined read takes about the larger of the two.
  if (readerCpu != 0) {
    state.counters["reader_ns/row"] = static_cast<double>(readerCpu) / rows;
    state.counters["others_ns/row"] = static_cast<double>(cpu - readerCpu) / rows;
    state.counters["reader_sys_ns/row"] = static_cast<double>(readerSystem) / rows;
    state.counters["reader_moves/Mrow"] = static_cast<double>(readerMigrations) * 1e6 / rows;
  }
  state.counters["sys_ns/row"] = static_cast<double>(system) / rows;
  state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["cpu_ns/row"] = static_cast<double>(cpu) / rows;
  state.counters["allocs/1000rows"] = static_cast<double>(allocations) * 1000.0 / rows;
}

enum class ReadKind { kPipelined, kSerial, kFetchOnly, kFetchHandedOn };

// Binds the calling thread to the index-th processor the program may run on (the first when
// there are fewer).
void bindToProcessor(int index) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
  int seen = 0;
  int chosen = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    if (chosen < 0 || seen == index) chosen = cpu;
    if (seen++ == index) break;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(chosen, &one);
  pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
}

// The fetches of FetchOnlyReader, each filled bind buffer read through (its bytes copied into
// stage-sized scratch areas) before it is fetched into again, as unloadings read it: by one
// thread on the reading thread's processor (readers 0), or cut in readers parts read at once by
// threads on the second, third ... processor allowed (unless not bound). What the fetches cost
// more then is the moving of the bind buffers' lines between processors.
void fetchAndHandOn(FetchOnlyReader& reader, MessageWriterInterface& writer, int readers,
                    bool bound) {
  BindBufferManager* buffers = reader.getBindBufferManager();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof(allowed), &allowed);
  if (bound) bindToProcessor(0);
  const int threads = readers == 0 ? 1 : readers;
  std::barrier<> together(threads);
  std::atomic<RowWiseBindBuffer*> current{nullptr};
  std::vector<std::thread> unloaders;
  for (int t = 0; t < threads; ++t) {
    unloaders.emplace_back([&, t] {
      if (bound) bindToProcessor(readers == 0 ? 0 : t + 1);
      std::vector<unsigned char> scratch(kStageBufferSize);
      for (;;) {
        if (t == 0) current = dynamic_cast<RowWiseBindBuffer*>(buffers->takeFilledBuffer());
        together.arrive_and_wait();
        RowWiseBindBuffer* buffer = current;
        const int32_t rows = buffer->getRowCount();
        const size_t bytes = static_cast<size_t>(rows) * buffer->getRowLength();
        const size_t part = bytes / threads;
        const size_t end = t + 1 == threads ? bytes : part * (t + 1);
        const unsigned char* from = buffer->getBufferStart();
        for (size_t at = part * t; at < end; at += scratch.size()) {
          std::memcpy(scratch.data(), from + at, std::min(scratch.size(), end - at));
        }
        benchmark::DoNotOptimize(scratch.data());
        together.arrive_and_wait();
        if (t == 0) buffers->returnEmptyBuffer(buffer);
        if (rows == 0) return;
      }
    });
  }
  for (;;) {
    BindBuffer* buffer = buffers->takeEmptyBuffer();
    buffer->getReader()->prepareForFetch(buffer);
    if (!reader.fetchIntoBindBuffer(buffer, writer)) {
      dynamic_cast<FixedLengthColumnBindBuffer*>(buffer)->setRowCount(0);
      buffers->putFilledBuffer(buffer);
      break;
    }
    buffers->putFilledBuffer(buffer);
  }
  for (std::thread& unloader : unloaders) unloader.join();
  pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed);
}

void readRows(benchmark::State& state, ReadKind read) {
  standin::RunEnvironment run;
  SilentMessageWriter writer;
  standin::Connection connection(standin::Profile::Odbc);
  DatabaseConnectionParameters parameters;
  int32_t kind = 0;
  connection.connect(parameters, kind, writer);
  connection.setExecutionEnvironment(run.get());
  standin::Result result;
  for (size_t c = 0; c < kColumns; ++c) {
    result.columns.push_back({"C" + std::to_string(c), static_cast<int32_t>(kColumnLength), false});
  }
  result.packed = packedRows().data();
  result.packedCycle = kCycle;
  result.packedRows = kRows;
  connection.results()[kQuery] = result;
  // The rows of one fetch (the rows of a bind buffer): the argument.
  connection.scripts().maximumRows = static_cast<int32_t>(state.range(0));
  connection.scripts().fetchedRows.reserve(kRows / 64);
  uint64_t bytes = 0;
  uint64_t allocations = 0;
  uint64_t cpu = 0;
  uint64_t readerCpu = 0;
  uint64_t system = 0;
  uint64_t readerSystem = 0;
  uint64_t readerMigrations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ReadSqlStatement> statement(
        read == ReadKind::kPipelined  ? connection.createStatementToRead(false, false)
        : read == ReadKind::kSerial ? new SerialReader(&connection)
                                    : new FetchOnlyReader(&connection));
    statement->setSqlText(kQuery);
    statement->execute(writer);
    standin::StageBuffers stage(4, kStageBufferSize);
    connection.scripts().fetchedRows.clear();
    state.ResumeTiming();
    const uint64_t before = bench_allocations.load();
    const uint64_t started = processNanoseconds();
    const uint64_t systemStarted = systemNanoseconds(RUSAGE_SELF);
    {
      Consumer consumer(stage.manager());
      const uint64_t readerStarted = threadNanoseconds();
      const uint64_t readerSystemStarted = systemNanoseconds(RUSAGE_THREAD);
      const uint64_t readerMigrationsBefore = threadMigrations();
      if (read == ReadKind::kFetchOnly || read == ReadKind::kFetchHandedOn) {
        auto* fetching = dynamic_cast<FetchOnlyReader*>(statement.get());
        if (read == ReadKind::kFetchOnly) {
          fetching->fetchAll(writer);
        } else {
          fetchAndHandOn(*fetching, writer, static_cast<int>(state.range(1)),
                         state.range(2) != 0);
        }
        DataBuffer* last = stage.manager()->getFreeBuffer();
        last->setLastBuffer(true);
        stage.manager()->putFilledBuffer(last);
      } else {
        statement->read(stage.manager(), writer);
      }
      readerCpu += threadNanoseconds() - readerStarted;
      readerSystem += systemNanoseconds(RUSAGE_THREAD) - readerSystemStarted;
      readerMigrations += threadMigrations() - readerMigrationsBefore;
      consumer.join();
      bytes += consumer.bytes;
    }
    cpu += processNanoseconds() - started;
    system += systemNanoseconds(RUSAGE_SELF) - systemStarted;
    allocations += bench_allocations.load() - before;
  }
  report(state, bytes, allocations, cpu, system, readerCpu, readerSystem,
         readerMigrations);
}

void BM_PipelinedRead(benchmark::State& state) { readRows(state, ReadKind::kPipelined); }
void BM_SerialRead(benchmark::State& state) { readRows(state, ReadKind::kSerial); }
void BM_FetchOnly(benchmark::State& state) { readRows(state, ReadKind::kFetchOnly); }
void BM_FetchHandedOn(benchmark::State& state) { readRows(state, ReadKind::kFetchHandedOn); }

// The same rows copied one by one into the same stage buffers, handed to the same consumer.
void BM_RowCopyLoop(benchmark::State& state) {
  const unsigned char* rows = packedRows().data();
  uint64_t bytes = 0;
  uint64_t allocations = 0;
  uint64_t cpu = 0;
  uint64_t system = 0;
  for (auto _ : state) {
    standin::StageBuffers stage(4, kStageBufferSize);
    const uint64_t before = bench_allocations.load();
    const uint64_t started = processNanoseconds();
    const uint64_t systemStarted = systemNanoseconds(RUSAGE_SELF);
    {
      Consumer consumer(stage.manager());
      DataBuffer* buffer = stage.manager()->getFreeBuffer();
      uint32_t used = 0;
      for (size_t row = 0; row < kRows; ++row) {
        if (used + kRowLength > kStageBufferSize) {
          buffer->setFilledSize(static_cast<int32_t>(used));
          stage.manager()->putFilledBuffer(buffer);
          buffer = stage.manager()->getFreeBuffer();
          used = 0;
        }
        std::memcpy(buffer->getBuffer() + used, rows + (row % kCycle) * kRowLength, kRowLength);
        used += kRowLength;
      }
      buffer->setFilledSize(static_cast<int32_t>(used));
      buffer->setLastBuffer(true);
      stage.manager()->putFilledBuffer(buffer);
      consumer.join();
    }
    cpu += processNanoseconds() - started;
    system += systemNanoseconds(RUSAGE_SELF) - systemStarted;
    allocations += bench_allocations.load() - before;
    bytes += kRows * kRowLength;
  }
  report(state, bytes, allocations, cpu, system);
}

}  // namespace

BENCHMARK(BM_RowCopyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Bind buffers of the stand-in's 10,000 rows (2.6 MB each, beyond the processor's caches) and of
// 1,000 rows (260 KB).
BENCHMARK(BM_PipelinedRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(1000);
// The stand-in's fetches alone, into bind buffers of 10,000 rows.
BENCHMARK(BM_FetchOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(10000);
// The same fetches, each bind buffer read through by a thread on the same processor (0) or in
// parts by threads on 1-3 other processors before it is fetched into again; the third argument
// 0: the threads go where the system puts them.
BENCHMARK(BM_FetchHandedOn)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ArgsProduct({{10000, 1000}, {0, 1, 2, 3}, {1}})
    ->Args({10000, 1, 0})
    ->Args({10000, 3, 0});
BENCHMARK(BM_SerialRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(1000);
BENCHMARK_MAIN();
