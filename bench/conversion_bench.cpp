// Nanoseconds per conversion of each routine family, and per summary addition. Each iteration
// converts one value of a small varied set (so that branches see mixed signs and lengths); the
// time column is the time of one conversion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/conversions/vharith.h"
#include "engine/conversions/vhcvfix.h"

namespace {

constexpr size_t kValues = 256;

// kValues sources of one code, made by converting random signed values written as leading
// separate sign text of 11 bytes.
std::vector<std::string> sources(int32_t code, int32_t length) {
  std::mt19937_64 random(5);
  std::vector<std::string> out;
  ConversionStatus status{0, -1, -1};
  for (size_t i = 0; i < kValues; ++i) {
    int64_t value = static_cast<int64_t>(random() % 2000000000) - 1000000000;
    if (code == 1 || code == 9) value = value < 0 ? -value : value;
    std::string text = std::to_string(value < 0 ? -value : value);
    text = std::string(10 - text.size(), '0') + text;
    text.insert(text.begin(), value < 0 ? '-' : '+');
    if (code == 16) {
      out.push_back(text.substr(0, 8) + "." + text.substr(8));
      continue;
    }
    if (code == 22) {
      out.push_back(std::to_string(static_cast<double>(value) / 1000));
      continue;
    }
    std::string converted(static_cast<size_t>(length), '\0');
    vhcvfix(2, 11, code, length)(text.data(), 11, converted.data(), length, &status);
    out.push_back(converted);
  }
  return out;
}

void convert(benchmark::State& state, int32_t sourceCode, int32_t sourceLength,
             int32_t targetCode, int32_t targetLength) {
  std::vector<std::string> values = sources(sourceCode, sourceLength);
  ConversionRoutine routine = vhcvfix(sourceCode, static_cast<int32_t>(values[0].size()),
                                      targetCode, targetLength);
  char target[64];
  ConversionStatus status{0, -1, -1};
  size_t i = 0;
  for (auto _ : state) {
    const std::string& value = values[i++ % kValues];
    benchmark::DoNotOptimize(routine(value.data(), static_cast<int32_t>(value.size()), target,
                                     targetLength, &status));
    benchmark::ClobberMemory();
  }
}

void add(benchmark::State& state, int32_t code, int32_t length) {
  std::vector<std::string> values = sources(code, length);
  AddRoutine routine = vhadfix(code, length);
  ConversionStatus status{0, -1, -1};
  std::string total = values[0];
  size_t i = 0;
  for (auto _ : state) {
    // Mixed signs keep most totals in range; an overflow is a status like any other.
    benchmark::DoNotOptimize(routine(total.data(), values[i++ % kValues].data(), length, &status));
    benchmark::ClobberMemory();
  }
}

void addDouble(benchmark::State& state) {
  double total = 0;
  double value = 1.25;
  ConversionStatus status{0, -1, -1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(vh_add_double(&total, &value, 8, &status));
    value = -value;
  }
}

}  // namespace

// Sign-carrying decimals.
BENCHMARK_CAPTURE(convert, separate_to_separate, 2, 11, 2, 12);
BENCHMARK_CAPTURE(convert, zoned_to_separate, 3, 10, 2, 11);
BENCHMARK_CAPTURE(convert, separate_to_packed, 2, 11, 6, 6);
BENCHMARK_CAPTURE(convert, zoned_to_packed, 5, 10, 6, 6);
BENCHMARK_CAPTURE(convert, separate_to_int32, 2, 11, 8, 4);
BENCHMARK_CAPTURE(convert, separate_to_int64, 2, 11, 8, 8);
BENCHMARK_CAPTURE(convert, separate_to_double, 2, 11, 11, 8);
BENCHMARK_CAPTURE(convert, separate_to_key, 2, 11, 0, 8);
// Unsigned decimals and binary integers.
BENCHMARK_CAPTURE(convert, unsigned_decimal_to_uint32, 1, 10, 9, 4);
BENCHMARK_CAPTURE(convert, int32_to_separate, 8, 4, 2, 11);
BENCHMARK_CAPTURE(convert, int64_to_separate, 8, 8, 2, 21);
BENCHMARK_CAPTURE(convert, int32_to_packed, 8, 4, 6, 6);
BENCHMARK_CAPTURE(convert, uint32_to_unsigned_decimal, 9, 4, 1, 10);
BENCHMARK_CAPTURE(convert, int32_to_key, 8, 4, 0, 4);
// Packed decimals.
BENCHMARK_CAPTURE(convert, packed_to_separate, 6, 6, 2, 12);
BENCHMARK_CAPTURE(convert, packed_to_int64, 6, 6, 8, 8);
BENCHMARK_CAPTURE(convert, packed_to_key, 6, 6, 0, 7);
// Edited numerics.
BENCHMARK_CAPTURE(convert, edited_to_separate, 16, 12, 2, 12);
BENCHMARK_CAPTURE(convert, edited_to_int64, 16, 12, 8, 8);
BENCHMARK_CAPTURE(convert, edited_to_double, 16, 12, 11, 8);
BENCHMARK_CAPTURE(convert, edited_to_edited, 16, 12, 16, 14);
// Floating point and scientific notation.
BENCHMARK_CAPTURE(convert, double_to_edited, 11, 8, 16, 24);
BENCHMARK_CAPTURE(convert, double_to_separate, 11, 8, 2, 12);
BENCHMARK_CAPTURE(convert, double_to_int64, 11, 8, 8, 8);
BENCHMARK_CAPTURE(convert, double_to_scientific, 11, 8, 22, 24);
BENCHMARK_CAPTURE(convert, double_to_key, 11, 8, 0, 8);
BENCHMARK_CAPTURE(convert, scientific_to_double, 22, 16, 11, 8);
// Summary additions.
BENCHMARK_CAPTURE(add, packed, 6, 6);
BENCHMARK_CAPTURE(add, separate_sign, 2, 11);
BENCHMARK_CAPTURE(add, zoned, 3, 10);
BENCHMARK_CAPTURE(add, int64, 8, 8);
BENCHMARK_CAPTURE(add, int32, 8, 4);
BENCHMARK(addDouble);

BENCHMARK_MAIN();
