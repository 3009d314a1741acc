// The merge loop of plain byte keys with and without offset-value codes, on the same strings:
// K sorted strings of gensort-style 100-byte records (10-byte printable key), merged in memory
// into output blocks of 4096 record addresses until every string is done. The plain loop walks
// every node with a key comparison; the offset-value loop decides most nodes from the codes.
// Arguments: strings per merge (records 2,000,000 in all) and how many leading key bytes come
// from only two values (keys that share long prefixes, as dates or account numbers do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"

namespace {

constexpr int kRecord = 100;
constexpr int kKey = 10;
constexpr int64_t kRecords = 2000000;

struct Strings {
  std::vector<unsigned char> storage;
  std::vector<std::vector<KeyAddress>> strings;
};

// Records in input order, cut into k strings each sorted by key and sequence.
Strings makeStrings(int k, int shared) {
  Strings s;
  const int span = kSequenceBytes + kRecord;
  s.storage.resize(static_cast<size_t>(kRecords) * span);
  std::mt19937_64 rng(1);
  std::vector<KeyAddress> all;
  for (int64_t r = 0; r < kRecords; ++r) {
    unsigned char* at = s.storage.data() + r * span;
    uint64_t seq = static_cast<uint64_t>(r);
    for (int i = 7; i >= 0; --i, seq >>= 8) at[i] = static_cast<unsigned char>(seq);
    unsigned char* data = at + kSequenceBytes;
    for (int i = 0; i < kKey; ++i) {
      data[i] = static_cast<unsigned char>(i < shared ? 'a' + rng() % 2 : 33 + rng() % 94);
    }
    std::memset(data + kKey, 'x', kRecord - kKey);
    all.push_back(data);
  }
  s.strings.resize(static_cast<size_t>(k));
  for (int64_t r = 0; r < kRecords; ++r) s.strings[static_cast<size_t>(r * k / kRecords)].push_back(all[r]);
  for (auto& str : s.strings) {
    std::sort(str.begin(), str.end(), [](KeyAddress a, KeyAddress b) {
      int c = std::memcmp(a, b, kKey);
      return c != 0 ? c < 0 : std::memcmp(a - kSequenceBytes, b - kSequenceBytes, 8) < 0;
    });
  }
  return s;
}

void runMerge(benchmark::State& state, bool offsetValue) {
  int handle = 0;
  vhinvocation_attach(&handle);
  vhmsgctl_set_initialiser(vhmsgctl_default_init);
  const int k = static_cast<int>(state.range(0));
  Strings s = makeStrings(k, static_cast<int>(state.range(1)));
  KeyPart key{};
  key.kind = kKeyBytes;
  key.length = kKey;
  SortRunState run{};
  RunModes modes{};
  run.context = vh_sort_core_context(&key, 1, 0, kRecord, ' ');
  run.recordLength = kRecord;
  run.modes = &modes;
  std::vector<KeyAddress> out(4096);
  uint64_t sum = 0;
  for (auto _ : state) {
    MergeControl* control = vh_merge_control_setup(&run, k);
    std::vector<RecordStorageArea> sets(static_cast<size_t>(k));
    std::vector<RecordStorageArea*> pointers(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
      sets[i].tableStart = s.strings[i].data();
      sets[i].entryCount = static_cast<int32_t>(s.strings[i].size());
      pointers[i] = &sets[i];
    }
    MergeOutputBlock block{out.data(), 4096, 0, nullptr};
    vh_init_merge_tree(control, pointers.data(), k, &block);
    for (;;) {
      int32_t result = offsetValue ? vh_merge_loop_ovc_bytes(control) : vh_merge_loop_bytes(control);
      control->state = result;
      sum += static_cast<uint64_t>(block.count);
      if (result == kMergeDone) break;
      if (result >= 0) sets[result].entryCount = 0;  // each string is one block
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRecords);
  vhmem_release_all();
  vhinvocation_free(&handle);
}

void PlainBytes(benchmark::State& state) { runMerge(state, false); }
void OffsetValueBytes(benchmark::State& state) { runMerge(state, true); }

}  // namespace

BENCHMARK(PlainBytes)->ArgsProduct({{8, 64, 512}, {0, 8}})->Unit(benchmark::kMillisecond);
BENCHMARK(OffsetValueBytes)->ArgsProduct({{8, 64, 512}, {0, 8}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
