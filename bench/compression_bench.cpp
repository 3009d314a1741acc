// Parallel gzip compression against pigz and gzip on the same data in one run: our stream with
// 8 activities on the processor pool, pigz with 8 threads, and single-threaded gzip, each at
// levels 1 and 6, writing to a file. The data (1 GiB of text lines by default;
// TALVANE_BENCH_COMPRESS_MB sets the size) is made once into a temporary file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/GzipOutputByteStream.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"
#include "common/Generic/Utilities/RandomAccessOutputByteStreamInterface.h"

namespace {

// Shared by the processor pool, the stream's concurrency answer and pigz's -p option, so a change
// here keeps the parallel contenders on equal terms.
constexpr int kThreads = 8;

class FixedConcurrency : public PerformanceFeaturesControlInterface {
 public:
  bool getCompressionConcurrency(int& count) override {
    count = kThreads;
    return true;
  }
};

// A plain file target.
class FileTarget : public RandomAccessOutputByteStreamInterface {
 public:
  explicit FileTarget(std::string path) : path_(std::move(path)) {}
  bool getName(std::string& name) override {
    name = path_;
    return true;
  }
  bool open() override {
    // O_TRUNC empties the file on each open, so the size read after a benchmark is that of its
    // last iteration alone.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    return fd_ >= 0;
  }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  // Repeats the system call until all size bytes are out, because one call may take only part of
  // them. Returns 1 on success and 0 on failure, with count holding the bytes written up to then.
  // A size of 0 succeeds without a system call.
  int write(const void* data, int size, int& count) override {
    count = 0;
    while (count < size) {
      ssize_t n = ::write(fd_, static_cast<const char*>(data) + count, size - count);
      // A result of 0 counts as failure too; otherwise the loop could spin without progress.
      if (n <= 0) return 0;
      count += static_cast<int>(n);
    }
    return 1;
  }
  bool close() override { return ::close(fd_) == 0; }
  BasicExceptionMessage* getErrorMessage() override { return nullptr; }
  bool openForAppend() override { return false; }
  bool getTailBlock(const unsigned char*& data, int& length) override {
    data = nullptr;
    length = 0;
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The same bytes twice: our stream compresses them from memory, while the command-line tools read
// the input file.
struct Data {
  std::string dir;
  std::string input;
  std::vector<char> bytes;
};

// Built on the first call and kept until the program exits. The benchmarks call it before their
// timed loops, so generating the data is not measured.
Data& data() {
  static Data d = [] {
    Data made;
    const char* mb = getenv("TALVANE_BENCH_COMPRESS_MB");
    // Megabytes to bytes: the default 1024 shifted left by 20 gives 1,073,741,824.
    size_t size = static_cast<size_t>(mb != nullptr ? atol(mb) : 1024) << 20;
    const char* base = getenv("TMPDIR");
    made.dir = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cbenchXXXXXX";
    // mkdtemp replaces the six X characters in place, so made.dir holds the real directory name
    // from here on.
    if (mkdtemp(made.dir.data()) == nullptr) abort();
    made.input = made.dir + "/input";
    // The last round can overshoot size by at most 12 bytes (7 letters, a separator and 5 digits
    // are appended while at least one byte is missing); the spare 64 avoid a reallocation.
    made.bytes.reserve(size + 64);
    static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo",
                                         "fox",   "golf",  "hotel",   "india", "juliet"};
    uint32_t state = 12345;
    while (made.bytes.size() < size) {
      // A fixed seed and unsigned wrap-around give the same text on every run. The first step
      // yields 3554416254: the upper 16 bits are 54236, so word 6, a space, then the last five
      // digits, making "golf 16254".
      state = state * 1103515245u + 12345u;
      const char* word = kWords[(state >> 16) % 10];
      made.bytes.insert(made.bytes.end(), word, word + strlen(word));
      made.bytes.push_back((state >> 8) % 7 == 0 ? '\n' : ' ');
      std::string number = std::to_string(state % 100000);
      made.bytes.insert(made.bytes.end(), number.begin(), number.end());
    }
    made.bytes.resize(size);
    FILE* f = fopen(made.input.c_str(), "wb");
    fwrite(made.bytes.data(), 1, made.bytes.size(), f);
    fclose(f);
    return made;
  }();
  return d;
}

int64_t fileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void BM_Talvane(benchmark::State& state) {
  Data& d = data();
  int level = static_cast<int>(state.range(0));
  std::string out = d.dir + "/talvane.gz";
  // Created outside the timed loop, so building the pools is not measured.
  std::unique_ptr<IntegratedActivityScheduler> scheduler(IntegratedActivityScheduler::create(
      SystemThreadPool::create(kThreads), SystemThreadPool::create(1)));
  DefaultGarbageCollectedMemoryAllocator allocator;
  FixedConcurrency control;
  for (auto _ : state) {
    GzipOutputByteStream stream(level, 4 << 20, new FileTarget(out), false, scheduler.get(),
                                &control, &allocator);
    if (!stream.open()) state.SkipWithError("open failed");
    constexpr size_t kPiece = 8 << 20;
    for (size_t at = 0; at < d.bytes.size(); at += kPiece) {
      int size = static_cast<int>(std::min(kPiece, d.bytes.size() - at));
      int count = 0;
      if (stream.write(d.bytes.data() + at, size, count) != 1) state.SkipWithError("write");
    }
    // Closing belongs to the measured time, as the tools' times also run until their output is
    // finished.
    if (!stream.close()) state.SkipWithError("close failed");
  }
  // Compressed size over original size: 0.25 means a quarter, and smaller is better.
  state.counters["ratio"] = static_cast<double>(fileSize(out)) / d.bytes.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
}

// Times a whole shell command, process start and file reading included. The -c option sends the
// output to the redirection and leaves the input in place for the next run.
void runTool(benchmark::State& state, const std::string& tool) {
  Data& d = data();
  std::string out = d.dir + "/tool.gz";
  std::string command = tool + " -" + std::to_string(state.range(0)) + " -c '" + d.input +
                        "' > '" + out + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
  state.counters["ratio"] = static_cast<double>(fileSize(out)) / d.bytes.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.bytes.size()));
}

void BM_Pigz(benchmark::State& state) { runTool(state, "pigz -p " + std::to_string(kThreads)); }
void BM_Gzip(benchmark::State& state) { runTool(state, "gzip"); }

// Real time is what counts, since the compression runs on pool threads or in child processes,
// which the benchmark thread's own processor time would miss.
BENCHMARK(BM_Talvane)->Arg(1)->Arg(6)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Pigz)->Arg(1)->Arg(6)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Gzip)->Arg(1)->Arg(6)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  char load[128] = "?";
  // Read before the benchmarks run, so the figure shows the machine's load without theirs; the
  // question mark stays if the file cannot be opened.
  if (FILE* f = fopen("/proc/loadavg", "r")) {
    if (fgets(load, sizeof load, f) == nullptr) load[0] = '\0';
    fclose(f);
  }
  benchmark::AddCustomContext("load average at start", load);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf '" + data().dir + "'").c_str());
  return 0;
}
