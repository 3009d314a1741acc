// The length-descriptor and null-terminator decorators, with and without an inner converter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ValueHandling/LenDescFormatToPlainFormatConverter.h"
#include "common/ValueHandling/NullTerminatedFormatToPlainFormatConverter.h"
#include "common/ValueHandling/PlainFormatToLenDescFormatConverter.h"
#include "common/ValueHandling/PlainFormatToNullTerminatedFormatConverter.h"

namespace {

// Upper-cases ASCII letters into the room given; 258 when the room is short.
class UpperCaser : public ValueFormatConverter {
 public:
  // Answers false and leaves the length unset, so a decorator gets no size estimate from this
  // inner converter.
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sl, void* target,
                           std::uint32_t& tl) override {
    auto* s = static_cast<const unsigned char*>(source);
    auto* t = static_cast<unsigned char*>(target);
    // Only the shorter of the two lengths is converted, while sl keeps its value: the source
    // counts as used up even when the target was too short.
    std::uint32_t n = sl < tl ? sl : tl;
    for (std::uint32_t i = 0; i < n; ++i) t[i] = static_cast<unsigned char>(std::toupper(s[i]));
    ConversionStatus status = sl > tl ? 258 : 0;
    tl = n;
    return status;
  }
};

// Builds a two-byte count in the host's byte order followed by the payload. The count is a
// separate argument so that a test can make it disagree with the payload's real size.
std::vector<unsigned char> withDescriptor(const std::string& payload, std::uint16_t count) {
  std::vector<unsigned char> value(2 + payload.size());
  std::memcpy(value.data(), &count, 2);
  std::memcpy(value.data() + 2, payload.data(), payload.size());
  return value;
}

// Each case runs with or without the inner converter and must give the same lengths either way.
// The 600-byte payloads need both bytes of the count, since one byte ends at 255.
TEST(LengthDescriptorConvertersTest, DescriptorSourcesGiveTheirPayload) {
  struct Case {
    std::string payload;
    std::uint32_t room;
    bool inner;
    std::string out;
    std::uint32_t targetLength;
    ConversionStatus status;
  } cases[] = {
      {"", 10, false, "", 0, 0},
      {"abc", 10, false, "abc", 3, 0},
      {"abc", 2, false, "ab", 2, 258},
      {"abc", 10, true, "ABC", 3, 0},
      {std::string(600, 'x'), 600, false, std::string(600, 'x'), 600, 0},
      {std::string(600, 'y'), 600, true, std::string(600, 'Y'), 600, 0},
  };
  for (const auto& c : cases) {
    auto source = withDescriptor(c.payload, static_cast<std::uint16_t>(c.payload.size()));
    // The extra byte past the room given is a guard: it must still be 0xEE after the call.
    std::vector<unsigned char> target(c.room + 1, 0xEE);
    // With "abc" the length passed is 2 + 3 + 5 = 10, and the converter must lower it to 5, the
    // part the descriptor covers.
    std::uint32_t sourceLength = source.size() + 5;  // the caller may give more than the value
    source.resize(sourceLength);
    std::uint32_t targetLength = c.room;
    LenDescFormatToPlainFormatConverter converter(c.inner ? new UpperCaser : nullptr);
    ConversionStatus status = converter.convert(source.data(), sourceLength, target.data(), targetLength);
    EXPECT_EQ(status, c.status);
    // Holds for the cut case as well: "abc" into 2 bytes still reports all 5 source bytes as used.
    EXPECT_EQ(sourceLength, c.payload.size() + 2);
    EXPECT_EQ(targetLength, c.targetLength);
    EXPECT_EQ(std::string(target.begin(), target.begin() + c.out.size()), c.out);
    EXPECT_EQ(target[c.room], 0xEE);
  }
}

TEST(LengthDescriptorConvertersTest, CountBeyondTheSourceIsInvalid) {
  // The descriptor claims 40 bytes where only 3 follow, so believing it would read past the end of
  // the source.
  auto source = withDescriptor("abc", 40);
  std::uint32_t sourceLength = source.size();
  unsigned char target[64];
  std::uint32_t targetLength = sizeof target;
  LenDescFormatToPlainFormatConverter decorator(nullptr);
  EXPECT_EQ(decorator.convert(source.data(), sourceLength, target, targetLength), 65282);
  ValueFormatConverterWithImp<LenDescFormatToPlainFormatConversionImp> copier;
  // One byte cannot even hold the descriptor. The length is set again because convert takes it by
  // reference and may have changed it.
  sourceLength = 1;
  EXPECT_EQ(copier.convert(source.data(), sourceLength, target, targetLength), 65282);
}

// The room includes the descriptor: 8 bytes leave 6 for data, so ten characters are cut to
// "abcdef" with a count of 6 and status 258. The count must state what was stored, not what the
// source held.
TEST(LengthDescriptorConvertersTest, DescriptorTargetsCountWhatFitted) {
  struct Case {
    std::string source;
    std::uint32_t room;
    bool inner;
    std::uint16_t count;
    ConversionStatus status;
  } cases[] = {
      {"abcdefghij", 8, false, 6, 258},
      {"abcdefghij", 8, true, 6, 258},
      {"abc", 8, false, 3, 0},
      {"", 8, true, 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> target(c.room + 1, 0xEE);
    std::uint32_t sourceLength = c.source.size();
    std::uint32_t targetLength = c.room;
    PlainFormatToLenDescFormatConverter converter(c.inner ? new UpperCaser : nullptr);
    ConversionStatus status = converter.convert(reinterpret_cast<const unsigned char*>(c.source.data()),
                                        sourceLength, target.data(), targetLength);
    std::uint16_t count;
    std::memcpy(&count, target.data(), 2);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(count, c.count);
    // The reported length covers the descriptor too, so an empty source gives 2 and not 0.
    EXPECT_EQ(targetLength, c.count + 2u);
    EXPECT_EQ(target[c.room], 0xEE);
  }
  std::uint32_t out = 0;
  // The length estimate adds the two descriptor bytes to the source length: 10 becomes 12.
  EXPECT_TRUE(PlainFormatToLenDescFormatConverter(nullptr).getOutputLength(10, out));
  EXPECT_EQ(out, 12u);
}

// Adding a terminator uses up one byte of the room, and removing it must leave it out of the
// result. The lengths are assigned anew before each call because they are passed by reference and
// come back changed.
TEST(LengthDescriptorConvertersTest, TerminatedValues) {
  unsigned char target[8];
  std::memset(target, 0xEE, sizeof target);
  std::uint32_t sourceLength = 5;
  std::uint32_t targetLength = 4;
  PlainFormatToNullTerminatedFormatConverter terminate(nullptr);
  // Five characters into 4 bytes: three are kept, the terminator takes the fourth, and 258 reports
  // the loss. The terminator is written even when the value is cut.
  EXPECT_EQ(terminate.convert(reinterpret_cast<const unsigned char*>("abcde"), sourceLength,
                              target, targetLength),
            258);
  EXPECT_EQ(targetLength, 4u);
  // The explicit length 4 brings the terminator into the comparison; a string built from the bare
  // literal would stop before it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), 4), std::string("abc\0", 4));
  EXPECT_EQ(target[4], 0xEE);

  PlainFormatToNullTerminatedFormatConverter upper(new UpperCaser);
  sourceLength = 2;
  targetLength = 8;
  EXPECT_EQ(upper.convert(reinterpret_cast<const unsigned char*>("ab"), sourceLength, target,
                          targetLength),
            0);
  // The reported target length is 3, so the terminator counts even though the inner converter
  // wrote only "AB".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), targetLength), std::string("AB\0", 3));

  NullTerminatedFormatToPlainFormatConverter strip(nullptr);
  // Length 1 over an empty literal passes the terminator alone, which must give an empty value and
  // not an error.
  sourceLength = 1;
  targetLength = 8;
  EXPECT_EQ(strip.convert(reinterpret_cast<const unsigned char*>(""), sourceLength, target,
                          targetLength),
            0);
  EXPECT_EQ(targetLength, 0u);
  // The 4 source bytes are "xyz" and its terminator. Only "xy" fits, yet the source length stays
  // 4.
  sourceLength = 4;
  targetLength = 2;
  EXPECT_EQ(strip.convert(reinterpret_cast<const unsigned char*>("xyz"), sourceLength, target,
                          targetLength),
            258);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(target), targetLength), "xy");
  EXPECT_EQ(sourceLength, 4u);
}

}  // namespace
