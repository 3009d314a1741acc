// Comparison forms of hierarchy values: numbers of a field and constants as written order as
// their values and are equal exactly for equal values, whatever their bytes (the sign nibbles of
// a packed decimal, minus zero, a fraction written with more digits).
#include "engine/tasks/vhhrynode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"

namespace TALVANE_UNITY_ID {

// A packed decimal of the length's digits with the sign nibble.
std::string packed(const std::string& digits, int length, int sign) {
  std::string nibbles(static_cast<size_t>(2 * length - 1) - digits.size(), '0');
  nibbles += digits;
  std::string bytes(static_cast<size_t>(length), '\0');
  for (int i = 0; i < 2 * length - 1; ++i) {
    const int n = nibbles[static_cast<size_t>(i)] - '0';
    bytes[static_cast<size_t>(i / 2)] |= static_cast<char>(i % 2 == 0 ? n << 4 : n);
  }
  bytes[static_cast<size_t>(length - 1)] |= static_cast<char>(sign);
  return bytes;
}

// One value as the form reads it: field bytes, or a constant (an integer, a 16-byte packed
// decimal, a number's text).
struct Written {
  enum Kind { kField, kInteger, kPacked, kText } kind;
  std::string bytes;
  double number = 0;
};

std::string formOf(const HierarchyNodeOperations& operations, const Written& w) {
  std::string form(static_cast<size_t>(operations.formLength), '\0');
  auto* out = reinterpret_cast<unsigned char*>(form.data());
  bool made = false;
  if (w.kind == Written::kField) {
    made = vh_hierarchy_field_form(&operations,
                                   reinterpret_cast<const unsigned char*>(w.bytes.data()),
                                   static_cast<int32_t>(w.bytes.size()), out);
  } else {
    HierarchyValue value{};
    value.number = w.number;
    value.dataType = w.kind == Written::kInteger ? 13 : w.kind == Written::kPacked ? 6 : 16;
    if (w.kind != Written::kInteger) {
      value.bytes = w.bytes.data();
      value.length = static_cast<int32_t>(w.bytes.size());
    }
    made = vh_hierarchy_node_form(&operations, value, 0, out);
  }
  EXPECT_TRUE(made) << w.bytes;
  return form;
}

// Each group's forms are equal, and every group's above the one before.
void expectOrdered(const HierarchyNodeOperations& operations,
                   const std::vector<std::vector<Written>>& groups) {
  std::string before;
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::string first = formOf(operations, groups[g][0]);
    for (const Written& w : groups[g]) {
      EXPECT_EQ(formOf(operations, w), first) << "group " << g << ": " << w.bytes;
    }
    if (g > 0) EXPECT_LT(before, first) << "group " << g;
    before = first;
  }
}

TEST(HierarchyNodeForms, DecimalsOrderAsTheirValuesWhateverTheirBytesOrDigits) {
  HierarchyNodeOperations operations{};
  operations.kind = kHierarchyFormDecimal;
  operations.formLength = 41;
  operations.wholeDigits = 31;
  operations.fractionDigits = 9;
  operations.fieldType = kTypePacked;
  operations.fieldLength = 10;
  operations.toForm = vhcvfix(kTypePacked, 10, kTypePacked, 16);
  ASSERT_NE(operations.toForm, nullptr);
  using W = Written;
  const std::vector<std::vector<W>> groups = {
      {{W::kField, packed("12345678901234567", 10, 0xD)}},
      {{W::kText, "-1.5"}},
      {{W::kField, packed("1", 10, 0xD)}, {W::kField, packed("1", 10, 0xB)},
       {W::kText, "-1.000"}},
      {{W::kText, "-0.5"}},
      {{W::kField, packed("0", 10, 0xC)}, {W::kField, packed("0", 10, 0xD)},
       {W::kField, packed("0", 10, 0xF)}, {W::kInteger, "", 0}, {W::kText, "0.000"},
       {W::kText, "-0"}},
      {{W::kText, ".5"}},
      {{W::kField, packed("1", 10, 0xC)}, {W::kField, packed("1", 10, 0xF)},
       {W::kInteger, "", 1}, {W::kText, "+1.0"}, {W::kPacked, packed("1", 16, 0xC)}},
      {{W::kField, packed("99999999999999999", 10, 0xC)},
       {W::kPacked, packed("99999999999999999", 16, 0xF)}},
      {{W::kText, "99999999999999999.000000001"}},
      {{W::kField, packed("100000000000000000", 10, 0xF)}},
  };
  expectOrdered(operations, groups);
  // Bytes that are no packed decimal have no form.
  unsigned char form[41];
  const std::string bad = packed("1", 10, 0xC).replace(0, 1, 1, '\xA0');
  EXPECT_FALSE(vh_hierarchy_field_form(&operations,
                                       reinterpret_cast<const unsigned char*>(bad.data()), 10,
                                       form));
}

TEST(HierarchyNodeForms, RangeEndsPastTheFormsPlacesRoundIntoTheRange) {
  // A low end rounds up and a high end down to the form's nine fraction places, exactly, an
  // exponent moving the point: a value of those places lies between the rounded ends exactly
  // when it lies in the range as written (HIGH 4.9999999999 keeps 5 out; a double made it 5).
  HierarchyNodeOperations operations{};
  operations.kind = kHierarchyFormDecimal;
  operations.formLength = 41;
  operations.wholeDigits = 31;
  operations.fractionDigits = 9;
  operations.fieldType = kTypePacked;
  operations.fieldLength = 10;
  auto formOfText = [&](const std::string& text, int end, std::string* form) {
    HierarchyValue value{};
    value.dataType = 16;
    value.bytes = text.data();
    value.length = static_cast<int32_t>(text.size());
    value.number = std::strtod(text.c_str(), nullptr);
    form->assign(41, '\0');
    return vh_hierarchy_node_form(&operations, value, end,
                                  reinterpret_cast<unsigned char*>(form->data()));
  };
  struct Case {
    const char* end;
    int which;
    const char* same;  // the value of the form's places the end stands for
  };
  const Case cases[] = {
      {"4.9999999999", kHierarchyHighEnd, "4.999999999"},
      {"4.9999999999", kHierarchyLowEnd, "5"},
      {"0.0000000001", kHierarchyLowEnd, "0.000000001"},
      {"0.0000000001", kHierarchyHighEnd, "0"},
      {"-0.0000000001", kHierarchyHighEnd, "-0.000000001"},
      {"-0.0000000001", kHierarchyLowEnd, "0"},
      {"-1.0000000001", kHierarchyLowEnd, "-1"},
      {"-1.0000000001", kHierarchyHighEnd, "-1.000000001"},
      {"9.9999999999999", kHierarchyLowEnd, "10"},
      {"0.9999999999", kHierarchyLowEnd, "1"},
      {"1.500000000000", kHierarchyLowEnd, "1.5"},
      {"1.500000000000", kHierarchyHighEnd, "1.5"},
      {"7.25", kHierarchyLowEnd, "7.25"},
      {"1E-10", kHierarchyLowEnd, "0.000000001"},
      {"1E-10", kHierarchyHighEnd, "0"},
      {"19999999999999999999E-18", kHierarchyHighEnd, "19.999999999"},
      {"25E1", kHierarchyLowEnd, "250"},
      {"-5e-1", kHierarchyHighEnd, "-0.5"},
  };
  for (const Case& c : cases) {
    std::string got;
    std::string want;
    ASSERT_TRUE(formOfText(c.end, c.which, &got)) << c.end;
    ASSERT_TRUE(formOfText(c.same, kHierarchyValue, &want)) << c.same;
    EXPECT_EQ(got, want) << c.end << " as " << (c.which == kHierarchyLowEnd ? "low" : "high");
  }
  // Rounding up past the whole places leaves the end without a form.
  std::string form;
  EXPECT_FALSE(formOfText("9999999999999999999999999999999.9999999999", kHierarchyLowEnd, &form));
}

TEST(HierarchyNodeForms, ValuesWithDigitsPastTheFormsPlacesHaveNoForm) {
  // A leaf written with a digit the form has no place for matches no value of the field: a
  // double rounded "5.0000000001" to the nine places, so that 5 matched it. Trailing zeros and
  // exponents that leave every digit a place keep the value's form.
  HierarchyNodeOperations operations{};
  operations.kind = kHierarchyFormDecimal;
  operations.formLength = 41;
  operations.wholeDigits = 31;
  operations.fractionDigits = 9;
  operations.fieldType = kTypePacked;
  operations.fieldLength = 10;
  auto formOfText = [&](const std::string& text, std::string* form) {
    HierarchyValue value{};
    value.dataType = 16;
    value.bytes = text.data();
    value.length = static_cast<int32_t>(text.size());
    value.number = std::strtod(text.c_str(), nullptr);
    form->assign(41, '\0');
    return vh_hierarchy_node_form(&operations, value, kHierarchyValue,
                                  reinterpret_cast<unsigned char*>(form->data()));
  };
  std::string form;
  for (const char* text : {"5.0000000001", "4.9999999999", "0.0000000001", "-1.0000000001",
                           "1E-10", "19999999999999999999E-18"}) {
    EXPECT_FALSE(formOfText(text, &form)) << text;
  }
  const std::pair<const char*, const char*> same[] = {
      {"2.5000000000000", "2.5"}, {"500E-2", "5"}, {"0.000000001", "1E-9"}};
  for (const auto& [text, value] : same) {
    std::string want;
    ASSERT_TRUE(formOfText(text, &form)) << text;
    ASSERT_TRUE(formOfText(value, &want)) << value;
    EXPECT_EQ(form, want) << text;
  }
}

TEST(HierarchyNodeForms, EditedNumbersKeepEveryDigitTheirTextHolds) {
  // An edited number of 12 bytes: 12 whole and 12 fraction places past the usual 31 and 9.
  HierarchyNodeOperations edited{};
  edited.kind = kHierarchyFormDecimal;
  edited.wholeDigits = 31;
  edited.fractionDigits = 12;
  edited.formLength = 1 + 31 + 12;
  edited.fieldType = kTypeEditedNumeric;
  edited.fieldLength = 12;
  edited.trailingBlanks = 1;
  edited.toForm = vhcvfix(kTypeEditedNumeric, 12, kTypePacked, 16);
  ASSERT_NE(edited.toForm, nullptr);
  using W = Written;
  expectOrdered(edited, {{{W::kField, "-1.000000001"}},
                         {{W::kField, "-1          "}, {W::kText, "-1"}},
                         {{W::kField, "-.0000000001"}},
                         {{W::kField, "0           "}, {W::kField, "-.0000000000"}},
                         {{W::kField, ".00000000001"}, {W::kText, "0.000000000010"}},
                         {{W::kField, "0.9999999999"}},
                         {{W::kField, "1           "}, {W::kField, "1.0000000000"},
                          {W::kInteger, "", 1}},
                         {{W::kField, "1.0000000001"}, {W::kText, "1.000000000100000"}},
                         {{W::kField, "1.0000000002"}},
                         {{W::kField, "+1.000000001"}}});
}

TEST(HierarchyNodeForms, DoublesOrderAsTheirValuesAndMinusZeroIsZero) {
  HierarchyNodeOperations operations{};
  operations.kind = kHierarchyFormFloat;
  operations.formLength = 8;
  operations.fieldType = kTypeDouble;
  operations.fieldLength = 8;
  auto field = [](double v) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &v, 8);
    return Written{Written::kField, bytes};
  };
  expectOrdered(operations, {{field(-1e300)}, {field(-2.5)}, {field(-1e-300)},
                             {field(-0.0), field(0.0)}, {field(1e-300)}, {field(0.1)},
                             {field(0.10000000000000002)}, {field(1e300)}});
  unsigned char form[8];
  const double nan = std::nan("");
  EXPECT_FALSE(vh_hierarchy_field_form(&operations, reinterpret_cast<const unsigned char*>(&nan),
                                       8, form));
}

// A node value written into the field: the image's bytes and the conversion's answer.
std::pair<std::string, int> imageOf(const HierarchyNodeOperations& operations,
                                    const std::string& text) {
  HierarchyValue value{};
  value.dataType = 16;
  value.bytes = text.data();
  value.length = static_cast<int32_t>(text.size());
  value.number = std::stod(text);
  std::string image(static_cast<size_t>(operations.fieldLength), '\0');
  const int code = vh_hierarchy_node_image(&operations, value,
                                           reinterpret_cast<unsigned char*>(image.data()));
  return {image, code};
}

TEST(HierarchyNodeForms, ScaledNumbersFormAndWriteTheValueTheyStandFor) {
  using W = Written;
  // Cents in a packed decimal of 7 digits.
  HierarchyNodeOperations cents{};
  cents.kind = kHierarchyFormDecimal;
  cents.formLength = 41;
  cents.wholeDigits = 31;
  cents.fractionDigits = 9;
  cents.fieldType = kTypePacked;
  cents.fieldLength = 4;
  cents.scale = -2;
  cents.toForm = vhcvfix(kTypePacked, 4, kTypePacked, 16);
  ASSERT_NE(cents.toForm, nullptr);
  expectOrdered(cents, {{{W::kField, packed("1234", 4, 0xD)}, {W::kText, "-12.34"}},
                        {{W::kField, packed("1", 4, 0xC)}, {W::kText, "0.01"}},
                        {{W::kField, packed("1234", 4, 0xC)}, {W::kText, "12.340"}},
                        {{W::kText, "12.345"}},
                        {{W::kField, packed("100000", 4, 0xC)}, {W::kInteger, "", 1000}}});
  EXPECT_EQ(imageOf(cents, "1000"), std::make_pair(packed("100000", 4, 0xC),
                                                   int{kConversionSuccess}));
  // A fraction finer than a cent is cut and counts as an overflow.
  EXPECT_EQ(imageOf(cents, "12.345"), std::make_pair(packed("1234", 4, 0xC),
                                                     int{kConversionDecimalOverflow}));
  // Hundreds in three zoned digits.
  HierarchyNodeOperations hundreds = cents;
  hundreds.fieldType = kTypeUnsignedDecimal;
  hundreds.fieldLength = 3;
  hundreds.scale = 2;
  hundreds.toForm = vhcvfix(kTypeUnsignedDecimal, 3, kTypePacked, 16);
  ASSERT_NE(hundreds.toForm, nullptr);
  expectOrdered(hundreds, {{{W::kField, "000"}, {W::kText, "0"}},
                           {{W::kText, "99"}},
                           {{W::kField, "123"}, {W::kText, "12300"}},
                           {{W::kField, "999"}, {W::kInteger, "", 99900}}});
  EXPECT_EQ(imageOf(hundreds, "12300"), std::make_pair(std::string("123"),
                                                       int{kConversionSuccess}));
  EXPECT_NE(imageOf(hundreds, "12350").second, kConversionSuccess);
  // Cents in a 4-byte integer stored high byte first: read and written in that order.
  HierarchyNodeOperations binary = cents;
  binary.fieldType = kTypeSignedInteger;
  binary.swapped = 1;
  binary.toForm = vhcvfix(kTypeSignedInteger, 4, kTypePacked, 16);
  ASSERT_NE(binary.toForm, nullptr);
  const std::string stored("\x00\x01\xE2\x40", 4);  // 123456
  expectOrdered(binary, {{{W::kField, std::string("\xFF\xFF\xFF\x9C", 4)}, {W::kText, "-1"}},
                         {{W::kField, stored}, {W::kText, "1234.56"}}});
  EXPECT_EQ(imageOf(binary, "1234.56"), std::make_pair(stored, int{kConversionSuccess}));
}

TEST(HierarchyNodeForms, CollatedTextFormsItsWeightsOverTheFieldsLength) {
  // A sequence that weighs small letters as capitals.
  static unsigned char folded[256];
  for (int b = 0; b < 256; ++b)
    folded[b] = static_cast<unsigned char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  HierarchyNodeOperations text{};
  text.kind = kHierarchyFormCollated;
  text.fieldType = kTypeCharacter;
  text.fieldLength = 4;
  text.formLength = 4;
  text.weights = folded;
  text.weightWidth = 1;
  using W = Written;
  expectOrdered(text, {{{W::kField, "AB  "}, {W::kText, "ab"}, {W::kText, "Ab      "}},
                       {{W::kField, "par "}, {W::kField, "PAR "}, {W::kText, "pAr"}},
                       {{W::kField, "parx"}, {W::kText, "PARX"}}});
  // A text longer than the field by more than blanks has no form.
  HierarchyValue longer{};
  longer.dataType = 16;
  longer.bytes = "parxy";
  longer.length = 5;
  unsigned char form[4];
  EXPECT_FALSE(vh_hierarchy_node_form(&text, longer, 0, form));
  EXPECT_EQ(imageOf(text, "0").first, "0   ");
}

// A number's text of an EBCDIC code page of its own (CP37USA): the characters " -.0-9" as the
// code page writes them.
std::string inCp37(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c == ' '   ? '\x40'
           : c == '-' ? '\x60'
           : c == '.' ? '\x4B'
                      : static_cast<char>(0xF0 + (c - '0'));
  }
  return out;
}

class CodePageNumbers : public DefinitionsTest {
 protected:
  // An edited number of six bytes at a fixed place, or found by delimiters, of the encoding.
  static FieldDefinition* editedNumber(bool delimited, int32_t encoding) {
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    static char name[] = "price";
    field->name = CountedText{5, name};
    const auto typed = [encoding](auto& part) {
      part.dataType = kTypeEditedNumeric;
      part.encoding = encoding;
    };
    if (delimited) {
      vh_new_delimited_position(&field->layout.positionPart);
      field->layout.positionPart->delimited.startField = 1;
      field->layout.positionPart->delimited.endField = 1;
      typed(field->layout.positionPart->delimited);
    } else {
      vh_new_positional_position(&field->layout.positionPart);
      field->layout.positionPart->positional.startPosition = 1;
      field->layout.positionPart->positional.length = 6;
      typed(field->layout.positionPart->positional);
    }
    return field;
  }
};

TEST_F(CodePageNumbers, NumbersOfACodePageOfTheirOwnReadAndWriteItsCharacters) {
  constexpr int32_t kCp37 = 11;
  constexpr int32_t kNotGiven = 9;
  using W = Written;
  for (const bool delimited : {false, true}) {
    SCOPED_TRACE(delimited ? "delimited" : "at a fixed place");
    const HierarchyNodeOperations* own =
        vh_hierarchy_node_operations(editedNumber(delimited, kCp37), kTypeClassNumeric);
    const HierarchyNodeOperations* plain =
        vh_hierarchy_node_operations(editedNumber(delimited, kNotGiven), kTypeClassNumeric);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    expectOrdered(*own, {{{W::kField, inCp37("    -3")}, {W::kText, "-3"}},
                         {{W::kField, inCp37("  4.99")}, {W::kText, "4.990"}},
                         {{W::kField, inCp37("    12")}, {W::kInteger, "", 12}, {W::kText, "12.0"}}});
    // The task's characters are not the code page's.
    std::vector<unsigned char> form(static_cast<size_t>(own->formLength));
    EXPECT_FALSE(vh_hierarchy_field_form(own, reinterpret_cast<const unsigned char*>("  4.99"), 6,
                                         form.data()));
    if (!delimited) {
      // An element above the leaves is written as the field writes its number, in the code page.
      const auto [image, code] = imageOf(*own, "1000");
      EXPECT_EQ(code, kConversionSuccess);
      EXPECT_EQ(image, inCp37(imageOf(*plain, "1000").first));
    }
  }
}

}  // namespace TALVANE_UNITY_ID
