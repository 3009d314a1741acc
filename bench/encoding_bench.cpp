// Throughput of the text conversions on 64 MiB of text: UTF-8 to UTF-16 (plain ASCII text and
// mixed European/Asian text) and ASCII/EBCDIC table translation. Bytes counted are source bytes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/UtfConversions.h"

namespace {

constexpr size_t kTextBytes = 64u << 20;

// 64 MiB of text repeating the sample; the last partial sample is cut at a character start.
std::string makeText(const std::string& sample) {
  // Repeats whole samples only and fills the rest with blanks, so no multi-byte character is
  // split. The 81-byte ASCII sample fits 828504 times into 67108864 bytes and leaves 40 blanks.
  // The sample must not be empty, or the loop would never end.
  std::string text;
  text.reserve(kTextBytes);
  while (text.size() + sample.size() <= kTextBytes) text += sample;
  text.append(kTextBytes - text.size(), ' ');
  return text;
}

const std::string& asciiText() {
  // Built on first use and kept, so later runs of a benchmark reuse the same text.
  static const std::string text = makeText(
      "2024-06-11;ORDER-000172;Stockholm;Customer name, street 12;  1234.56;SEK;shipped\n");
  return text;
}

const std::string& mixedText() {
  // The literals are split because a hex escape takes in every hex digit after it: the b of
  // "benhavn" or the 12 of "12,50" would otherwise join the escape.
  static const std::string text = makeText(
      "K\xC3\xB8" "benhavn;M\xC3\xBC" "nchen;\xE6\x9D\xB1\xE4\xBA\xAC;\xE2\x82\xAC" "12,50;"
      "\xF0\x9F\x93\xA6 shipped\n");
  return text;
}

void utf8ToUtf16(benchmark::State& state, const std::string& text) {
  // One unit per source byte is enough: sequences of 1 to 3 bytes give one UTF-16 unit, those of 4
  // bytes give two.
  std::vector<uint16_t> target(text.size());
  for (auto _ : state) {
    // Capacity in bytes, set again for each pass because the call gets its address.
    uint32_t length = target.size() * 2;
    int status = convert_utf8_to_utf16(text.data(), text.size(), target.data(), &length);
    if (status != 0) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_Utf8ToUtf16Ascii(benchmark::State& state) { utf8ToUtf16(state, asciiText()); }
void BM_Utf8ToUtf16Mixed(benchmark::State& state) { utf8ToUtf16(state, mixedText()); }

void ebcdic(benchmark::State& state, int source, int target) {
  const std::string& text = asciiText();
  std::vector<unsigned char> in(text.begin(), text.end());
  // This preparation overwrites the input in place, before the timed loop. For source 11, the text
  // goes from 8 to 11 here, and only the way back is measured.
  if (source != 8) {
    // Start from the EBCDIC form of the text.
    std::unique_ptr<EbcdicAsciiConverter> toEbcdic(newEbcdicAsciiConverter(8, source));
    uint32_t length = in.size();
    toEbcdic->convert(in.data(), in.size(), in.data(), &length);
  }
  std::unique_ptr<EbcdicAsciiConverter> converter(newEbcdicAsciiConverter(source, target));
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    uint32_t length = out.size();
    converter->convert(in.data(), in.size(), out.data(), &length);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * in.size());
}

void BM_AsciiToCp037(benchmark::State& state) { ebcdic(state, 8, 11); }
void BM_Cp037ToAscii(benchmark::State& state) { ebcdic(state, 11, 8); }
void BM_AsciiToEbcdicDd(benchmark::State& state) { ebcdic(state, 8, 10); }

}  // namespace

BENCHMARK(BM_Utf8ToUtf16Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToUtf16Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiToCp037)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp037ToAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiToEbcdicDd)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
