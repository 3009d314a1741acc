// Reads 10,000,000 rows of ten 10-byte columns from the stand-in DBMS (rows cut from a block of
// 1,000 packed rows in memory) into stage buffers of 1 MiB that a consumer thread empties: the
// pipelined read (fetches overlap with the unloading activities on a scheduler of four workers)
// and the serial read (fetch, then unload, on one thread). In the same program a loop copies the
// same row bytes row by row into the same stage buffers. Counters: rows per second, MB of
// record bytes per second, processor time of the whole program per row (every thread: the
// fetching, the unloading activities and the consumer), and allocations per 1,000 rows (counted
// by the program's allocator: what remains is per bind buffer and per stage buffer, not per
// row).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <thread>

#include "bench/counting_allocator.h"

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

// Processor time of the whole program so far, in nanoseconds.
uint64_t processNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void report(benchmark::State& state, uint64_t bytes, uint64_t allocations, uint64_t cpu) {
  const double rows = static_cast<double>(kRows) * state.iterations();
  state.counters["rows/s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["cpu_ns/row"] = static_cast<double>(cpu) / rows;
  state.counters["allocs/1000rows"] = static_cast<double>(allocations) * 1000.0 / rows;
}

void readRows(benchmark::State& state, bool pipelined) {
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
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<ReadSqlStatement> statement(
        pipelined ? connection.createStatementToRead(false, false) : new SerialReader(&connection));
    statement->setSqlText(kQuery);
    statement->execute(writer);
    standin::StageBuffers stage(4, kStageBufferSize);
    connection.scripts().fetchedRows.clear();
    state.ResumeTiming();
    const uint64_t before = bench_allocations.load();
    const uint64_t started = processNanoseconds();
    {
      Consumer consumer(stage.manager());
      statement->read(stage.manager(), writer);
      consumer.join();
      bytes += consumer.bytes;
    }
    cpu += processNanoseconds() - started;
    allocations += bench_allocations.load() - before;
  }
  report(state, bytes, allocations, cpu);
}

void BM_PipelinedRead(benchmark::State& state) { readRows(state, true); }
void BM_SerialRead(benchmark::State& state) { readRows(state, false); }

// The same rows copied one by one into the same stage buffers, handed to the same consumer.
void BM_RowCopyLoop(benchmark::State& state) {
  const unsigned char* rows = packedRows().data();
  uint64_t bytes = 0;
  uint64_t allocations = 0;
  uint64_t cpu = 0;
  for (auto _ : state) {
    standin::StageBuffers stage(4, kStageBufferSize);
    const uint64_t before = bench_allocations.load();
    const uint64_t started = processNanoseconds();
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
    allocations += bench_allocations.load() - before;
    bytes += kRows * kRowLength;
  }
  report(state, bytes, allocations, cpu);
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
BENCHMARK(BM_SerialRead)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(1000);
BENCHMARK_MAIN();
