// Conversion specifications of fields, word by word, in both directions.
#include "engine/conversions/vhfdspec.h"

#include <gtest/gtest.h>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhnumfmt.h"
#include "engine/conversions/vhdtvfmt.h"
#include "engine/conversions/vhgettbl.h"

namespace {

// Checks the records that describe how a field is converted, for each kind of field and both
// directions. A descriptor built from up to four words stands for the field, and a number format
// record stands for the native side. The direction decides which of the two becomes the source.
// The result is an untyped pointer, so each test casts it to the record that belongs to the field
// type it passed. Distinct values on both sides show where each word of a record came from, and
// the last test covers the combinations that stop the process.
constexpr int kReading = 1;  // the field is the source
constexpr int kWriting = 0;  // the field is the target

FieldEncodingDescriptor descriptor(int w0, int w1 = 0, int w2 = 0, int w3 = 0) {
  FieldEncodingDescriptor d{};
  d.code = w0;
  const int words[3] = {w1, w2, w3};
  // The three words are laid directly behind the first four bytes, whatever members the descriptor
  // has there. This relies on code filling exactly those four bytes.
  std::memcpy(reinterpret_cast<unsigned char*>(&d) + 4, words, sizeof words);
  return d;
}

// A native side whose words all differ, so that a record shows which one it took.
NumberFormatRecord distinctNative() {
  NumberFormatRecord native;
  // The defaults come first, so words not overridden below, such as the sign convention code, keep
  // their normal values.
  vh_default_number_format(&native);
  native.separateSignForm = 21;
  native.embeddedSignForm = 22;
  native.editedSignForm = 23;
  // Differs from the host's order, which the tests below expect as 2, so a record shows whether it
  // used this native side.
  native.byteOrder = 1;
  native.singleFloatForm = 31;
  native.doubleFloatForm = 32;
  return native;
}

using ConversionSpec = DefinitionsTest;
using ConversionSpecDeathTest = DefinitionsTest;

TEST_F(ConversionSpec, CharacterFieldsTakeTheTableOfTheirCharset) {
  // Code 1 gets the same table in both directions, and code 0 shares it when writing. The other
  // codes take one table for reading and another for writing.
  struct Case {
    int code;
    int direction;
    const unsigned char* table;
  } cases[] = {
      {1, kReading, vhgettbl(1, 1)}, {1, kWriting, vhgettbl(1, 1)},
      {0, kWriting, vhgettbl(1, 1)}, {3, kReading, vhgettbl(3, 1)},
      {3, kWriting, vhgettbl(3, 0)}, {2, kReading, vhgettbl(2, 1)},
      {12, kWriting, vhgettbl(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " direction " << c.direction);
    FieldEncodingDescriptor field = descriptor(c.code);
    auto* record = static_cast<CharacterTranslationRecord*>(vhfdspec(0, &field, c.direction));
    EXPECT_EQ(record->kind, 0);
    EXPECT_EQ(record->table, c.table);
  }
  // Reading an IBM 037 field brings its letters to ASCII; writing one takes them back.
  FieldEncodingDescriptor field = descriptor(3);
  auto* in = static_cast<CharacterTranslationRecord*>(vhfdspec(0, &field, kReading));
  auto* out = static_cast<CharacterTranslationRecord*>(vhfdspec(0, &field, kWriting));
  // The second call must not reuse the first record, as both are read below.
  EXPECT_NE(in, out);
  // 0xC1 is the letter A in IBM 037, so the two tables undo each other for it.
  EXPECT_EQ(in->table[0xC1], 'A');
  EXPECT_EQ(out->table['A'], 0xC1);
}

// Every decimal type, both directions: tables in source-then-target order, the modes, the sign
// convention of the source side, the keep-sign word and the two flags of the native convention.
TEST_F(ConversionSpec, DecimalFieldsDescribeTheSourceSideFirst) {
  NumberFormatRecord native = distinctNative();
  struct Case {
    int type;
    int nativeSign;  // the native side's sign convention when writing
  } cases[] = {
      {1, 0}, {2, 21}, {4, 21}, {3, 22}, {5, 22}, {7, 22}, {18, 22}, {6, 2}, {16, 23},
  };
  // The words are charset 3, mode 1, sign convention 4 and keep-sign 7.
  FieldEncodingDescriptor field = descriptor(3, 1, 4, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto* reading = static_cast<DecimalTranslationRecord*>(
        vhfdspec_native(c.type, &field, kReading, &native));
    EXPECT_EQ(reading->inputTable, vhgettbl(3, 1));
    EXPECT_EQ(reading->outputTable, vhgettbl(1, 1));
    EXPECT_EQ(reading->inputMode, 1);
    EXPECT_EQ(reading->outputMode, 2);
    EXPECT_EQ(reading->signConvention, 4);
    // When reading, the field's own word 7 is not used: type 1 gives 0 and the other types 1.
    EXPECT_EQ(reading->keepSign, c.type == 1 ? 0 : 1);
    EXPECT_EQ(reading->strict, 0);
    EXPECT_EQ(reading->lowHalfByteDigits, 0);

    // Writing swaps the tables and modes. The native side is now the source, so it supplies the
    // sign convention, while the keep-sign word comes from the field.
    auto* writing = static_cast<DecimalTranslationRecord*>(
        vhfdspec_native(c.type, &field, kWriting, &native));
    EXPECT_EQ(writing->inputTable, vhgettbl(1, 0));
    EXPECT_EQ(writing->outputTable, vhgettbl(3, 0));
    EXPECT_EQ(writing->inputMode, 2);
    EXPECT_EQ(writing->outputMode, 1);
    EXPECT_EQ(writing->signConvention, c.nativeSign);
    EXPECT_EQ(writing->keepSign, 7);
  }
  // Scientific notation is read like the others.
  auto* scientific = static_cast<DecimalTranslationRecord*>(vhfdspec(22, &field, kReading));
  EXPECT_EQ(scientific->inputMode, 1);
  EXPECT_EQ(scientific->keepSign, 1);
}

TEST_F(ConversionSpec, DecimalTablesTranslateDigitsOfTheFieldsCodePage) {
  FieldEncodingDescriptor ebcdic = descriptor(3, 1);
  auto* in = static_cast<DecimalTranslationRecord*>(vhfdspec(1, &ebcdic, kReading));
  auto* out = static_cast<DecimalTranslationRecord*>(vhfdspec(1, &ebcdic, kWriting));
  // A character passes through both tables, input first and then output: 0xF7, the 7 of the
  // field's code page, ends as the native '7'. Writing takes the same path the other way.
  EXPECT_EQ(in->outputTable[in->inputTable[0xF7]], '7');
  EXPECT_EQ(out->outputTable[out->inputTable['7']], 0xF7);
  // A charset code below 1 counts as ASCII.
  FieldEncodingDescriptor none = descriptor(0, 2);
  auto* plain = static_cast<DecimalTranslationRecord*>(vhfdspec(2, &none, kReading));
  EXPECT_EQ(plain->inputTable, vhgettbl(1, 1));
  EXPECT_EQ(plain->outputTable, vhgettbl(1, 1));
}

TEST_F(ConversionSpec, NativeConventionCodeGivesTheStrictAndHalfByteFlags) {
  struct Case {
    int code;
    int strict;
    int lowHalfByte;
  } cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {4, 1, 1}};
  FieldEncodingDescriptor field = descriptor(1, 2, 2, 0);
  for (const Case& c : cases) {
    NumberFormatRecord native;
    vh_default_number_format(&native);
    native.signConvention = c.code;
    // Both flags come from the native side, so they must not change with the direction.
    for (int direction : {kReading, kWriting}) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << " direction " << direction);
      auto* record = static_cast<DecimalTranslationRecord*>(
          vhfdspec_native(6, &field, direction, &native));
      EXPECT_EQ(record->strict, c.strict);
      EXPECT_EQ(record->lowHalfByteDigits, c.lowHalfByte);
    }
  }
}

TEST_F(ConversionSpec, BinaryIntegersSwapTheirByteOrdersByDirection) {
  struct Case {
    int type;
    int fieldOrder;
    int direction;
    int source;
    int target;
  } cases[] = {
      {8, 1, kReading, 1, 2}, {8, 1, kWriting, 2, 1}, {9, 1, kReading, 1, 2},
      {9, 2, kWriting, 2, 2}, {9, 0, kWriting, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.fieldOrder << " " << c.direction);
    FieldEncodingDescriptor field = descriptor(c.fieldOrder);
    auto* record = static_cast<ByteOrderRecord*>(vhfdspec(c.type, &field, c.direction));
    EXPECT_EQ(record->sourceByteOrder, c.source);
    EXPECT_EQ(record->targetByteOrder, c.target);
  }
  // The native side is the host's byte order.
  NumberFormatRecord native = distinctNative();
  FieldEncodingDescriptor big = descriptor(1);
  auto* record = static_cast<ByteOrderRecord*>(vhfdspec_native(8, &big, kReading, &native));
  // The record passed in decides: its order 1 is used in place of the host's 2.
  EXPECT_EQ(record->targetByteOrder, 1);
}

TEST_F(ConversionSpec, FloatingPointFieldsGiveFiveWordsInDirectionOrder) {
  NumberFormatRecord native = distinctNative();
  struct Case {
    int type;
    int direction;
    int words[5];
  } cases[] = {
      {10, kReading, {3, 31, 2, 1, 9}},
      {10, kWriting, {31, 3, 1, 2, 9}},
      {11, kReading, {3, 32, 2, 2, 9}},
      {11, kWriting, {32, 3, 2, 2, 9}},
  };
  // Order 2, form 3 and form word 9 appear in the records; the last word, 5, appears in none of
  // them.
  FieldEncodingDescriptor field = descriptor(2, 3, 9, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " direction " << c.direction);
    auto* record = static_cast<FloatConversionRecord*>(
        vhfdspec_native(c.type, &field, c.direction, &native));
    // Gathered into an array so that a failure names the word that differs.
    const int got[5] = {record->sourceFormat, record->targetFormat, record->sourceOrder,
                        record->targetOrder, record->formWord};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], c.words[i]) << "word " << i;
  }
  // With the real native attributes, a hexadecimal double is read into native double form.
  FieldEncodingDescriptor hex = descriptor(1, 3);
  auto* record = static_cast<FloatConversionRecord*>(vhfdspec(11, &hex, kReading));
  EXPECT_EQ(record->sourceFormat, 3);
  EXPECT_EQ(record->targetFormat, 2);
  EXPECT_EQ(record->sourceOrder, 1);
}

TEST_F(ConversionSpec, DatetimeFieldsGetAFormatterOverTheirDateFormat) {
  FieldEncodingDescriptor dateFormat{};
  for (int direction : {kReading, kWriting}) {
    auto* formatter = static_cast<DateValueFormatter*>(vhfdspec(15, &dateFormat, direction));
    // The formatter keeps the address of the descriptor, not a copy, so the descriptor must
    // outlive it.
    EXPECT_EQ(formatter->dateFormat, &dateFormat);
    EXPECT_EQ(formatter->conventions, vhlocale_conventions());
  }
}

TEST_F(ConversionSpecDeathTest, TypesWithoutASpecificationStop) {
  // Each death test then starts the program afresh for its child instead of only forking, which
  // matters when threads may be running. The flag is restored after the test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FieldEncodingDescriptor field = descriptor(1);
  for (int type : {-1, 12, 13, 14, 17, 19, 20, 21, 23}) {
    // The pattern is a regular expression, so the parentheses of the message are escaped.
    EXPECT_DEATH(vhfdspec(type, &field, kReading), "\\(5 in VHFDSPEC\\)") << type;
  }
  NumberFormatRecord native;
  vh_default_number_format(&native);
  // The accepted codes run from 1 to 4; these are the nearest values on either side.
  for (int code : {0, 5}) {
    native.signConvention = code;
    EXPECT_DEATH(vhfdspec_native(2, &field, kReading, &native), "\\(3 in VHFDSPEC\\)") << code;
  }
  // Scientific notation has no native sign form to write with.
  EXPECT_DEATH(vhfdspec(22, &field, kWriting), "in vhfdspec\\)");
  // A type that needs a descriptor stops when it gets none, even though type 8 itself is valid.
  EXPECT_DEATH(vhfdspec(8, nullptr, kReading), "in vhfdspec\\)");
}

}  // namespace
