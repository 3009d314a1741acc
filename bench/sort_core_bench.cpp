// A whole sort through the sort core against GNU sort on the same data: N gensort-style records
// of 100 bytes (10-byte printable key, the record number, a newline) in a file, sorted by the
// sort core (phase 1, sortwork, merge passes) and by "LC_ALL=C sort -S <memory> --parallel=<cores>";
// each side runs in a child process, so wall time, CPU time (user + system) and peak resident
// size are the child's own. The two outputs must be identical.
//
// TLV_BENCH_RECORDS sets N (default 10000000), TMPDIR the directory of the data and the sortwork.
// Cases: the in-memory sort (GNU sort given half the machine's memory) and the external sort with
// 128 MiB for both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"

namespace {

constexpr int kRecord = 100;

std::string tmpDir() {
  const char* t = getenv("TMPDIR");
  return t != nullptr && *t != '\0' ? t : "/tmp";
}

int64_t records() {
  const char* n = getenv("TLV_BENCH_RECORDS");
  return n != nullptr ? std::atoll(n) : 10000000;
}

// The data file, made once per process.
const std::string& dataFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = tmpDir() + "/tlv_sortcore_bench_" + std::to_string(getpid()) + ".dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::mt19937_64 random(20261212);
  std::vector<char> buffer(static_cast<size_t>(kRecord) * 10000);
  const int64_t n = records();
  for (int64_t r = 0; r < n;) {
    size_t used = 0;
    for (int i = 0; i < 10000 && r < n; ++i, ++r) {
      char* rec = &buffer[used];
      for (int k = 0; k < 10; ++k) rec[k] = static_cast<char>('!' + random() % 94);
      int m = std::snprintf(rec + 10, 40, "  %032llX  ", static_cast<unsigned long long>(r));
      std::memset(rec + 10 + m, 'A' + static_cast<int>(r % 26), kRecord - 11 - m);
      rec[kRecord - 1] = '\n';
      used += kRecord;
    }
    std::fwrite(buffer.data(), 1, used, f);
  }
  std::fclose(f);
  return path;
}

struct Measure {
  double wall = 0;
  double cpu = 0;
  double rssMiB = 0;
  int status = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

template <class Body>
Measure inChild(Body body) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measure m;
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  m.rssMiB = usage.ru_maxrss / 1024.0;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return m;
}

int sortCore(const std::string& input, const std::string& output, int64_t memory) {
  int handle = 0;
  vhinvocation_attach(&handle);
  vhmsgctl_set_initialiser(vhmsgctl_default_init);
  std::string work = tmpDir();
  WorkspaceDirectory dir{work.data(), static_cast<int32_t>(work.size()), nullptr};
  SortMemoryPlan plan{};
  SortworkSet sortwork{};
  RunRecordInfo info{};
  RunModes modes{};
  const SortworkSettings settings{0, &dir, 0, 2};
  vhswini(&settings, nullptr, nullptr, &sortwork);
  KeyPart key{};
  key.kind = kKeyBytes;
  key.length = 10;
  RecordSourceBlock block{};
  block.fixedLength = kRecord;
  RecordSource source{kSourceFixed, &block};
  SortRunState run{};
  run.context = vh_sort_core_context(&key, 1, 0, kRecord, ' ');
  run.recordLength = kRecord;
  run.source = &source;
  const char* names[] = {input.c_str()};
  run.inputs = vh_new_file_input_list(names, 1);
  plan.memory = memory;
  run.plan = &plan;
  run.sortwork = &sortwork;
  run.recordInfo = &info;
  run.modes = &modes;
  int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  run.outputFds = &fd;
  run.outputCount = 1;
  vh_run_sort_phases(&run);
  vh_sort_core_end(&run);
  close(fd);
  return run.recordsOut == records() ? 0 : 1;
}

void compare(benchmark::State& state, int64_t memory, const std::string& gnuMemory) {
  const std::string& input = dataFile();
  const std::string ours = input + ".core";
  const std::string gnu = input + ".gnu";
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  for (auto _ : state) {
    // Page cache warm for both: the input was just written or read.
    std::string command = "LC_ALL=C sort -S " + gnuMemory + " --parallel=" + std::to_string(cores) +
                          " -T '" + tmpDir() + "' -o '" + gnu + "' '" + input + "'";
    Measure g = inChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });
    Measure c = inChild([&] { return sortCore(input, ours, memory); });
    std::string cmp = "cmp -s '" + ours + "' '" + gnu + "'";
    bool same = std::system(cmp.c_str()) == 0;
    state.SetIterationTime(c.wall);
    state.counters["core_wall_s"] = c.wall;
    state.counters["core_cpu_s"] = c.cpu;
    state.counters["core_rss_MiB"] = c.rssMiB;
    state.counters["gnu_wall_s"] = g.wall;
    state.counters["gnu_cpu_s"] = g.cpu;
    state.counters["gnu_rss_MiB"] = g.rssMiB;
    state.counters["wall_ratio"] = c.wall / g.wall;
    state.counters["identical"] = same && c.status == 0 && g.status == 0 ? 1 : 0;
    if (!same || c.status != 0 || g.status != 0) state.SkipWithError("outputs differ");
  }
  unlink(ours.c_str());
  unlink(gnu.c_str());
}

void InMemory(benchmark::State& state) {
  const int64_t physical = sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGE_SIZE);
  compare(state, 0, std::to_string(physical / 2 / 1048576) + "M");
}

void External128MiB(benchmark::State& state) { compare(state, 128LL << 20, "128M"); }

BENCHMARK(InMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(External128MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

struct RemoveData {
  ~RemoveData() {
    std::string path = tmpDir() + "/tlv_sortcore_bench_" + std::to_string(getpid()) + ".dat";
    unlink(path.c_str());
  }
} removeData;

}  // namespace

BENCHMARK_MAIN();
