// Numbers from texts, numeric values of callers, alternate-zoned settings, literal and file
// specifications and open counters.
#include <climits>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhctvini.h"
#include "engine/conversions/vhvalsvc2.h"

#include "engine/definitions/RecLevelProcInfo.h"

namespace {

class ValueServiceTest : public DefinitionsTest {
 protected:
  // The operand's sign and magnitude as the constant image gives them.
  static std::string describe(ValueSpec* operand) {
    bool negative = false;
    ValueSpec* value = operand;
    // A negative number is not a negative constant but a one-operand arithmetic node with operator
    // 5 over the positive magnitude, so the sign is read from the structure and the magnitude from
    // node->left.
    if (operand->valueKind == 2) {
      const auto* node = static_cast<const ArithmeticNode*>(operand->node);
      if (node->nodeArity != 1 || node->op != 5) return "bad negation";
      negative = true;
      value = node->left;
    }
    void* bytes = nullptr;
    int32_t length = 0, type = 0, bitFlag = 0;
    vhctvini_constant_image(value, &bytes, &length, &type, &bitFlag);
    std::string magnitude;
    // Type 8 is a four-byte integer image and type 11 an eight-byte double. Another type leaves
    // the magnitude empty, so the description is just a sign and matches no expected text.
    if (type == 8) {
      int32_t v = 0;
      std::memcpy(&v, bytes, 4);
      magnitude = "int " + std::to_string(v);
    } else if (type == 11) {
      double v = 0;
      std::memcpy(&v, bytes, 8);
      // Written as "%.17g" would be, with a period whatever the process locale.
      char text[64];
      // Seventeen significant digits are enough to tell any two doubles apart, so a lost last bit
      // would show in the text.
      const std::to_chars_result written =
          std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
      // std::to_chars writes no terminating null; the returned pointer marks the end.
      magnitude = "double " + std::string(text, written.ptr);
    }
    return (negative ? "-" : "+") + magnitude;
  }
};

TEST_F(ValueServiceTest, TextToDoubleReadsWholeTextsOnly) {
  // Trailing characters set the error but the number read so far is still returned: "12x" gives 12
  // with error 1. An empty text gives 0 with error 1, so the value alone cannot show a failure.
  struct Case {
    std::string text;
    double value;
    int32_t error;
  } cases[] = {{"12.5", 12.5, 0}, {"12x", 12.0, 1}, {"-3e2", -300.0, 0}, {"", 0.0, 1}};
  for (const auto& c : cases) {
    int32_t error = -1;
    double value = 0;
    value = vh_text_to_double(c.text.data(), static_cast<int32_t>(c.text.size()), &error);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  int32_t error = 0;
  // The text is well formed, but its value is beyond the range of a double, and that counts as an
  // error as well.
  vh_text_to_double("1e999", 5, &error);
  EXPECT_EQ(error, 1);
}

TEST_F(ValueServiceTest, CallerNumbersKeepTheirExactValue) {
  // The magnitude decides the constant's type. 2147483648 is one more than the largest 32-bit
  // integer, so even -2147483648 is stored as a negated double, while -5 is a negated integer 5.
  struct Case {
    double value;
    std::string described;
  } cases[] = {
      {-5, "-int 5"},
      {7, "+int 7"},
      {-2147483648.0, "-double 2147483648"},
      {2147483648.0, "+double 2147483648"},
      {1.2345678901234567, "+double 1.2345678901234567"},
      {-0.5, "-double 0.5"},
  };
  for (const auto& c : cases) {
    ValueSpec operand{};
    std::string described;
    ASSERT_EQ(call([&](StateRecord*) {
                vhmodvnl(&operand, c.value);
                // The operand is described inside the same call, so an error raised by either step
                // shows up in the error number.
                described = describe(&operand);
              }).result.errorNumber,
              0);
    EXPECT_EQ(described, c.described) << c.value;
  }
  ValueSpec operand{};
  // The integer entry has the same edge: INT32_MIN cannot be negated in 32 bits, so its magnitude
  // must become a double first.
  vhmodvnl_int(&operand, INT32_MIN);
  EXPECT_EQ(describe(&operand), "-double 2147483648");
}

TEST_F(ValueServiceTest, SettingsSeparatorsAndCounters) {
  EXPECT_EQ(vh_get_alt_zoned_settings(), nullptr);
  EXPECT_FALSE(vh_alt_zoned_mode());
  int settings = 1;
  vh_set_alt_zoned_settings(&settings);
  EXPECT_EQ(vh_get_alt_zoned_settings(), &settings);
  EXPECT_TRUE(vh_alt_zoned_mode());
  // The setter keeps the pointer itself, and the mode is on while it is not null. It must be
  // cleared before the local variable goes out of scope.
  vh_set_alt_zoned_settings(nullptr);
  EXPECT_FALSE(vh_alt_zoned_mode());
  LiteralSpec separator{};
  vh_make_newline_separator(&separator);
  EXPECT_EQ(separator.kind, 5);
  EXPECT_EQ(std::string(separator.bytes, static_cast<size_t>(separator.length)), "\n");
  int32_t open = 3;
  // The counter is lowered in place by the second argument: 3 - 2 = 1.
  vhdellod(&open, 2);
  EXPECT_EQ(open, 1);
}

TEST_F(ValueServiceTest, OnlyInputOrganisationsHaveARecordLimitCheck) {
  for (int32_t code : {kLevelInputFixed, kLevelInputStream, kLevelInputVariable}) {
    RecLevelProcInfo input{};
    input.code = code;
    EXPECT_EQ(vhmorsl(&input), 1) << code;
  }
  RecLevelProcInfo output{};
  output.code = kLevelOutputFixed;
  // The refusal ends the process, so the death test runs it in a child process and matches the
  // pattern against what that child writes to standard error.
  EXPECT_DEATH(vhmorsl(&output), "1 in VHMORSL");
}

TEST_F(ValueServiceTest, FileSpecificationsCompareAndCopyDeeply) {
  FileSpecName name{1, "in.dat", 6, 0};
  // The second pair is built first because the first one points to it; the specification then
  // holds a list of two.
  FileSpecPair second{"cc", "dd", 2, 0, nullptr};
  FileSpecPair first{"aa", "bb", 2, 1, &second};
  FileSpec spec{&name, &first};
  FileSpec copy{};
  vh_file_spec_copy(&spec, &copy);
  EXPECT_NE(copy.name->bytes, name.bytes);
  EXPECT_EQ(vh_file_spec_equal(&spec, &copy), 1);
  // Changing the copy must break the equality. If the two lists shared their nodes, the change
  // would appear in both and they would still compare equal. It also shows that the comparison
  // goes beyond the first pair.
  copy.pairs->next->second = "dx";
  EXPECT_EQ(vh_file_spec_equal(&spec, &copy), 0);
  // The name is the same but the list starts at the second pair, so it has one pair against two.
  FileSpec shorter{&name, &second};
  EXPECT_EQ(vh_file_spec_equal(&spec, &shorter), 0);
  FileSpec unnamed{nullptr, nullptr};
  FileSpec alsoUnnamed{nullptr, nullptr};
  EXPECT_EQ(vh_file_spec_equal(&unnamed, &alsoUnnamed), 1);
  EXPECT_EQ(vh_file_spec_equal(&unnamed, &spec), 0);
}

}  // namespace
