// The Sybase bind layer against FreeTDS's own conversion (cs_convert through the project's
// wrapper library, no server): numbers and money written from texts, what a failed conversion
// leaves, the bind formats of columns and of fields bound without a description, and the client
// date texts made whole before they are read.
#include <functional>

#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseConverters.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/tests/FreeTdsClient.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using sybtest::FreeTdsClient;

// The expected bytes are not written out by hand: each converter's result is compared with what
// direct() gets from the client for the same text, so the test holds whatever the client's byte
// layout is.
TEST(SybaseConverters, NumbersAndMoneyAreWhatTheClientMakesOfTheirText) {
  FreeTdsClient client;
  // This must come before any use of client.context(), which dereferences a context that exists
  // only once the library has been loaded.
  ASSERT_TRUE(client.loaded()) << dlerror();
  EditedNumericToSybaseNumericConverter numeric(nullptr, 10, 2, client.context(),
                                                client.wrapper());
  // With precision 10 and scale 2, 99999999.99 is the largest value that fits: eight digits before
  // the point and two after.
  for (const std::string text : {"12345.67", "-0.05", "0", "99999999.99"}) {
    // The client writes the bytes the precision needs; both targets start as zeros.
    std::vector<unsigned char> target(35, 0);
    uint32_t sourceLength = static_cast<uint32_t>(text.size());
    uint32_t targetLength = 35;
    EXPECT_EQ(numeric.convert(text.data(), sourceLength, target.data(), targetLength), 0) << text;
    EXPECT_EQ(targetLength, 35u);
    EXPECT_EQ(target[0], 10) << text;
    EXPECT_EQ(target[1], 2) << text;
    // All 35 bytes are compared, including those behind the number that a conversion may leave
    // untouched. They match only because both buffers began as zeros.
    EXPECT_EQ(target, client.direct(text, sybase::kNumeric, 35, 10, 2)) << text;
  }
  // A failed conversion answers 258 and clears the value after precision and scale.
  std::vector<unsigned char> target(35, 0xFF);
  // The 0xFF fill tells cleared bytes from untouched ones. The first two bytes get the precision
  // and scale that a numeric value carries in front.
  target[0] = 10;
  target[1] = 2;
  uint32_t sourceLength = 3;
  uint32_t targetLength = 35;
  EXPECT_EQ(numeric.convert("abc", sourceLength, target.data(), targetLength), 258);
  // Ten bytes, 2 to 11, must be zero, as many as the precision of 10. Byte 12 is the first that
  // must keep its 0xFF.
  for (size_t i = 2; i < 12; ++i) EXPECT_EQ(target[i], 0) << i;
  EXPECT_EQ(target[12], 0xFF) << "only the precision's bytes are cleared";

  // The first argument selects the size: false goes with the 8-byte money value here, true with
  // the 4-byte small money further down.
  EditedNumericToSybaseMoneyConverter money(false, nullptr, client.context(), client.wrapper());
  std::vector<unsigned char> cash(8, 0);
  sourceLength = 7;
  targetLength = 8;
  EXPECT_EQ(money.convert("1234.56", sourceLength, cash.data(), targetLength), 0);
  EXPECT_EQ(cash, client.direct("1234.56", sybase::kMoney, 8, 0, 0));
  // Without this refill the check below would prove less: 1234.56 is held as 12345600
  // ten-thousandths, which leaves the upper four bytes zero already.
  std::fill(cash.begin(), cash.end(), 0xFF);
  sourceLength = 5;
  // The text starts with valid digits, yet the whole conversion has to fail. No 12 may remain in
  // the target, and here all eight bytes are cleared.
  EXPECT_EQ(money.convert("12x.5", sourceLength, cash.data(), targetLength), 258);
  EXPECT_EQ(cash, std::vector<unsigned char>(8, 0));
  EditedNumericToSybaseMoneyConverter small(true, nullptr, client.context(), client.wrapper());
  std::vector<unsigned char> four(4, 0);
  sourceLength = 4;
  targetLength = 4;
  EXPECT_EQ(small.convert("2.25", sourceLength, four.data(), targetLength), 0);
  EXPECT_EQ(four, client.direct("2.25", sybase::kSmallMoney, 4, 0, 0));
}

// Formats are checked by two routes: from a field together with a column description, where the
// direction decides, and from the field's format alone through the designator.
TEST(SybaseBindLayer, ColumnsAndFieldsGetTheirClientFormats) {
  FreeTdsClient client;
  ASSERT_TRUE(client.loaded());
  // The connection gets its own context, separate from the client's but on the same wrapper.
  // Because client is declared first it is destroyed last, so the wrapper and the library outlive
  // the connection.
  auto* context = new SybaseContext(client.wrapper());
  context->initialize();
  SybaseDatabaseConnection connection(context);
  // A NUMERIC(10,2) column of display length 12, written: Sybase numeric of 35 bytes, type 16,
  // through the client's conversion; read: a 12-character text with 8 and 2 digits, type 0.
  ColumnList columns;
  columns.addColumn(ColumnInformation(
      "N", "T", new SybaseColumnFormat(new SybaseDataType(16, "NUMERIC"), 12, 10, 2), true));
  // The field: 12-character edited numerics.
  FieldInformation field;
  {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    // Width 12 holds the ten digits, the point and a sign, and equals the column's display length.
    // The scale of 2 matches the column too.
    creator->designateFixedEditedNumeric(*options, 12, 2, static_cast<EncodingEnum>(9));
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    field.setValueFormat(*format);
  }
  SybaseBindFieldInformation writing(nullptr, &connection);
  writing.setUpForWrite(field, columns.getColumnInformation(1), false);
  ASSERT_NE(writing.getBindFormat(), nullptr);
  EXPECT_EQ(writing.getBindTypeCode(), 16);
  EXPECT_EQ(writing.getBindDataLength(), 35);
  // The cast checks which converter was chosen for the pair of field and column, not merely that
  // there is one. The assertion after it guards the calls through this pointer.
  auto* converter = dynamic_cast<EditedNumericToSybaseNumericConverter*>(writing.getConverter());
  ASSERT_NE(converter, nullptr);
  std::vector<unsigned char> target(35, 0);
  uint32_t sourceLength = 12;
  uint32_t targetLength = 35;
  // Four blanks and eight characters fill the 12-character field. The padding must not matter,
  // since the expected value comes from the bare number.
  EXPECT_EQ(converter->convert("    12345.67", sourceLength, target.data(), targetLength), 0);
  EXPECT_EQ(target, client.direct("12345.67", sybase::kNumeric, 35, 10, 2));
  // Plain number texts go to the client as they are, the others through the field's own
  // reading: each ends as the client's value of the number.
  const struct {
    // The first text is what the field holds, the second the plain spelling given to the client.
    // For 12.345 both have one decimal more than the scale of 2, so the surplus digit must end the
    // same way on both sides.
    const char* field;
    const char* number;
  } texts[] = {
      {"       -0.05", "-0.05"},    {"           7", "7"},        {"  0000012.50", "12.50"},
      {"      +12.50", "12.50"},    {"         12.", "12"},       {"         .25", "0.25"},
      {"      -.5000", "-0.50"},    {"      12.345", "12.345"},    {"99999999.99", "99999999.99"},
  };
  for (const auto& t : texts) {
    std::fill(target.begin(), target.end(), 0);
    // The length is measured for each text because they differ: 99999999.99 has 11 characters, the
    // others 12.
    sourceLength = static_cast<uint32_t>(std::strlen(t.field));
    targetLength = 35;
    const ConversionStatus status =
        converter->convert(t.field, sourceLength, target.data(), targetLength);
    // Either status is accepted, so the comparison of the bytes that follows is what decides
    // whether the number is right.
    EXPECT_TRUE(status == 0 || status == 1) << t.field << " " << status;
    EXPECT_EQ(target, client.direct(t.number, sybase::kNumeric, 35, 10, 2)) << t.field;
  }
  SybaseBindFieldInformation reading(nullptr, &connection);
  reading.setUpForRead(field, columns.getColumnInformation(1), false);
  ASSERT_NE(reading.getBindFormat(), nullptr);
  EXPECT_EQ(reading.getBindTypeCode(), 0);
  EXPECT_EQ(reading.getBindDataLength(), 12);

  // Fields bound without a column description.
  struct Case {
    const char* name;
    std::function<void(ValueFormatCreator&)> designate;
    int32_t typeCode;
    int32_t length;
  };
  // The 8-byte integers become texts: the largest unsigned value, 18446744073709551615, needs
  // exactly 20 characters. The 2-byte integer is widened to 4 bytes. Twenty packed bytes hold 39
  // digits, two per byte less the half byte for the sign.
  const Case cases[] = {
      {"8-byte signed integer", [](ValueFormatCreator& c) { c.designateBinaryInteger(8, true, 0, 0); },
       0, 21},
      {"8-byte unsigned integer",
       [](ValueFormatCreator& c) { c.designateBinaryInteger(8, false, 0, 0); }, 0, 20},
      {"2-byte integer", [](ValueFormatCreator& c) { c.designateBinaryInteger(2, true, 0, 0); }, 8,
       4},
      {"packed decimal of 20 bytes", [](ValueFormatCreator& c) { c.designatePackedDecimal(20, 2); },
       0, 39},
      {"fixed character", [](ValueFormatCreator& c) { c.designateFixedChar(7, static_cast<EncodingEnum>(9)); },
       0, 7},
      {"double", [](ValueFormatCreator& c) { c.designateBinaryFloat(8); }, 10, 8},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    c.designate(*creator);
    std::unique_ptr<ValueFormat> field(creator->getValueFormat());
    SybaseBindFormatDesignator designator;
    // The field's format calls back the designate method that fits its own kind, and the
    // designator works out the bind format, type code and length from that call.
    field->designateInto(designator);
    // The bind format passes to the caller here; the type code and length are still read from the
    // designator afterwards.
    std::unique_ptr<ValueFormat> bind(designator.takeBindFormat());
    ASSERT_NE(bind, nullptr) << c.name;
    EXPECT_EQ(designator.getTypeCode(), c.typeCode) << c.name;
    EXPECT_EQ(designator.getLength(), c.length) << c.name;
  }
  SybaseBindFormatDesignator wide;
  try {
    // 16 exceeds the 8 bytes of a double, so the call must throw. The first message argument is
    // the text of the violated condition, so rewording that condition breaks this check.
    wide.designateBinaryFloat(16);
    ADD_FAILURE() << "a 16-byte float has no client format";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments().at(0), "length <= doubleSize");
  }
}

// The cases cover each repair: a blank-padded day or hour gets a zero, missing seconds and
// milliseconds are inserted before AM or PM, and the colon before the milliseconds becomes a
// point. A date or a time alone stays alone.
TEST(SybaseBindLayer, ClientDateTextsAreMadeWhole) {
  const struct {
    const char* text;
    const char* whole;
  } cases[] = {
      {"Jan  1 1900  1:05PM", "Jan 01 1900 01:05:00.000PM"},
      {"Jan 01 1900 12:30:45:123AM", "Jan 01 1900 12:30:45.123AM"},
      {"Dec 31 2026 11:59:59:999PM", "Dec 31 2026 11:59:59.999PM"},
      {"Feb  3 2001", "Feb 03 2001"},
      {" 1:05:07:123PM", "01:05:07.123PM"},
  };
  for (const auto& c : cases) {
    std::vector<char> out;
    SybaseCharDateToVarnholtDateConverter::normalize(c.text, static_cast<uint32_t>(strlen(c.text)),
                                                     out);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.whole) << c.text;
  }
}

// The context asks the client for the long date form; a date value written as text keeps its
// seconds and milliseconds, day and hour blank-padded, and the bind layer makes the text whole.
TEST(SybaseBindLayer, TheClientWritesDatesInTheLongForm) {
  FreeTdsClient client;
  ASSERT_TRUE(client.loaded());
  // The milliseconds are 300ths rounded to the nearest: 37/300 gives 123, 299/300 gives 997 and
  // 2/300 gives 007.
  const struct {
    int32_t type;
    // Days count from 1 January 1900, which is 0, so 1753 is negative.
    int32_t days;
    uint32_t time;  // 300ths of a second, or minutes for a small date-time
    const char* text;
    const char* whole;
  } cases[] = {
      {sybase::kDateTime, 0, (12 * 3600 + 30 * 60 + 45) * 300 + 37, "Jan  1 1900 12:30:45:123PM",
       "Jan 01 1900 12:30:45.123PM"},
      {sybase::kDateTime, 0, 0, "Jan  1 1900 12:00:00:000AM", "Jan 01 1900 12:00:00.000AM"},
      {sybase::kDateTime, 45289, 86400 * 300 - 1, "Dec 31 2023 11:59:59:997PM",
       "Dec 31 2023 11:59:59.997PM"},
      {sybase::kDateTime, -53690, (9 * 3600 + 5 * 60 + 3) * 300 + 2, "Jan  1 1753  9:05:03:007AM",
       "Jan 01 1753 09:05:03.007AM"},
      {sybase::kDateTime, 2958463, 12 * 3600 * 300, "Dec 31 9999 12:00:00:000PM",
       "Dec 31 9999 12:00:00.000PM"},
      {sybase::kSmallDateTime, 45289, 13 * 60 + 5, "Dec 31 2023  1:05:00:000PM",
       "Dec 31 2023 01:05:00.000PM"},
  };
  for (const auto& c : cases) {
    unsigned char value[8];
    SybaseDataFormat from;
    std::memset(&from, 0, sizeof from);
    from.dataType = c.type;
    if (c.type == sybase::kDateTime) {
      // A date-time is four bytes of days followed by four of time, in the machine's own byte
      // order; the small form below is two and two.
      std::memcpy(value, &c.days, 4);
      std::memcpy(value + 4, &c.time, 4);
      from.maximumLength = 8;
    } else {
      // The small form holds its days unsigned: 45289 would not fit a signed 16-bit value.
      const uint16_t days = static_cast<uint16_t>(c.days);
      const uint16_t minutes = static_cast<uint16_t>(c.time);
      std::memcpy(value, &days, 2);
      std::memcpy(value + 2, &minutes, 2);
      from.maximumLength = 4;
    }
    SybaseDataFormat to;
    std::memset(&to, 0, sizeof to);
    to.dataType = sybase::kChar;
    to.maximumLength = 26;
    to.format = sybase::kUnused;
    // The long form takes exactly 26 characters, 11 for the date, a blank, 12 for the time and 2
    // for AM or PM. That leaves no room for a terminator, so the text is read only through the
    // returned length.
    char text[26];
    int32_t length = 0;
    ASSERT_EQ(client.wrapper()->convert(client.context(), &from, value, &to, text, &length), 1)
        << c.text;
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
    std::vector<char> whole;
    SybaseCharDateToVarnholtDateConverter::normalize(text, static_cast<uint32_t>(length), whole);
    EXPECT_EQ(std::string(whole.begin(), whole.end()), c.whole);
  }
}

}  // namespace TALVANE_UNITY_ID
