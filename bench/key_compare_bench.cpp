// Compare-routine calls per second by key type, over 4096 random records compared pairwise:
// byte keys, packed decimals, binary integers and floating point in their normalised byte form
// (as the key set-up converts them), edited numbers compared as they stand, locale keys
// (strcoll under de_DE.UTF-8, else the C locale), and keys weighed by collating sequences whose
// weights are not one byte per byte (the multinational levels, a sequence ignoring characters),
// and UTF-16 keys by code point (the compare of a UTF-16LE field without collation).
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "engine/conversions/vhcolseq.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/sort/vhkeycmp.h"

namespace {

constexpr int kRecords = 4096;
constexpr int kRecordLength = 32;

// Random records; bytes 0-9 printable text, 10-17 a packed decimal (15 digits and a sign),
// 18-21 a big-endian integer with its sign bit flipped, 22-29 a normalised double.
struct Records {
  std::vector<unsigned char> area;
  Records() : area(static_cast<size_t>(kRecords) * kRecordLength) {
    std::mt19937_64 random(7);
    for (int i = 0; i < kRecords; ++i) {
      unsigned char* r = record(i);
      for (int k = 0; k < 10; ++k) r[k] = static_cast<unsigned char>('a' + random() % 26);
      for (int k = 10; k < 17; ++k)
        r[k] = static_cast<unsigned char>(((random() % 10) << 4) | (random() % 10));
      r[17] = static_cast<unsigned char>(((random() % 10) << 4) | (random() % 2 ? 0xC : 0xD));
      uint32_t integer = static_cast<uint32_t>(random()) ^ 0x80000000u;
      for (int k = 0; k < 4; ++k) r[18 + k] = static_cast<unsigned char>(integer >> (24 - 8 * k));
      uint64_t bits = random();
      for (int k = 0; k < 8; ++k) r[22 + k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
    }
  }
  unsigned char* record(int i) { return &area[static_cast<size_t>(i) * kRecordLength]; }
};

Records& records() {
  static Records r;
  return r;
}

void compareAll(benchmark::State& state, KeyPart part) {
  KeyDescList list{};
  list.padByte = ' ';
  list.partCount = 1;
  list.parts = &part;
  KeyCompareContext context{};
  context.keys = &list;
  context.fixedLength = kRecordLength;
  Records& r = records();
  int64_t calls = 0;
  int i = 0;
  for (auto _ : state) {
    const int j = (i * 2654435761u) % kRecords;
    benchmark::DoNotOptimize(vh_compare_records_by_keys(r.record(i), r.record(j), &context));
    i = (i + 1) % kRecords;
    ++calls;
  }
  state.SetItemsProcessed(calls);
}

KeyPart part(int16_t kind, int32_t offset, int32_t length) {
  KeyPart p{};
  p.kind = kind;
  p.offset = offset;
  p.length = length;
  return p;
}

void BM_ByteKey(benchmark::State& state) { compareAll(state, part(kKeyBytes, 0, 10)); }
void BM_PackedKey(benchmark::State& state) { compareAll(state, part(kKeyPacked, 10, 8)); }
void BM_BinaryIntegerKey(benchmark::State& state) { compareAll(state, part(kKeyBytes, 18, 4)); }
void BM_FloatKey(benchmark::State& state) { compareAll(state, part(kKeyBytes, 22, 8)); }

void BM_EditedNumericRoutine(benchmark::State& state) {
  static const char* texts[] = {"1,234.50", "999.99", "-0.50", "  12,000", "0.4", "-1,234.5"};
  NumericTextWorkArea area;
  vh_numeric_text_area_init(&area, '.', ',', 0);
  void* parameter = &area;
  int64_t calls = 0;
  int i = 0;
  for (auto _ : state) {
    const auto* a = reinterpret_cast<const unsigned char*>(texts[i % 6]);
    const auto* b = reinterpret_cast<const unsigned char*>(texts[(i + 1) % 6]);
    int32_t la = static_cast<int32_t>(std::strlen(texts[i % 6]));
    int32_t lb = static_cast<int32_t>(std::strlen(texts[(i + 1) % 6]));
    benchmark::DoNotOptimize(vh_compare_edited_numeric(a, b, &la, &lb, &parameter));
    ++i;
    ++calls;
  }
  state.SetItemsProcessed(calls);
}

void BM_LocaleKey(benchmark::State& state) {
  if (std::setlocale(LC_COLLATE, "de_DE.UTF-8") == nullptr) std::setlocale(LC_COLLATE, "C");
  KeyPart p = part(kKeyRoutineFixed, 0, 10);
  p.routine = &vh_locale_compare_lengths;
  compareAll(state, p);
  std::setlocale(LC_COLLATE, "C");
}

// The multinational composite: base letters, accents and case, level by level.
void BM_MultinationalKey(benchmark::State& state) {
  KeyPart p = part(kKeyRoutineFixed, 0, 10);
  p.routine = &vh_compare_weight_strings;
  p.parameter = const_cast<CollationTable*>(vh_standard_collation(5));
  compareAll(state, p);
}

// One weight per byte with 'a', 'e' and 'o' ignored, as NULLCHAR gives.
void BM_IgnoringKey(benchmark::State& state) {
  static uint8_t weights[256];
  static uint8_t lengths[256];
  for (int b = 0; b < 256; ++b) {
    weights[b] = static_cast<uint8_t>(b);
    lengths[b] = b == 'a' || b == 'e' || b == 'o' ? 0 : 1;
  }
  static CollationTable table{};
  table.width = 1;
  table.weights = weights;
  table.lengths = lengths;
  KeyPart p = part(kKeyRoutineFixed, 0, 10);
  p.routine = &vh_compare_weight_strings;
  p.parameter = &table;
  compareAll(state, p);
}

// Ten bytes of text read as five UTF-16 units in host order, by code point.
void BM_Utf16CodePointKey(benchmark::State& state) {
  UnicodeComparator* comparator = newUnicodeComparator();
  UnicodeComparisonContext context{comparator, 1, nullptr, 0};
  KeyPart p = part(kKeyRoutineFixed, 0, 10);
  p.routine = reinterpret_cast<KeyCompareRoutine>(&unicode_compare_utf16);
  p.parameter = &context;
  compareAll(state, p);
  delete comparator;
}

BENCHMARK(BM_ByteKey);
BENCHMARK(BM_PackedKey);
BENCHMARK(BM_BinaryIntegerKey);
BENCHMARK(BM_FloatKey);
BENCHMARK(BM_EditedNumericRoutine);
BENCHMARK(BM_LocaleKey);
BENCHMARK(BM_MultinationalKey);
BENCHMARK(BM_IgnoringKey);
BENCHMARK(BM_Utf16CodePointKey);

}  // namespace

BENCHMARK_MAIN();
