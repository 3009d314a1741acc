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
#include "common/ValueHandling/ConversionExceptionHandler.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "engine/fields/RecordInstance.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/vhedate.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/conversions/ValueFormatTranslatorOfVarnholt.h"

namespace {

// Turns engine data types into value formats and back, and converts values through the formats so
// built. Most tests create a format from a type number, descriptor, length and fixed flag, then
// pass it to back, which collects the translated type in a Translated. Datetime types also need an
// invocation and a run context, so their tests use a fixture that sets up both. The last tests
// start from field attributes and from a source and target pair, the latter also giving an
// exception handler.
struct Translated {
  int32_t type, length, fixed;
  FieldEncodingDescriptor* descriptor;
};

// The result starts zeroed, so a failed translation is reported and leaves a null descriptor. A
// descriptor that is set passes to the caller, who deletes it.
Translated back(const ValueFormat& format) {
  Translated t{};
  EXPECT_TRUE(translateValueFormatToDataType(format, &t.type, &t.descriptor, &t.length, &t.fixed));
  return t;
}

// Each type is recognised by its architecture class and by its default value, a zero of five
// digits. In the overpunched forms '{' is the digit 0 with a plus sign, so its place shows whether
// the sign leads (type 3) or trails (type 5).
TEST(ValueFormatCreatorOfVarnholtTest, ZonedTypesBuildTheirSignFormsAndTranslateBack) {
  struct Case {
    int32_t type;
    // A reference, because type_info cannot be copied; the objects that typeid names live until
    // the program ends.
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
    // Dereferencing makes typeid look at the object's real class; applied to the pointer it would
    // give the declared pointer type.
    EXPECT_EQ(typeid(*format->getArchitecture()), c.architecture) << c.type;
    unsigned char buffer[5];
    format->fillDefault(buffer, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), c.fill);
    Translated t = back(*format);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.length, 5);
    EXPECT_EQ(t.fixed, 5);
    EXPECT_EQ(t.descriptor, nullptr);
  }
}

// Some types do not come back as themselves: 13 returns as 9, 14 as 8, and 20 as text of length 0.
// The fixed value that comes back is the length for a fixed format and 0 for a variable one, so
// {0, 10, true} gives 10 and {0, 10, false} gives 0.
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
  for (const auto& c : cases) {
    std::unique_ptr<ValueFormat> format(createValueFormatForDataType(c.type, nullptr, c.length, c.fixed));
    ASSERT_NE(format, nullptr) << c.type;
    Translated t = back(*format);
    EXPECT_EQ(t.type, c.backType) << c.type;
    EXPECT_EQ(t.fixed, c.backFixed) << c.type;
    // Some rows may produce a descriptor and others none; deleting a null pointer does nothing.
    delete t.descriptor;
  }
  std::unique_ptr<ValueFormat> none(createValueFormatForDataType(20, nullptr, 0, true));
  EXPECT_EQ(ValueFormat::getEncoding(*none), kEncodingAscii);  // the default encoding
  // Types 12 and 17 have no value format and give null, so a caller must test the result before
  // using it.
  EXPECT_EQ(createValueFormatForDataType(12, nullptr, 4, true), nullptr);
  EXPECT_EQ(createValueFormatForDataType(17, nullptr, 4, true), nullptr);
}

TEST(ValueFormatCreatorOfVarnholtTest, BigEndianIntegerDescriptorSurvives) {
  FieldEncodingDescriptor bigEndian{};
  // For an integer type the descriptor's code carries the byte order: 1 is big-endian and must
  // survive both directions. Code 2 is refused below with a null format.
  bigEndian.code = 1;
  std::unique_ptr<ValueFormat> format(createValueFormatForDataType(8, &bigEndian, 4, true));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(dynamic_cast<IntArchitecture*>(format->getArchitecture())->getByteOrder(), 1);
  Translated t = back(*format);
  EXPECT_EQ(t.type, 8);
  ASSERT_NE(t.descriptor, nullptr);
  EXPECT_EQ(t.descriptor->code, 1);
  delete t.descriptor;
  FieldEncodingDescriptor other{};
  other.code = 2;
  EXPECT_EQ(createValueFormatForDataType(8, &other, 4, true), nullptr);
}

TEST(ValueFormatCreatorOfVarnholtTest, EncodedTextKeepsItsCharset) {
  FieldEncodingDescriptor utf16{};
  utf16.code = 14;  // UTF-16
  utf16.characterByteOrder = true;
  std::unique_ptr<ValueFormat> format(createValueFormatForDataType(0, &utf16, 8, true));
  // The native byte order reads back as UTF-16LE, which holds on a little-endian machine.
  EXPECT_EQ(ValueFormat::getEncoding(*format), kEncodingUtf16LE);
  Translated t = back(*format);
  ASSERT_NE(t.descriptor, nullptr);
  EXPECT_EQ(t.descriptor->code, 14);
  EXPECT_TRUE(t.descriptor->characterByteOrder);
  delete t.descriptor;

  std::unique_ptr<ValueFormat> edited(createEditedNumericValueFormat(0, false, 7, 2, nullptr));
  // The length is the two counts passed in, 7 and 2, plus two further characters: 11.
  EXPECT_EQ(edited->getLength(), 7u + 2u + 1u + 1u);
}

}  // namespace

namespace {

// Date formats need the invocation's memory and run context.
class CharacterDateFormatTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // Runs after the base set-up because it needs the invocation; TearDown goes in the reverse
    // order, so the run context ends while the invocation still exists.
    vhpiini();
  }
  void TearDown() override {
    vhpiini_term();
    InvocationTest::TearDown();
  }
  // The engine's date-format node of a mask, as a datetime field carries it.
  static void* dateFormat(const char* mask) {
    // The mask is first registered, and the number this gives is then looked up for its type and
    // settings. Type 15 is the datetime type that the tests pass on with these settings.
    int32_t type = 0;
    void* settings = nullptr;
    vh_user_format(vh_add_datetime_format(mask, static_cast<int32_t>(std::strlen(mask))), &type,
                   &settings);
    EXPECT_EQ(type, 15);
    return settings;
  }
  // Takes an untyped pointer because for type 15 the descriptor is a DateFormatNode, although
  // Translated declares it as a FieldEncodingDescriptor. Pass only descriptors of datetime
  // formats.
  static const DateMaskElement* elementsOf(const void* descriptor) {
    return static_cast<const DateFormatNode*>(descriptor)->mask->elements;
  }
};

TEST_F(CharacterDateFormatTest, DatetimeFieldsBuildCharacterDatesAndTranslateBack) {
  void* iso = dateFormat("YEAR-MM0-DD0");
  std::unique_ptr<ValueFormat> format(createValueFormatForDataType(15, iso, 10, true));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(getValueType(*format), 3);
  Translated t = back(*format);
  EXPECT_EQ(t.type, 15);
  EXPECT_EQ(t.length, 10);
  EXPECT_EQ(t.fixed, 10);
  ASSERT_NE(t.descriptor, nullptr);
  // The masks are compared element by element, since the translated descriptor need not be the
  // node the format was built from.
  EXPECT_EQ(vhsamdtp(elementsOf(t.descriptor), elementsOf(iso)), 1);
  delete t.descriptor;

  // A length shorter than the mask's text takes the text's length; a mask whose texts vary
  // in length (month names) makes a variable format.
  struct Case {
    const char* mask;
    int32_t shortest;
    int32_t fixed;
  } cases[] = {{"YEAR-MM0-DD0", 10, 10}, {"DD0 MON YEAR", 11, 0}};
  for (const Case& c : cases) {
    std::unique_ptr<ValueFormat> shorter(createValueFormatForDataType(15, dateFormat(c.mask), 4, true));
    ASSERT_NE(shorter, nullptr);
    t = back(*shorter);
    EXPECT_EQ(t.type, 15);
    // A lower bound only, because month names depend on the locale: "DD0 MON YEAR" needs at least
    // 2 + 1 + 3 + 1 + 4 = 11 characters.
    EXPECT_GE(t.length, c.shortest) << c.mask;
    EXPECT_EQ(t.fixed, c.fixed) << c.mask;
    delete t.descriptor;
  }
}

// The first row is a real leap day and is only rearranged. The second has month 13: the status
// reports it as invalid, yet the target is still filled, with the default date 01.01.1900.
TEST_F(CharacterDateFormatTest, DatetimeFieldsConvertByTheirMasks) {
  struct Case {
    const char* source;
    const char* expected;
    ConversionStatus status;
  } cases[] = {
      {"2024-02-29", "29.02.2024", ConversionOk},
      {"2023-13-01", "01.01.1900", ConversionInvalid},
  };
  std::unique_ptr<ValueFormat> source(
      createValueFormatForDataType(15, dateFormat("YEAR-MM0-DD0"), 10, true));
  std::unique_ptr<ValueFormat> target(
      createValueFormatForDataType(15, dateFormat("DD0.MM0.YEAR"), 10, true));
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  std::unique_ptr<ValueFormatConverter> converter(
      createValueFormatConverter(createConversionEnvironment(), *source, *target));
  ASSERT_NE(converter, nullptr);
  for (const Case& c : cases) {
    char out[10];
    // Both lengths are set anew for each row because convert takes them by reference and may
    // change them.
    uint32_t sourceLength = 10, targetLength = sizeof out;
    EXPECT_EQ(converter->convert(c.source, sourceLength, out, targetLength), c.status) << c.source;
    // The output has no terminating zero, so the string is built from the length returned.
    EXPECT_EQ(std::string(out, targetLength), c.expected);
  }
}

}  // namespace

namespace {

class FieldFormatTest : public CharacterDateFormatTest {};

// Each row gives a field's attributes and the length and fixedness its format must have. The
// record ends at 80, so text from position 5 to the end has 80 - 5 + 1 = 76 bytes. Open text takes
// its declared maximum, 20, or 65535 without one. An alternate processing format overrides the
// declared length of 4 and makes even a packed field variable.
TEST_F(FieldFormatTest, CheckedFieldsGetTheirLengthAndFixedness) {
  struct Case {
    const char* what;
    uint32_t dataType;
    int32_t position, length, declared;
    uint32_t occurrence, processing;
    uint32_t expectedLength;
    bool expectedFixed;
  } cases[] = {
      {"fixed text", 0, 1, 8, 0, 1, 0, 8, true},
      {"fixed text of length 0", 0, 1, 0, 0, 1, 0, 0, true},
      {"text to the end of a record ending at 80", 0, 5, 0, 0, 2, 0, 76, false},
      {"open text without a maximum", 0, -1, 0, 0, 4, 0, 65535, false},
      {"open text with a maximum", 0, -1, 0, 20, 3, 0, 20, false},
      {"packed with an alternate processing format", 6, 1, 4, 0, 1, 1, 65535, false},
  };
  for (const Case& c : cases) {
    ValueAttributes attributes{};
    attributes.dataType = c.dataType;
    attributes.position = c.position;
    attributes.length = c.length;
    attributes.declaredLength = c.declared;
    attributes.occurrence = c.occurrence;
    attributes.hasProcessingFormat = c.processing;
    std::unique_ptr<ValueFormat> format(createValueFormatForField(&attributes, 80));
    ASSERT_NE(format, nullptr) << c.what;
    EXPECT_EQ(format->getLength(), c.expectedLength) << c.what;
    EXPECT_EQ(format->isFixedLength(), c.expectedFixed) << c.what;
  }
  // A variable datetime field of length 0 is as long as its mask's longest text.
  ValueAttributes date{};
  date.dataType = 15;
  date.format = dateFormat("YEAR-MM0-DD0 HH0:MI0");
  date.occurrence = 3;
  std::unique_ptr<ValueFormat> format(createValueFormatForField(&date, 80));
  ASSERT_NE(format, nullptr);
  // The mask's text is 4 + 1 + 2 + 1 + 2 for the date, a blank, and 2 + 1 + 2 for the time: 16
  // characters.
  EXPECT_EQ(format->getLength(), 16u);
}

}  // namespace

namespace {

TEST_F(FieldFormatTest, AFieldConverterComesWithTheHandlerOfItsTargetType) {
  ValueFormatConverter* converter = nullptr;
  ConversionExceptionHandler* handler = nullptr;
  // The source is a packed field of 3 bytes and the target an integer of 2 bytes, both of fixed
  // length. The handler is made for the target type, 8.
  createFieldConverter(createConversionEnvironment(), 6, nullptr, 3, true, 8, nullptr, 2, true,
                       &converter, &handler);
  ASSERT_NE(converter, nullptr);
  ASSERT_NE(handler, nullptr);
  // Packed 12345 does not fit a 2-byte integer: the handler names the integer overflow.
  const unsigned char packed[] = {0x12, 0x34, 0x5C};
  // Packed bytes 12 34 5C hold the digits 12345 and the plus sign C. The largest 2-byte integer is
  // 32767, so this value converts.
  int16_t target = 0;
  uint32_t sourceLength = 3, targetLength = 2;
  ConversionStatus status = converter->convert(packed, sourceLength, &target, targetLength);
  EXPECT_EQ(status, ConversionOk);
  EXPECT_EQ(target, 12345);
  // The digits are 99999 with a plus sign, beyond 32767, so the same converter reports an
  // overflow.
  const unsigned char big[] = {0x99, 0x99, 0x9C};
  sourceLength = 3;
  targetLength = 2;
  status = converter->convert(big, sourceLength, &target, targetLength);
  EXPECT_EQ(status, ConversionOverflow);
  // The run's current evaluation state asks for raising; no frame here would take the message.
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(nullptr, &state);
  ASSERT_NE(state, nullptr);
  // With the flag at 0 the handler only returns the message number, 72 for an integer overflow,
  // and raises nothing.
  state->conversionFlag = 0;
  EXPECT_EQ(handler->handle(&status), 72);
  // The state belongs to the run, not to this test, so raising is switched on again.
  state->conversionFlag = 1;

  // A type without a format gives neither.
  createFieldConverter(createConversionEnvironment(), 12, nullptr, 3, true, 8, nullptr, 2, true,
                       &converter, &handler);
  // Both pointers still held the first pair before this call, so the nulls show that it resets its
  // outputs when it cannot build a converter.
  EXPECT_EQ(converter, nullptr);
  EXPECT_EQ(handler, nullptr);
}

}  // namespace
