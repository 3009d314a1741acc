// Value extraction and collating weights: nanoseconds per vhrvfld evaluation of a small value
// tree (a zoned field converted to a 4-byte integer, fitted text) with the per-record memo on
// and off, where three consumers ask for the same node of each record; and bytes per second of
// the one-to-one (EBCDIC), one-to-two (an alternate sequence with a two-character equate) and
// two-to-two (an explicit order with a contraction) weight transforms over 64-byte values.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/fields/RecordInstance.h"
#include "engine/definitions/vhfldesc.h"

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

constexpr int kRecords = 4096;
constexpr int kRecordLength = 32;

std::vector<char> makeRecords() {
  std::vector<char> area(static_cast<size_t>(kRecords) * kRecordLength);
  std::mt19937 random(11);
  for (int i = 0; i < kRecords; ++i) {
    char* r = &area[static_cast<size_t>(i) * kRecordLength];
    for (int k = 0; k < 8; ++k) r[k] = static_cast<char>('0' + random() % 10);
    for (int k = 8; k < kRecordLength; ++k) r[k] = static_cast<char>('a' + random() % 26);
  }
  return area;
}

void* zeroed(int64_t n) {
  void* p = vhgtmef(n);
  std::memset(p, 0, static_cast<size_t>(n));
  return p;
}

// An unsigned decimal of 8 digits converted to a 4-byte unsigned integer.
ProcessingDescriptor* conversionTree() {
  ProcessingDescriptor* field = vh_new_field_descriptor(0, 0, 8, 1, ' ', 1, nullptr, 0);
  ProcessingDescriptor* conv = vh_new_processing_descriptor(kDescConverted);
  conv->slot[kConvSlotChild].descriptor = field;
  conv->slot[kConvSlotSourceType].word = 1;
  conv->slot[kConvSlotSourceLength].word = 8;
  conv->slot[kConvSlotTarget].pointer = zeroed(4);
  conv->routine = reinterpret_cast<void*>(vhcvfix(1, 8, 9, 4));
  conv->dataType = 9;
  conv->length = 4;
  conv->memoIndex = 0;
  return conv;
}

void BM_Extraction(benchmark::State& state) {
  invocation();
  const bool memo = state.range(0) != 0;
  static const std::vector<char> area = makeRecords();
  ProcessingDescriptor* node = conversionTree();
  RecordInstance record{};
  record.valueMemo = memo ? vh_new_value_memo(1) : nullptr;
  ValueEvaluationState evaluation{};
  evaluation.conversionFlag = 1;
  const unsigned char* value = nullptr;
  int32_t bit = 0;
  int32_t length = 0;
  int32_t valueState = 0;
  ValueResultFormat format{};
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      record.data = &area[static_cast<size_t>(i) * kRecordLength];
      record.length = kRecordLength;
      vh_value_memo_next_record(record.valueMemo);
      for (int consumer = 0; consumer < 3; ++consumer) {
        vhrvfld(node, &record, &evaluation, &value, &bit, &length, &format, &valueState);
        benchmark::DoNotOptimize(value);
      }
      evaluations += 3;
    }
  }
  state.counters["ns/evaluation"] = benchmark::Counter(
      static_cast<double>(evaluations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Extraction)->Arg(0)->Arg(1)->ArgNames({"memo"});

void runTransform(benchmark::State& state, const CollationTable* table) {
  constexpr int kValues = 1024;
  constexpr int kLength = 64;
  std::vector<uint8_t> input(static_cast<size_t>(kValues) * kLength);
  std::mt19937 random(5);
  for (auto& b : input) b = static_cast<uint8_t>("abcdefghchxyz ABCH0123"[random() % 22]);
  std::vector<uint8_t> output(static_cast<size_t>(kLength) * table->width);
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      vh_collation_transform(table, &input[static_cast<size_t>(i) * kLength], kLength,
                             output.data(), 0);
      benchmark::DoNotOptimize(output.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kValues * kLength);
}

void BM_Weights1to1(benchmark::State& state) {
  invocation();
  runTransform(state, vh_standard_collation(2));
}
BENCHMARK(BM_Weights1to1);

void BM_Weights1to2(benchmark::State& state) {
  invocation();
  AlternateSequence* seq = vh_new_alternate_sequence();
  seq->baseCode = 1;
  CollatingChange* change = vhisqchg(nullptr, 0);
  SequenceChangeElement* x = vh_new_sequence_change_element();
  x->first[0] = 'x';
  x->secondTwoBytes = 1;
  x->second[0] = 'k';
  x->second[1] = 's';
  change->elements = x;
  seq->changes = change;
  runTransform(state, vhasini(seq)->table);
}
BENCHMARK(BM_Weights1to2);

void BM_Weights2to2(benchmark::State& state) {
  invocation();
  AlternateSequence* seq = vh_new_alternate_sequence();
  seq->baseCode = 0;
  seq->highLow = 1;
  SequenceCharacter* last = nullptr;
  for (const char* item : {"a", "b", "c", "ch", "d", "h"}) {
    SequenceCharacter* c = vh_new_sequence_character();
    c->bytes[0] = static_cast<unsigned char>(item[0]);
    if (item[1] != 0) {
      c->kind = 1;
      c->bytes[1] = static_cast<unsigned char>(item[1]);
    }
    if (last == nullptr) seq->baseCharacters = c;
    else last->next = c;
    last = c;
  }
  runTransform(state, vhasini(seq)->table);
}
BENCHMARK(BM_Weights2to2);

}  // namespace

BENCHMARK_MAIN();
