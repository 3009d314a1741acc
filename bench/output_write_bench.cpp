// Writing output records from memory: 10M 100-byte records through the direct writers into the
// output buffer, as fixed records and as LF-terminated lines (stream kind 4 with a line feed kept),
// with and without writing the buffer to a file in the page cache ($TMPDIR or /tmp) in whole
// blocks. Bytes per second count the data bytes of the records.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"

namespace {

// Ties the engine's invocation to an object's lifetime. The constructor attaches the handle before
// it sets the message initialiser, and the destructor releases the engine's memory while the
// handle still exists, then frees the handle.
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

// The function-local static is built on the first call and shared by the four benchmarks, so
// attaching happens once per process and the teardown runs at exit.
Invocation& invocation() {
  static Invocation i;
  return i;
}

constexpr int kRecordLength = 100;
// 10,000,000 records take nine full passes over these 1,048,576 and then 562,816 more.
constexpr int kDistinct = 1 << 20;        // records in memory, cycled
constexpr int64_t kRecords = 10000000;    // records written per iteration

// 1M stored records: fixed ones as they are, stream ones behind a 2-byte length and ending in a
// line feed.
struct Records {
  // The area gets its full size before any pointer into it is taken; resizing it later would leave
  // the pointers dangling. Lines lie 102 bytes apart, fixed records 100.
  explicit Records(bool lines) {
    const int stride = lines ? kRecordLength + 2 : kRecordLength;
    area.resize(static_cast<size_t>(kDistinct) * stride);
    pointers.resize(kDistinct);
    for (int i = 0; i < kDistinct; ++i) {
      char* r = area.data() + static_cast<size_t>(i) * stride;
      char* data = r;
      if (lines) {
        // The length is stored high byte first and leaves out its own two bytes. Writing a
        // constant 0 here works only while kRecordLength fits in the second byte.
        r[0] = 0;
        r[1] = kRecordLength;
        data = r + 2;
      }
      for (int k = 0; k < kRecordLength; ++k) data[k] = static_cast<char>('A' + (i + k) % 26);
      // The line feed replaces the last letter, so a line still has 100 data bytes and both kinds
      // count alike.
      if (lines) data[kRecordLength - 1] = '\n';
      pointers[i] = r;
    }
    source.code = lines ? kLevelInputVariable : kLevelInputFixed;
    source.recordLength = kRecordLength;
  }
  std::vector<char> area;
  std::vector<char*> pointers;
  RecLevelProcInfo source{};
};

const uint8_t kAsciiTerminators[5] = {10, 11, 12, 13, 27};

// Holds the same set twice, as a list and as a table indexed by byte value. The entries point at
// the file's constant array, so the returned copy stays valid.
TerminatorList asciiTerminators() {
  TerminatorList list{};
  list.entries = kAsciiTerminators;
  list.count = 5;
  for (uint8_t c : kAsciiTerminators) list.table[c] = 1;
  return list;
}

void writeRecords(benchmark::State& state, bool lines, bool toFile) {
  invocation();
  Records records(lines);
  FixedOutputFormat fixed{};
  fixed.recordLength = kRecordLength;
  fixed.unblocked = 1;
  fixed.alignment = 1;
  TerminatorList terminators = asciiTerminators();
  StreamOutputFormat stream{};
  stream.terminatorKind = 4;
  stream.terminators = &terminators;
  stream.tablePresent = 1;
  stream.width = 1;
  stream.maximumLength = 65535;
  stream.alignment = 1;
  OutputStatistics stats{};
  RecLevelProcInfo target{};
  target.code = lines ? kLevelOutputStream : kLevelOutputFixed;
  // Only the address is kept, so both formats and the terminator list live outside the timed loop.
  target.format = lines ? static_cast<void*>(&stream) : static_cast<void*>(&fixed);
  target.counters = &stats;
  OutputRecordProcedure procedure = vhoupfn(&records.source, &target, 1);
  RecordInstance record{};

  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/talvane_output_bench.dat";
  for (auto _ : state) {
    unlink(path.c_str());
    OutputFileControl control{};
    control.descriptor = -1;
    FileDescriptorRecord descriptor{};
    descriptor.descriptor = -1;  // opened by the output: its engine file owns and closes it
    FileDefinition definition{};
    definition.path = path.data();
    definition.pathLength = static_cast<int32_t>(path.size());
    definition.descriptorRecord = &descriptor;
    definition.deleteAtEnd = 1;
    control.definition = &definition;
    // Declared outside the branch because control.buffer points into it until the iteration ends.
    std::vector<char> memoryBuffer;
    if (toFile) {
      vhofxsi(&control);
    } else {
      memoryBuffer.resize(2097152);
      control.buffer = {memoryBuffer.data(), 2097152, memoryBuffer.data(), 0};
      control.blockUnit = kIoBlockSize;
    }
    int64_t left = kRecords;
    size_t next = 0;
    while (left > 0) {
      OutputBuffer& b = control.buffer;
      char* cursor = b.start + b.length;
      // Offers no more than the pointers left before the end of the array: at next = 1,000,000
      // that is 48,576. The call gets count by address, and the value read back afterwards drives
      // the loop.
      int32_t count = static_cast<int32_t>(std::min<int64_t>(left, kDistinct - next));
      procedure(&records.source, &target, &record, nullptr, records.pointers.data() + next,
                nullptr, b.capacity - b.length, &count, &cursor, nullptr);
      b.length = cursor - b.start;
      left -= count;
      // A batch that ends exactly at the last pointer wraps to 0, which keeps next below kDistinct
      // and the subtraction above positive.
      next = (next + static_cast<size_t>(count)) % kDistinct;
      if (toFile) {
        vhofflush(&control, 0);
      } else {
        benchmark::DoNotOptimize(b.base);
        // Rewinds the buffer so that the next batch overwrites the same 2 MiB; without it the room
        // would run out and left would stop falling.
        b.length = 0;
      }
    }
    if (toFile) {
      vhofflush(&control, 1);
      vhofclose(&control);
    }
  }
  unlink(path.c_str());
  // One iteration counts 1,000,000,000 bytes; the lines' 2-byte length prefixes are left out.
  state.SetBytesProcessed(state.iterations() * kRecords * kRecordLength);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRecords),
                         benchmark::Counter::kIsRate);
}

void BM_FixedRecordsToBuffer(benchmark::State& s) { writeRecords(s, false, false); }
void BM_FixedRecordsToFile(benchmark::State& s) { writeRecords(s, false, true); }
void BM_LinesToBuffer(benchmark::State& s) { writeRecords(s, true, false); }
void BM_LinesToFile(benchmark::State& s) { writeRecords(s, true, true); }

// The fixed count of three iterations replaces the library's own search for one, so each benchmark
// writes 30 million records.
BENCHMARK(BM_FixedRecordsToBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FixedRecordsToFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinesToBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LinesToFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
