// The per-record result cache of function values: one function value (a node that matches a
// regular expression against 16 bytes and copies its first group, about the work of a small
// RegExReplace) used once, three times and three times with the cache switched off, per record.
// With the cache a record's second and third uses cost a bit test and a copy of the cache entry,
// so "three uses" should stay within 1.2 times "one use". Every benchmark counts the allocations
// made while it runs: "allocs/record" must stay 0.
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_allocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/RepeatedEvaluationMap.h"
#include "engine/functions/VHFunctionNode.h"

namespace {

constexpr int kRecords = 1 << 20;
constexpr int kLines = 4096;

// Matches ([a-z]+)([0-9]+) in the record and answers the digits before the letters.
struct MatchingNode : VHFunctionNode {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  unsigned char out[32] = {};
  VHFunctionNode* clone() const override { return nullptr; }
  std::int32_t getResultDataType() override { return 0; }
  bool hasConstantArguments() override { return false; }
  int evaluate(RecordInstance* record, ValueEvaluationState*, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat*,
               std::int32_t* status) override {
    const auto* subject = reinterpret_cast<const unsigned char*>(record->data);
    std::int32_t n = 0;
    if (pcre2_match(code, subject, static_cast<PCRE2_SIZE>(record->length), 0, 0, match,
                    nullptr) > 0) {
      const PCRE2_SIZE* v = pcre2_get_ovector_pointer(match);
      std::memcpy(out, subject + v[4], v[5] - v[4]);
      n = static_cast<std::int32_t>(v[5] - v[4]);
      std::memcpy(out + n, subject + v[2], v[3] - v[2]);
      n += static_cast<std::int32_t>(v[3] - v[2]);
    }
    *value = out;
    *bitOffset = 0;
    *length = n;
    *status = 0;
    return 0;
  }
};

struct Fixture {
  int handle = 0;
  MatchingNode node;
  ProcessingDescriptor* value = nullptr;
  RepeatedEvaluationMap* map = nullptr;
  std::vector<std::string> lines;
  Fixture() {
    vhinvocation_attach(&handle);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);
    vhpiini();
    int error = 0;
    PCRE2_SIZE offset = 0;
    node.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("([a-z]+)([0-9]+)"),
                              PCRE2_ZERO_TERMINATED, PCRE2_DOTALL, &error, &offset, nullptr);
    pcre2_jit_compile(node.code, PCRE2_JIT_COMPLETE);
    node.match = pcre2_match_data_create_from_pattern(node.code, nullptr);
    value = vh_new_processing_descriptor(kDescFunctionValue);
    value->slot[0].pointer = &node;
    value->memoIndex = 1;
    // The value feeds three items of each record.
    CollectEvalInfoAction::CountMap counts{{1, 3}};
    map = repeatedevaluationmap_build(counts, CollectEvalInfoAction::CountMap{});
    std::mt19937 random(50);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < kLines; ++i) {
      std::string line;
      for (int j = 0; j < 16; ++j) line += alphabet[random() % 36];
      lines.push_back(line);
    }
  }
  ~Fixture() {
    pcre2_match_data_free(node.match);
    pcre2_code_free(node.code);
    vhpiini_term();
    vhclonedmemorymap_destroy();
    vhmem_release_all();
    vhinvocation_free(&handle);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run(benchmark::State& state, int uses, bool cached) {
  Fixture& f = fixture();
  RecordInstance record{};
  ValueEvaluationState evaluation;
  valueevaluationstate_init(&evaluation);
  record.valueMemo = cached ? repeatedevaluationmap_value_memo(f.map) : nullptr;
  const uint64_t before = bench_allocations.load();
  std::int64_t total = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRecords; ++r) {
      const std::string& line = f.lines[static_cast<size_t>(r & (kLines - 1))];
      record.data = line.data();
      record.length = 16;
      vh_value_memo_next_record(record.valueMemo);
      for (int u = 0; u < uses; ++u) {
        const unsigned char* bytes = nullptr;
        std::int32_t bit = 0;
        std::int32_t length = 0;
        std::int32_t status = 0;
        ValueResultFormat format = vh_empty_result_format();
        vhrvfld(f.value, &record, &evaluation, &bytes, &bit, &length, &format, &status);
        total += length;
      }
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["allocs/record"] =
      static_cast<double>(bench_allocations.load() - before) /
      static_cast<double>(state.iterations() * kRecords);
}

void OneUse(benchmark::State& state) { run(state, 1, true); }
void ThreeUsesCached(benchmark::State& state) { run(state, 3, true); }
void ThreeUsesUncached(benchmark::State& state) { run(state, 3, false); }

BENCHMARK(OneUse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ThreeUsesCached)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ThreeUsesUncached)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
