// The comparison sort kernels over one million 100-byte records with a 10-byte key: one fixed
// part (class 2), the same key as two parts, the key as bytes to the record's end (class 1), a
// located 16-bit key (class 3) and a case-blind table (class 5); std::sort over memcmp for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhqsort.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kRecordLength = 100;
constexpr int kStride = kRecordLength + 2;

// Records behind a 2-byte big-endian length; bytes 0-3 hold a 16-bit header locating 10 bytes
// at 20 of the data; bytes 4-13 the fixed key; the key bytes are printable and random.
struct Load {
  std::vector<unsigned char> area;
  std::vector<KeyAddress> entries;
  Load() : area(static_cast<size_t>(kRecords) * kStride) {
    std::mt19937 random(1);
    for (int i = 0; i < kRecords; ++i) {
      unsigned char* r = &area[static_cast<size_t>(i) * kStride];
      r[0] = 0;
      r[1] = kStride;
      for (int k = 2; k < kStride; ++k) r[k] = static_cast<unsigned char>('!' + random() % 90);
      uint16_t header[2] = {22, 10};
      std::memcpy(r + 2, header, sizeof header);
      std::memcpy(r + 22, r + 6, 10);
      entries.push_back(r + 2);
    }
  }
};

const Load& load() {
  static Load l;
  return l;
}

KeyPart part(int16_t kind, int32_t offset, int32_t length) {
  KeyPart p{};
  p.kind = kind;
  p.offset = offset;
  p.length = length;
  return p;
}

void runKernel(benchmark::State& state, void (*kernel)(KeyAddress*, int32_t, KeyCompareContext*),
               std::vector<KeyPart> parts, uint8_t pad = ' ') {
  KeyDescList list{};
  list.padByte = pad;
  list.partCount = static_cast<int16_t>(parts.size());
  list.parts = parts.data();
  KeyCompareContext context{};
  context.keys = &list;
  context.lengthPrefixDistance = 2;
  std::vector<KeyAddress> entries;
  for (auto _ : state) {
    state.PauseTiming();
    entries = load().entries;
    state.ResumeTiming();
    kernel(entries.data(), static_cast<int32_t>(entries.size()), &context);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FixedBytesOnePart(benchmark::State& state) {
  runKernel(state, &vh_qsort_fixed_bytes, {part(kKeyBytes, 4, 10)});
}
BENCHMARK(BM_FixedBytesOnePart)->Unit(benchmark::kMillisecond);

void BM_FixedBytesTwoParts(benchmark::State& state) {
  runKernel(state, &vh_qsort_fixed_bytes, {part(kKeyBytes, 4, 4), part(kKeyBytes, 8, 6)});
}
BENCHMARK(BM_FixedBytesTwoParts)->Unit(benchmark::kMillisecond);

void BM_GeneralBytesToEnd(benchmark::State& state) {
  runKernel(state, &vh_qsort_general, {part(kKeyBytesToEnd, 4, 10)});
}
BENCHMARK(BM_GeneralBytesToEnd)->Unit(benchmark::kMillisecond);

void BM_VarBytesLocated(benchmark::State& state) {
  runKernel(state, &vh_qsort_var_bytes, {part(kKeyLocated16, 0, -1)}, 0);
}
BENCHMARK(BM_VarBytesLocated)->Unit(benchmark::kMillisecond);

void BM_TranslatedFixed(benchmark::State& state) {
  static std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
  }();
  KeyPart p = part(kKeyRoutineFixed, 4, 10);
  p.routine = &vh_compare_collated;
  p.parameter = table.data();
  runKernel(state, &vh_qsort_translated, {p});
}
BENCHMARK(BM_TranslatedFixed)->Unit(benchmark::kMillisecond);

void BM_StdSortMemcmp(benchmark::State& state) {
  std::vector<KeyAddress> entries;
  for (auto _ : state) {
    state.PauseTiming();
    entries = load().entries;
    state.ResumeTiming();
    std::sort(entries.begin(), entries.end(), [](const unsigned char* a, const unsigned char* b) {
      return std::memcmp(a + 4, b + 4, 10) < 0;
    });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StdSortMemcmp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
