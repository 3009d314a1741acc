// The in-memory sort of one memory load (vh_sort_load) over 1M and 10M entries: random 10-byte
// keys (class 2), keys sharing a 6-byte prefix, all-equal keys, located variable keys (class 3),
// a case-blind collating table (class 5) and a nullable key (class 1); the distribution sort
// against the class-2 kernel alone; std::stable_sort with memcmp over the same entries and
// "LC_ALL=C sort" of the same keys as one line each (wall time of the program, the keys written
// to a temporary file beforehand) for scale.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhinmsrt.h"
#include "engine/sort/vhrsa.h"

namespace {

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
  static Invocation i;
  return i;
}

enum class Shape { kRandom, kPrefix, kEqual, kVariable, kTranslated, kNullable };

constexpr int kKeyLength = 10;
constexpr int kStride = 24;  // 2-byte length, then up to 22 data bytes

const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

// One memory load of n records of a shape: the records, the entries in arrival order, the key
// list and context.
struct Data {
  Shape shape;
  int n;
  std::vector<unsigned char> area;
  std::vector<KeyAddress> entries;
  KeyPart part{};
  KeyDescList keys{};
  KeyCompareContext context{};
  unsigned char fold[256];

  Data(Shape s, int count) : shape(s), n(count), area(static_cast<size_t>(count) * kStride) {
    std::mt19937_64 random(12345);
    entries.reserve(n);
    for (int i = 0; i < n; ++i) {
      unsigned char* r = &area[static_cast<size_t>(i) * kStride];
      unsigned char* d = r + 2;
      r[0] = 0;
      r[1] = kStride - 2;
      uint64_t bits = random();
      auto letter = [&bits, &random]() {
        if (bits < 64) bits = random() | (uint64_t{1} << 63);
        const char c = kLetters[bits & 63];
        bits >>= 6;
        return static_cast<unsigned char>(c);
      };
      switch (shape) {
        case Shape::kRandom:
        case Shape::kTranslated:
          for (int k = 0; k < kKeyLength; ++k) d[k] = letter();
          break;
        case Shape::kPrefix:
          std::memcpy(d, "PREFIX", 6);
          for (int k = 6; k < kKeyLength; ++k) d[k] = letter();
          break;
        case Shape::kEqual:
          std::memcpy(d, "EQUALKEYS!", kKeyLength);
          break;
        case Shape::kVariable: {
          // A 16-bit header at the key address locating 6-14 bytes at data byte 4.
          const uint16_t length = static_cast<uint16_t>(6 + random() % 9);
          const uint16_t header[2] = {2 + 4, length};
          std::memcpy(d, header, 4);
          for (int k = 0; k < length; ++k) d[4 + k] = letter();
          break;
        }
        case Shape::kNullable:
          for (int k = 0; k < kKeyLength; ++k) d[k] = letter();
          d[kKeyLength] = random() % 10 == 0 ? 0 : 1;
          break;
      }
      entries.push_back(d);
    }
    for (int i = 0; i < 256; ++i)
      fold[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    part.offset = 0;
    part.length = kKeyLength;
    part.kind = kKeyBytes;
    if (shape == Shape::kVariable) {
      part.kind = kKeyLocated16;
      part.length = -1;
    } else if (shape == Shape::kTranslated) {
      part.kind = kKeyRoutineFixed;
      part.routine = vh_compare_collated;
      part.parameter = fold;
    } else if (shape == Shape::kNullable) {
      part.nullIndicatorKind = 1;
      part.nullIndicatorOffset = kKeyLength;
      keys.nullablePartCount = 1;
    }
    keys.partCount = 1;
    keys.parts = &part;
    context.keys = &keys;
    context.lengthPrefixDistance = 2;
    context.distributionPlanned = 1;
  }

  // The key of an entry as text.
  std::string key(KeyAddress e) const {
    if (shape == Shape::kVariable) {
      uint16_t header[2];
      std::memcpy(header, e, 4);
      return std::string(reinterpret_cast<const char*>(e - 2 + header[0]), header[1]);
    }
    return std::string(reinterpret_cast<const char*>(e), kKeyLength);
  }
};

// One data set at a time, so that the 10M loads do not pile up.
Data& data(Shape shape, int n) {
  static Data* current = nullptr;
  if (current == nullptr || current->shape != shape || current->n != n) {
    delete current;
    current = nullptr;
    current = new Data(shape, n);
  }
  return *current;
}

void sortLoad(benchmark::State& state, Shape shape, bool distribution) {
  invocation();
  Data& d = data(shape, static_cast<int>(state.range(0)));
  d.context.distributionPlanned = distribution ? 1 : 0;
  vh_dsort_state_get(nullptr, &d.context);
  std::vector<KeyAddress> entries;
  for (auto _ : state) {
    state.PauseTiming();
    entries = d.entries;
    RecordStorageArea load{};
    load.tableStart = entries.data();
    load.entryCount = d.n;
    load.shortestRecord = kStride - 2;
    load.nullKeyFlag = shape == Shape::kNullable ? 1 : 0;
    load.keyWorkContext = &d.context;
    d.keys.nullablePartCount = shape == Shape::kNullable ? 1 : 0;
    state.ResumeTiming();
    vh_sort_load(&load);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * d.n);
}

void BM_SortLoadRandom(benchmark::State& s) { sortLoad(s, Shape::kRandom, true); }
void BM_KernelOnlyRandom(benchmark::State& s) { sortLoad(s, Shape::kRandom, false); }
void BM_SortLoadSharedPrefix(benchmark::State& s) { sortLoad(s, Shape::kPrefix, true); }
void BM_SortLoadAllEqual(benchmark::State& s) { sortLoad(s, Shape::kEqual, true); }
void BM_SortLoadVariable(benchmark::State& s) { sortLoad(s, Shape::kVariable, true); }
void BM_KernelOnlyVariable(benchmark::State& s) { sortLoad(s, Shape::kVariable, false); }
void BM_SortLoadTranslated(benchmark::State& s) { sortLoad(s, Shape::kTranslated, true); }
void BM_SortLoadNullable(benchmark::State& s) { sortLoad(s, Shape::kNullable, true); }

void BM_StableSortMemcmp(benchmark::State& state) {
  Data& d = data(Shape::kRandom, static_cast<int>(state.range(0)));
  std::vector<KeyAddress> entries;
  for (auto _ : state) {
    state.PauseTiming();
    entries = d.entries;
    state.ResumeTiming();
    std::stable_sort(entries.begin(), entries.end(), [](KeyAddress a, KeyAddress b) {
      return std::memcmp(a, b, kKeyLength) < 0;
    });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * d.n);
}

// GNU sort over the same random keys, one per line; argument 1 limits it to one thread.
void gnuSort(benchmark::State& state, Shape shape, bool oneThread) {
  Data& d = data(shape, static_cast<int>(state.range(0)));
  char path[] = "/tmp/sortloadXXXXXX";
  const int fd = mkstemp(path);
  FILE* file = fdopen(fd, "w");
  for (KeyAddress e : d.entries) {
    const std::string k = d.key(e);
    std::fwrite(k.data(), 1, k.size(), file);
    std::fputc('\n', file);
  }
  std::fclose(file);
  const std::string command = std::string("LC_ALL=C sort ") + (oneThread ? "--parallel=1 " : "") +
                              "-o /dev/null " + path;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("sort failed");
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  unlink(path);
  state.SetItemsProcessed(state.iterations() * d.n);
}

void BM_GnuSortRandom(benchmark::State& s) { gnuSort(s, Shape::kRandom, false); }
void BM_GnuSortRandomOneThread(benchmark::State& s) { gnuSort(s, Shape::kRandom, true); }
void BM_GnuSortVariable(benchmark::State& s) { gnuSort(s, Shape::kVariable, true); }

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Registered in data-set order so that each 10M load is built once.
BENCHMARK(BM_SortLoadRandom)->Apply(sizes);
BENCHMARK(BM_KernelOnlyRandom)->Apply(sizes);
BENCHMARK(BM_StableSortMemcmp)->Apply(sizes);
BENCHMARK(BM_GnuSortRandom)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_GnuSortRandomOneThread)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_SortLoadSharedPrefix)->Apply(sizes);
BENCHMARK(BM_SortLoadAllEqual)->Apply(sizes);
BENCHMARK(BM_SortLoadVariable)->Apply(sizes);
BENCHMARK(BM_KernelOnlyVariable)->Apply(sizes);
BENCHMARK(BM_GnuSortVariable)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_SortLoadTranslated)->Apply(sizes);
BENCHMARK(BM_SortLoadNullable)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
