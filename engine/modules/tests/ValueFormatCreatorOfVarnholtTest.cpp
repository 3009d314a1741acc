// Engine data types as value formats and back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <typeinfo>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLZ.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeZD.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/modules/ValueFormatCreatorOfVarnholt.h"
#include "engine/modules/ValueFormatTranslatorOfVarnholt.h"

namespace {

// Builds value formats from engine data type numbers and translates them back, checking what
// survives the round trip. The helper below runs the translation and returns its four results in
// this struct. A descriptor it returns belongs to the test, which deletes it; the formats
// themselves are held by unique_ptr. Several types do not come back as themselves, so the tables
// state the expected result separately.
struct Translated {
  int32_t type, length, fixed;
  FieldEncodingDescriptor* descriptor;
};

// A failed translation is reported but still returns, with the fields starting at zero and null.
Translated back(const ValueFormat& format) {
  Translated t{};
  EXPECT_TRUE(translateValueFormatToDataType(format, &t.type, &t.descriptor, &t.length, &t.fixed));
  return t;
}

TEST(ValueFormatCreatorOfVarnholtTest, ZonedTypesBuildTheirSignFormsAndTranslateBack) {
  struct Case {
    // The architecture column holds a reference to the type_info, so the exact class is compared
    // and a derived one would not pass.
    int32_t type;
    const std::type_info& architecture;
    const char* fill;
  } cases[] = {
      {3, typeid(PlainDecimalArchitectureSignedTypeLP), "{0000"},
      {5, typeid(PlainDecimalArchitectureSignedTypeTP), "0000{"},
      {7, typeid(PlainDecimalArchitectureSignedTypeZD), "00000"},
      {18, typeid(PlainDecimalArchitectureSignedTypeLZ), "00000"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<ValueFormat> format(createValueFormatForDataType(c.type, nullptr, 5, true));
    ASSERT_NE(format, nullptr);
    // Dereferencing the pointer makes typeid give the object's dynamic class.
    EXPECT_EQ(typeid(*format->getArchitecture()), c.architecture) << c.type;
    unsigned char buffer[5];
    format->fillDefault(buffer, 5);
    // The default is zero in each sign form. The character { is a zero digit carrying a plus sign,
    // so it stands first for type 3 and last for type 5, while types 7 and 18 show plain zeros.
    // The length is passed because the buffer has no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), c.fill);
    Translated t = back(*format);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.length, 5);
    // The fixed result is the length itself for a fixed format, here 5, and 0 for a variable one.
    EXPECT_EQ(t.fixed, 5);
    EXPECT_EQ(t.descriptor, nullptr);
  }
}

TEST(ValueFormatCreatorOfVarnholtTest, OtherTypesRoundTrip) {
  struct Case {
    int32_t type;
    uint32_t length;
    bool fixed;
    int32_t backType;
    int32_t backFixed;
  } cases[] = {
      {0, 10, true, 0, 10},  {0, 10, false, 0, 0}, {0, 0, false, 0, 0}, {1, 4, true, 1, 4},
      {2, 4, true, 2, 4},    {4, 4, true, 4, 4},   {6, 3, true, 6, 3},  {8, 4, true, 8, 4},
      {9, 2, true, 9, 2},    {13, 8, true, 9, 8},  {14, 8, true, 8, 8}, {10, 4, true, 10, 4},
      {11, 8, true, 11, 8},  {16, 12, true, 16, 12}, {16, 12, false, 16, 0}, {19, 12, true, 19, 12},
      {22, 20, false, 22, 0}, {20, 0, true, 0, 0},
  };
  // Types 13 and 14 come back as 9 and 8, and type 20 as 0, so for these the round trip loses the
  // original number.
  for (const auto& c : cases) {
    std::unique_ptr<ValueFormat> format(createValueFormatForDataType(c.type, nullptr, c.length, c.fixed));
    ASSERT_NE(format, nullptr) << c.type;
    Translated t = back(*format);
    EXPECT_EQ(t.type, c.backType) << c.type;
    EXPECT_EQ(t.fixed, c.backFixed) << c.type;
    // Deleting is harmless for the types that return no descriptor.
    delete t.descriptor;
  }
  std::unique_ptr<ValueFormat> none(createValueFormatForDataType(20, nullptr, 0, true));
  EXPECT_EQ(ValueFormat::getEncoding(*none), kEncodingAscii);  // the default encoding
  // Types 12 and 17 have no value format, and the creator answers null for them.
  EXPECT_EQ(createValueFormatForDataType(12, nullptr, 4, true), nullptr);
  EXPECT_EQ(createValueFormatForDataType(17, nullptr, 4, true), nullptr);
}

TEST(ValueFormatCreatorOfVarnholtTest, BigEndianIntegerDescriptorSurvives) {
  FieldEncodingDescriptor bigEndian{};
  // Code 1 on an integer type selects big-endian, which the architecture reports as byte order 1.
  bigEndian.code = 1;
  std::unique_ptr<ValueFormat> format(createValueFormatForDataType(8, &bigEndian, 4, true));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(dynamic_cast<IntArchitecture*>(format->getArchitecture())->getByteOrder(), 1);
  Translated t = back(*format);
  EXPECT_EQ(t.type, 8);
  // Stops the test here on null, because the next line reads through the pointer.
  ASSERT_NE(t.descriptor, nullptr);
  EXPECT_EQ(t.descriptor->code, 1);
  delete t.descriptor;
  FieldEncodingDescriptor other{};
  other.code = 2;
  // An integer with descriptor code 2 is refused with null and does not fall back to a default
  // order.
  EXPECT_EQ(createValueFormatForDataType(8, &other, 4, true), nullptr);
}

TEST(ValueFormatCreatorOfVarnholtTest, EncodedTextKeepsItsCharset) {
  FieldEncodingDescriptor utf16{};
  utf16.code = 14;  // UTF-16
  // This flag picks the little-endian form, so code 14 becomes UTF-16LE; both code and flag must
  // return from the translation.
  utf16.characterByteOrder = true;
  std::unique_ptr<ValueFormat> format(createValueFormatForDataType(0, &utf16, 8, true));
  EXPECT_EQ(ValueFormat::getEncoding(*format), kEncodingUtf16LE);
  Translated t = back(*format);
  ASSERT_NE(t.descriptor, nullptr);
  EXPECT_EQ(t.descriptor->code, 14);
  EXPECT_TRUE(t.descriptor->characterByteOrder);
  delete t.descriptor;

  std::unique_ptr<ValueFormat> edited(createEditedNumericValueFormat(0, false, 7, 2, nullptr));
  // The expected length is 11: the 7 and 2 passed in, plus two further positions.
  EXPECT_EQ(edited->getLength(), 7u + 2u + 1u + 1u);
}

}  // namespace
