// Conversions per second of the number converters: thru-digits (packed decimal to zoned),
// built-in machine types (double to int), edited numeric text into an int and an int into
// edited numeric text, and one converter shared by several threads. Each iteration converts
// one value of a varied set of 256.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ValueHandling/BinaryIntegerConversion.h"
#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/NumberConverterCreators.h"
#include "common/ValueHandling/EditedNumericTargetConversion.h"
#include "common/ValueHandling/ThruDigitsNumberConversion.h"

namespace {

// Each benchmark walks its sources with i++ % kValues, so every source vector has to hold this
// many entries. They do because each is built from values().
constexpr size_t kValues = 256;

// The fixed seed gives every run and every benchmark the same values. They lie between -1000000000
// and 999999999, so they fit an int32_t and have at most 10 digits.
std::vector<int64_t> values() {
  std::mt19937_64 random(11);
  std::vector<int64_t> out;
  for (size_t i = 0; i < kValues; ++i) {
    out.push_back(static_cast<int64_t>(random() % 2000000000) - 1000000000);
  }
  return out;
}

// Packed decimals of 6 bytes (11 digits) with scale 2.
std::vector<std::string> packedSources() {
  std::vector<std::string> out;
  for (int64_t v : values()) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    // With at most 10 digits coming in, at least one zero is added and the subtraction cannot
    // wrap. 12345 becomes 00000012345.
    digits = std::string(11 - digits.size(), '0') + digits;
    std::string packed(6, '\0');
    for (int k = 0; k < 11; ++k) {
      // An even k fills the high half of byte k / 2 and an odd k the low half. The |= below relies
      // on the bytes having started at zero.
      const int nibble = digits[static_cast<size_t>(k)] - '0';
      packed[static_cast<size_t>(k / 2)] |= static_cast<char>(k % 2 == 0 ? nibble << 4 : nibble);
    }
    // The eleventh digit leaves the low half of the last byte free for the sign. 12345 ends in the
    // bytes 34 5C and -12345 in 34 5D.
    packed[5] |= static_cast<char>(v < 0 ? 0x0D : 0x0C);
    out.push_back(packed);
  }
  return out;
}

void ThruDigitsPackedToZoned(benchmark::State& state) {
  std::unique_ptr<ValueFormatConverterImp> converter(
      newThruDigitsNumberConverter(DecimalForm::PD, DecimalForm::ZD));
  // The scale is set before the first conversion. The cast to a reference throws std::bad_cast if
  // the converter lacks these properties, so it cannot go on with a null pointer.
  dynamic_cast<ThruDigitsNumberConverterProperties&>(*converter).getDecoder().getOptions()->scale = 2;
  const std::vector<std::string> sources = packedSources();
  unsigned char target[12];
  size_t i = 0;
  for (auto _ : state) {
    const std::string& source = sources[i++ % kValues];
    // Both lengths are set anew for each call, so no call depends on what an earlier one left in
    // them.
    uint32_t sourceLength = 6;
    uint32_t targetLength = sizeof target;
    benchmark::DoNotOptimize(converter->convert(source.data(), sourceLength, target, targetLength));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ThruDigitsPackedToZoned);

void BuiltInDoubleToInt(benchmark::State& state) {
  BuiltInCTypesConverterCreator creator(&typeid(BinaryFloatArchitecture), 8,
                                        &typeid(IntArchitecture), 4);
  std::unique_ptr<ValueFormatConverter> converter(creator.createConverter());
  std::vector<double> sources;
  // Dividing by 7 usually leaves a fraction, and the largest magnitude, about 142857143, still
  // fits the int32_t target.
  for (int64_t v : values()) sources.push_back(static_cast<double>(v) / 7.0);
  int32_t target = 0;
  size_t i = 0;
  for (auto _ : state) {
    uint32_t sourceLength = 8;
    uint32_t targetLength = 4;
    benchmark::DoNotOptimize(
        converter->convert(&sources[i++ % kValues], sourceLength, &target, targetLength));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BuiltInDoubleToInt);

void EditedNumericTextToInt(benchmark::State& state) {
  EditedNumericToBuiltInCIntegerTypeConverter<int32_t> converter;
  static_cast<EditedNumericDecodingOptions*>(
      converter.getConversionInfo()->getDecodingOptions())->setCharacters(".", 1, ",", 1);
  std::vector<std::string> sources;
  // The integer division cuts toward zero, so 123456 becomes two blanks and 1234.5. The texts
  // differ in length, which is why the loop takes the source length from each string.
  for (int64_t v : values()) sources.push_back("  " + std::to_string(v / 100) + ".5");
  int32_t target = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::string& source = sources[i++ % kValues];
    uint32_t sourceLength = static_cast<uint32_t>(source.size());
    uint32_t targetLength = 4;
    benchmark::DoNotOptimize(converter.convert(source.data(), sourceLength, &target, targetLength));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EditedNumericTextToInt);

void IntToEditedNumericText(benchmark::State& state) {
  BuiltInCIntegerTypeToEditedNumericConverter<int32_t> converter;
  auto* info = static_cast<BuiltInCIntegerTypeToEditedNumericConversionInfo*>(
      converter.getConversionInfo());
  info->decimalCharacter = '.';
  info->setFixedLayout(14, 10, 2);
  info->scale = 2;
  std::vector<int32_t> sources;
  for (int64_t v : values()) sources.push_back(static_cast<int32_t>(v));
  char target[16];
  size_t i = 0;
  for (auto _ : state) {
    uint32_t sourceLength = 4;
    // This is the same width of 14 that setFixedLayout was given; the buffer is two bytes larger.
    uint32_t targetLength = 14;
    benchmark::DoNotOptimize(
        converter.convert(&sources[i++ % kValues], sourceLength, target, targetLength));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IntToEditedNumericText);

// One converter, shared read-only by every benchmark thread.
ValueFormatConverterImp* sharedConverter() {
  // A function-local static is initialized once even when several threads arrive together, and the
  // others wait for it. The scale is therefore set before any thread gets the pointer. The
  // converter is not deleted and lasts until the process ends.
  static ValueFormatConverterImp* converter = [] {
    ValueFormatConverterImp* made = newThruDigitsNumberConverter(DecimalForm::PD, DecimalForm::ZD);
    dynamic_cast<ThruDigitsNumberConverterProperties&>(*made).getDecoder().getOptions()->scale = 2;
    return made;
  }();
  return converter;
}

void ThruDigitsSharedByThreads(benchmark::State& state) {
  ValueFormatConverterImp* converter = sharedConverter();
  const std::vector<std::string> sources = packedSources();
  unsigned char target[12];
  // Threads start 17 values apart (0, 17, 34, 51), so they convert different values at the same
  // time. Sources and target belong to each thread; the converter is what they share.
  size_t i = static_cast<size_t>(state.thread_index()) * 17;
  for (auto _ : state) {
    const std::string& source = sources[i++ % kValues];
    uint32_t sourceLength = 6;
    uint32_t targetLength = sizeof target;
    benchmark::DoNotOptimize(converter->convert(source.data(), sourceLength, target, targetLength));
    benchmark::DoNotOptimize(target);
  }
  state.SetItemsProcessed(state.iterations());
}
// Rates are taken from wall time, so the runs with one and four threads can be compared for how
// well the shared converter scales.
BENCHMARK(ThruDigitsSharedByThreads)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
