// Teradata column formats and bind formats: the value formats of the numeric, date and time
// types, the large objects without one, and how text, dates and times are bound for a client
// encoding.
#include <gtest/gtest.h>

#include <memory>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/Teradata/TeradataBindBuffer.h"
#include "common/DatabaseIo/Teradata/TeradataBindFieldInformation.h"
#include "common/DatabaseIo/Teradata/TeradataColumnFormat.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Builds a column format from the values a test varies. The type name "T" is the same for all, so
// differences in the result come from the code and the sizes. Characters matter for the text types
// and are 0 elsewhere.
std::unique_ptr<TeradataColumnFormat> column(int32_t code, int32_t length, int32_t precision,
                                             int32_t scale, int32_t characters = 0) {
  return std::make_unique<TeradataColumnFormat>(new TeradataDataType(code, "T"), length,
                                                precision, scale, characters, 127);
}

// Each precision is the largest whose digits fit the integer size: 99 fits 1 byte, 9999 fits 2,
// nine digits fit 4 and eighteen fit 8. The expected format is built separately through the
// creator and compared as a whole, so scale and precision count as well as size.
TEST(TeradataColumnFormat, DecimalsAreScaledIntegersOfTheirPrecisionsSize) {
  const struct {
    int32_t precision, scale;
    uint32_t bytes;
  } cases[] = {{2, 1, 1}, {4, 2, 2}, {9, 0, 4}, {18, 6, 8}};
  for (const auto& c : cases) {
    auto format = column(teradata::kDecimal, 0, c.precision, c.scale);
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    creator->designateBinaryInteger(c.bytes, true, c.scale, c.precision);
    std::unique_ptr<ValueFormat> expected(creator->getValueFormat());
    // Stops the test here if there is no format, because the next line dereferences it.
    ASSERT_TRUE(format->hasValueFormat());
    EXPECT_TRUE(format->getValueFormat()->equals(*expected)) << c.precision << "," << c.scale;
  }
  // More digits than 8 bytes hold have no format: the column is refused, not cut.
  EXPECT_FALSE(column(teradata::kDecimal, 0, 19, 2)->hasValueFormat());
}

// The lengths follow from the text: a date of 10, a blank and a time of 8 give 19; a precision of
// 6 adds the point and six digits, giving 26. A time of precision 3 has 8 + 1 + 3 = 12. The parts
// are bits: 0x0F for the date, 0xF0 for the time, 0xFF for both.
TEST(TeradataColumnFormat, TimesAreTextsOfTheirPrecisionAndLargeObjectsHaveNoFormat) {
  const struct {
    int32_t code, precision;
    uint32_t length;
    int32_t parts;
  } cases[] = {{teradata::kTimestamp, 0, 19, 0xFF}, {teradata::kTimestamp, 6, 26, 0xFF},
               {teradata::kTime, 0, 8, 0xF0}, {teradata::kTime, 3, 12, 0xF0}};
  for (const auto& c : cases) {
    auto format = column(c.code, 0, c.precision, 0);
    EXPECT_EQ(format->getValueType(), 3);
    EXPECT_EQ(format->getDateTimeParts(), c.parts);
    EXPECT_EQ(format->getValueFormat()->getByteLength(), c.length) << c.code << " " << c.precision;
  }
  // As a column a date is a 4-byte value, not a text; only its bind format, tested below, is text
  // of 10.
  EXPECT_EQ(column(teradata::kDate, 0, 0, 0)->getDateTimeParts(), 0x0F);
  EXPECT_EQ(column(teradata::kDate, 0, 0, 0)->getValueFormat()->getByteLength(), 4u);
  EXPECT_FALSE(column(teradata::kBlob, 1000, 0, 0)->hasValueFormat());
  EXPECT_FALSE(column(teradata::kClob, 1000, 0, 0)->hasValueFormat());
  EXPECT_EQ(column(teradata::kVarbyte, 10, 0, 0)->getValueType(), 5);
}

// With encoding 0 a character takes up to three bytes, so CHAR(10) is bound as VARCHAR of 30, and
// CHAR(30000), which would need 90000, stops at 64000. With encoding 9 the type and the length
// stay as they are.
TEST(TeradataBindFieldInformation, TextFollowsTheClientEncodingAndDatesTravelAsText) {
  const struct {
    const char* name;
    int32_t code, length, characters, encoding;
    int32_t boundAs, bytes;
    bool fixed;
    int boundEncoding;
  } cases[] = {
      {"CHAR(10) in UTF-8", teradata::kChar, 10, 10, 0, teradata::kVarchar, 30, false, 0},
      {"CHAR(30000) in UTF-8", teradata::kChar, 30000, 30000, 0, teradata::kVarchar, 64000, false,
       0},
      {"CHAR(10) default", teradata::kChar, 10, 10, 9, teradata::kChar, 10, true, 7},
      {"VARCHAR(10) in UTF-8", teradata::kVarchar, 10, 10, 0, teradata::kVarchar, 30, false, 0},
      {"VARCHAR(10) default", teradata::kVarchar, 10, 10, 9, teradata::kVarchar, 10, false, 7},
      {"DATE in UTF-8", teradata::kDate, 0, 0, 0, teradata::kChar, 10, true, 7},
      {"DATE default", teradata::kDate, 0, 0, 9, teradata::kChar, 10, true, 7},
      {"TIMESTAMP(6)", teradata::kTimestamp, 0, 0, 9, teradata::kChar, 26, true, 7},
      {"INTEGER", teradata::kInteger, 0, 0, 0, teradata::kInteger, 4, true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the timestamp gets a precision, which makes its expected length 19 + 1 + 6 = 26.
    auto format = column(c.code, c.length, c.code == teradata::kTimestamp ? 6 : 0, 0,
                         c.characters);
    TeradataBindFieldInformation field(nullptr);
    field.setClientEncoding(c.encoding);
    ValueFormat* bound = nullptr;
    int32_t type = 0;
    int32_t length = 0;
    field.getBindFormatForColumn(*format, bound, type, length);
    // Takes ownership before the first assertion, since a failing ASSERT leaves the function and
    // would leak the format.
    std::unique_ptr<ValueFormat> owner(bound);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(type, c.boundAs);
    EXPECT_EQ(length, c.bytes);
    EXPECT_EQ(bound->isFixedLength(), c.fixed);
    EXPECT_EQ(ValueFormat::getEncoding(*bound), c.boundEncoding);
  }
}

}  // namespace TALVANE_UNITY_ID
