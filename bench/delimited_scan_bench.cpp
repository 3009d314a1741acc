// Scanning delimited records: 1M comma-separated records of 10 and of 50 fields held in memory,
// scanned for all their separators by the scanner (one separator byte: a memchr loop inside) and
// by a plain memchr split loop over the same buffer, in the same run; the scan stopped after 3
// separators of 50-field records; records whose fields are quoted with doubled quotes inside,
// scanned with enclosure analysis, against the unquoted ones of the same field count. Every
// benchmark counts the allocations made while it scans (a global operator new that counts):
// "allocs/record" must stay 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "bench/counting_allocator.h"

namespace {

constexpr int kRecords = 1000000;

// All records back to back, with where each begins and ends.
struct Records {
  std::string bytes;
  std::vector<uint32_t> starts;  // kRecords + 1 entries
};

// Fields of 1-6 characters; quoted: each field enclosed, with a doubled quote inside.
Records makeRecords(int fields, bool quoted) {
  Records r;
  std::mt19937 random(static_cast<unsigned>(fields * 2 + (quoted ? 1 : 0)));
  r.bytes.reserve(static_cast<size_t>(kRecords) * static_cast<size_t>(fields) * (quoted ? 9 : 5));
  r.starts.reserve(kRecords + 1);
  for (int i = 0; i < kRecords; ++i) {
    r.starts.push_back(static_cast<uint32_t>(r.bytes.size()));
    for (int f = 0; f < fields; ++f) {
      if (f > 0) r.bytes.push_back(',');
      const int n = 1 + static_cast<int>(random() % 6);
      if (quoted) r.bytes.push_back('"');
      for (int k = 0; k < n; ++k) {
        r.bytes.push_back(static_cast<char>('a' + random() % 26));
        if (quoted && k == n / 2) r.bytes.append("\"\"");
      }
      if (quoted) r.bytes.push_back('"');
    }
  }
  r.starts.push_back(static_cast<uint32_t>(r.bytes.size()));
  return r;
}

const Records& records(int fields, bool quoted) {
  static Records ten = makeRecords(10, false);
  static Records fifty = makeRecords(50, false);
  static Records tenQuoted = makeRecords(10, true);
  if (quoted) return tenQuoted;
  return fields == 10 ? ten : fifty;
}

void finish(benchmark::State& state, const Records& r, uint64_t allocated, uint64_t found) {
  const auto passes = static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(passes * kRecords);
  state.SetBytesProcessed(passes * static_cast<int64_t>(r.bytes.size()));
  state.counters["allocs/record"] =
      static_cast<double>(allocated) / static_cast<double>(passes * kRecords);
  state.counters["separators/record"] =
      static_cast<double>(found) / static_cast<double>(passes * kRecords);
}

// The scanner with a capacity (0: every separator the records have).
void scanRecords(benchmark::State& state, int fields, bool quoted, int capacity) {
  const Records& r = records(fields, quoted);
  DelimitedFieldScanner scanner;
  scanner.define(1, kEncodingAscii, ",", 1, " \t", 2);
  if (quoted) scanner.addEnclosingCharacters("\"", "\"");
  scanner.setFieldCapacity(capacity > 0 ? capacity : fields);
  uint64_t found = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    const char* base = r.bytes.data();
    for (int i = 0; i < kRecords; ++i) {
      scanner.scan(base + r.starts[static_cast<size_t>(i)],
                   base + r.starts[static_cast<size_t>(i) + 1]);
      found += static_cast<uint64_t>(scanner.separatorCount());
    }
    benchmark::DoNotOptimize(found);
  }
  finish(state, r, bench_allocations.load() - before, found);
}

// The plain split loop: memchr for each comma, its offset kept in a fixed array.
void memchrSplit(benchmark::State& state, int fields) {
  const Records& r = records(fields, false);
  std::vector<uint32_t> offsets(static_cast<size_t>(fields));
  uint64_t found = 0;
  const uint64_t before = bench_allocations.load();
  for (auto _ : state) {
    const char* base = r.bytes.data();
    for (int i = 0; i < kRecords; ++i) {
      const char* start = base + r.starts[static_cast<size_t>(i)];
      const char* end = base + r.starts[static_cast<size_t>(i) + 1];
      const char* p = start;
      uint32_t n = 0;
      while (n < static_cast<uint32_t>(fields)) {
        const void* hit = std::memchr(p, ',', static_cast<size_t>(end - p));
        if (hit == nullptr) break;
        const auto* at = static_cast<const char*>(hit);
        offsets[n++] = static_cast<uint32_t>(at - start);
        p = at + 1;
      }
      found += n;
      benchmark::DoNotOptimize(offsets.data());
    }
    benchmark::DoNotOptimize(found);
  }
  finish(state, r, bench_allocations.load() - before, found);
}

void BM_MemchrSplit10(benchmark::State& state) { memchrSplit(state, 10); }
void BM_Scan10(benchmark::State& state) { scanRecords(state, 10, false, 0); }
void BM_MemchrSplit50(benchmark::State& state) { memchrSplit(state, 50); }
void BM_Scan50(benchmark::State& state) { scanRecords(state, 50, false, 0); }
void BM_Scan50Capacity3(benchmark::State& state) { scanRecords(state, 50, false, 3); }
void BM_Scan10DoubledQuotes(benchmark::State& state) { scanRecords(state, 10, true, 0); }

BENCHMARK(BM_MemchrSplit10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrSplit50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan50Capacity3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan10DoubledQuotes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
