// Decimal numbers through the converter choice: packed, zoned and edited numerics with their
// scale, sign nibbles and sign characters; Python's decimal module checks random values.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"

namespace TALVANE_UNITY_ID {

using Designation = std::function<void(ValueFormatDesignator&)>;

// Holds the target bytes up to the length the converter reported, along with its status.
struct Result {
  std::string bytes;
  ConversionStatus status;
};

// One creator serves both sides, so the source format is taken out before the target is
// designated. The target length comes from the format itself and has to stay within the 64-byte
// buffer.
Result convert(const Designation& from, const Designation& to, const std::string& value) {
  ValueFormatCreatorImp creator;
  from(creator);
  std::unique_ptr<ValueFormat> source(creator.getValueFormat());
  to(creator);
  std::unique_ptr<ValueFormat> target(creator.getValueFormat());
  std::unique_ptr<ValueFormatConverter> converter(
      createValueFormatConverter(nullptr, *source, *target));
  // Without a converter the made-up text and status let the caller's comparisons fail instead of
  // dereferencing null.
  if (!converter) return {"<none>", -1};
  std::string out(64, '\xEE');
  std::uint32_t sourceLength = value.size();
  std::uint32_t targetLength = target->getByteLength();
  ConversionStatus status = converter->convert(value.data(), sourceLength, out.data(), targetLength);
  return {out.substr(0, targetLength), status};
}

// The first argument is the decimal character, the second the grouping text, empty here for no
// grouping.
const EditedNumericFormattingOptionsImp kPoint(".", "");

Designation packed(std::uint32_t length, std::int32_t scale) {
  return [=](ValueFormatDesignator& d) { d.designatePackedDecimal(length, scale); };
}
Designation edited(std::uint32_t length) {
  return [=](ValueFormatDesignator& d) { d.designateVariableEditedNumeric(kPoint, length, 9); };
}

// The last nibble is the sign: F, A and C read as positive, B and D as negative. The scale moves
// the decimal point: digits 12345 give 123.45 with scale 2, and scale -2 appends two zeros to give
// 1234500.
TEST(NumberConversionChoiceTest, PackedSignsAndScales) {
  struct Case {
    std::string bytes;
    std::int32_t scale;
    const char* text;
    ConversionStatus status;
  } cases[] = {
      {"\x5F", 0, "5", 0},
      {"\x5B", 0, "-5", 0},
      {"\x5A", 0, "5", 0},
      {"\x12\x34\x5C", 2, "123.45", 0},
      {"\x12\x34\x5C", -2, "1234500", 0},
      {"\x12\x34\x5D", 1, "-1234.5", 0},
  };
  for (const auto& c : cases) {
    Result r = convert(packed(c.bytes.size(), c.scale), edited(20), c.bytes);
    EXPECT_EQ(r.bytes, c.text) << c.text;
    EXPECT_EQ(r.status, c.status) << c.text;
  }
  // The low nibble 5 is a digit and not a sign, so the packed value is invalid.
  EXPECT_EQ(convert(packed(1, 0), edited(20), "\x55").status, 65282);
  // -0 is written with the positive sign nibble.
  EXPECT_EQ(convert(edited(4), packed(2, 0), "-0").bytes, std::string("\x00\x0C", 2));
}

// The fixed seed gives the same 40 values on every run, so a failure can be repeated.
TEST(NumberConversionChoiceTest, ZonedFormsAgreeWithPythonDecimal) {
  std::mt19937 random(11);
  std::string values;
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    // The cast to a signed type comes before the subtraction; in unsigned arithmetic the lower
    // half of the range would wrap instead of going negative. The values run from -1000000 to
    // 999999.
    long long v = static_cast<long long>(random() % 2000000) - 1000000;
    texts.push_back(std::to_string(v));
  }
  // Python renders each value as a 9-byte trailing-overpunch (form 0) and leading-separate text.
  std::string script = "import decimal\nfor t in [" ;
  for (const auto& t : texts) script += "'" + t + "',";
  // For -120 the padded digits are 000000120. The last digit 0 becomes '}' for a negative value,
  // giving "00000012}", and the second text is "-00000120", where the sign takes the place of the
  // first digit.
  script +=
      "]:\n  d=decimal.Decimal(t); s=str(abs(d)).rjust(9,'0'); neg=d<0\n"
      "  last='}JKLMNOPQR'[int(s[-1])] if neg else '{ABCDEFGHI'[int(s[-1])]\n"
      "  print(s[:-1]+last, ('-' if neg else '+')+s[1:])\n";
  // The script is passed inside double quotes, so it may contain only single quotes itself.
  FILE* pipe = popen(("python3 -c \"" + script + "\"").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64];
  size_t i = 0;
  while (fgets(line, sizeof line, pipe) && i < texts.size()) {
    // Each output line is 9 characters, a space and 9 more, which puts the second text at offset
    // 10.
    std::string tp(line, 9), ls(line + 10, 9);
    Result toTp = convert(edited(20),
                          [](auto& d) { d.designatePlainDecimalOverpunchedSign(9, 1, true, 9); },
                          texts[i]);
    EXPECT_EQ(toTp.bytes, tp) << texts[i];
    // Starts from Python's text and not from the result above, so a failure in the first
    // conversion does not carry over into this one.
    Result toLs = convert([](auto& d) { d.designatePlainDecimalOverpunchedSign(9, 1, true, 9); },
                          [](auto& d) { d.designatePlainDecimalSeparateSign(9, false, 9); }, tp);
    EXPECT_EQ(toLs.bytes, ls) << texts[i];
    ++i;
  }
  pclose(pipe);
  // popen succeeds once the shell starts, even if python3 cannot run. Comparing the number of
  // lines keeps the test from passing with nothing checked.
  EXPECT_EQ(i, texts.size());
}

}  // namespace TALVANE_UNITY_ID
