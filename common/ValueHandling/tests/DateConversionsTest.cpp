// Date formats and their conversions: character dates between patterns, Oracle and Teradata
// dates into character dates, character dates into Oracle dates and ODBC texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/VarnholtCharDateValueArchitecture.h"
#include "common/ValueHandling/tests/RecordingDesignator.h"

namespace TALVANE_UNITY_ID {

DatePattern iso() {
  DatePattern p;
  p.addYear(false);
  p.addLiteral("-");
  p.addMonth(false, false);
  p.addLiteral("-");
  p.addDay(false, false);
  return p;
}

DatePattern german() {
  DatePattern p;
  p.addDay(false, false);
  p.addLiteral(".");
  p.addMonth(false, false);
  p.addLiteral(".");
  p.addYear(false);
  return p;
}

DatePattern stamp(int fractionDigits) {
  DatePattern p = iso();
  p.addLiteral(" ");
  p.addHour(false, false);
  p.addLiteral(":");
  p.addMinute(false);
  p.addLiteral(":");
  p.addSecond(false, fractionDigits);
  return p;
}

using Designation = std::function<void(ValueFormatDesignator&)>;

class DateConversionsTest : public testing::Test {
 protected:
  DateConversionsTest() : environment_(newValueFormatConversionEnvironment()) {
    std::unique_ptr<TimeStamp> now(newTimeStamp(2026, 12, 12, 22, 5, 7.5));
    environment_->setTimeStamp(*now);
  }
  std::unique_ptr<ValueFormat> format(const Designation& call) {
    ValueFormatCreatorImp creator;
    call(creator);
    return std::unique_ptr<ValueFormat>(creator.getValueFormat());
  }
  std::string convert(const Designation& from, const Designation& to, const std::string& value,
                      ConversionStatus* status) {
    auto s = format(from);
    auto t = format(to);
    std::unique_ptr<ValueFormatConverter> converter(
        createValueFormatConverter(environment_.get(), *s, *t));
    if (!converter) return "<none>";
    std::string out(64, '\xEE');
    std::uint32_t sourceLength = value.size();
    std::uint32_t targetLength = t->getByteLength();
    *status = converter->convert(value.data(), sourceLength, out.data(), targetLength);
    EXPECT_EQ(out[t->getByteLength()], '\xEE');
    return out.substr(0, targetLength);
  }

  std::unique_ptr<ValueFormatConversionEnvironment> environment_;
  const char window_[7] = "192050";
};

TEST_F(DateConversionsTest, CharacterDatesBetweenPatterns) {
  struct Case {
    const char* value;
    const char* out;
    ConversionStatus status;
  } cases[] = {{"2024-02-29", "29.02.2024", 0},
               {"2023-13-01", "01.01.1900", 65282},
               {"2023-02-30", "30.02.2023", 0}};
  for (const auto& c : cases) {
    ConversionStatus status = -1;
    EXPECT_EQ(convert([](auto& d) { d.designateCharDate(iso(), 10, nullptr, nullptr, 7); },
                      [](auto& d) { d.designateCharDate(german(), 10, nullptr, nullptr, 7); },
                      c.value, &status),
              c.out);
    EXPECT_EQ(status, c.status);
  }
  DatePattern shortYear;
  shortYear.addYear(true);
  ConversionStatus status;
  EXPECT_EQ(convert([&](auto& d) { d.designateCharDate(shortYear, 2, nullptr, window_, 7); },
                    [](auto& d) {
                      DatePattern year;
                      year.addYear(false);
                      d.designateCharDate(year, 4, nullptr, nullptr, 7);
                    },
                    "49", &status),
            "2049");
  // A target needing hours cannot be filled from a date.
  EXPECT_EQ(convert([](auto& d) { d.designateCharDate(iso(), 10, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 7); },
                    "2024-01-01", &status),
            "<none>");
}

TEST_F(DateConversionsTest, OracleAndTeradataIntoCharacterDates) {
  ConversionStatus status;
  const std::string date("\x78\x7C\x0C\x1F\x18\x3C\x3C", 7);
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(0); },
                    [](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 7); }, date,
                    &status),
            "2024-12-31 23:59:59");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(3); },
                    [](auto& d) { d.designateCharDate(stamp(3), 23, nullptr, nullptr, 7); },
                    date + std::string("\x07\x5B\xCD\x15", 4), &status),
            "2024-12-31 23:59:59.123");
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(3); },
                    [](auto& d) { d.designateCharDate(stamp(3), 23, nullptr, nullptr, 7); },
                    date + std::string("\x00\x00\x01\xF4", 4), &status),
            "2024-12-31 23:59:59.000");

  struct Case {
    std::int32_t value;
    const char* out;
  } cases[] = {{1240131, "2024-01-31"}, {991231, "1999-12-31"}, {0, "1900-00-00"}};
  for (const auto& c : cases) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &c.value, 4);
    std::string out = convert([](auto& d) { d.designateTeradataDate(); },
                              [](auto& d) { d.designateCharDate(iso(), 10, nullptr, nullptr, 7); },
                              bytes, &status);
    if (c.value != 0) {
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(status, 0);
    } else {
      // 19000000 has month and day 00: invalid, the default date is written.
      EXPECT_EQ(out, "1900-01-01");
      EXPECT_EQ(status, 65282);
    }
  }
}

TEST_F(DateConversionsTest, CharacterDatesIntoOracleAndOdbc) {
  DatePattern clock;
  clock.addHour(false, false);
  clock.addLiteral(":");
  clock.addMinute(false);
  ConversionStatus status;
  std::string bytes = convert([&](auto& d) { d.designateCharDate(clock, 5, nullptr, nullptr, 7); },
                              [](auto& d) { d.designateOracleDate(0); }, "13:45", &status);
  EXPECT_EQ(bytes, std::string("\x78\x7E\x0C\x01\x0E\x2E\x01", 7));
  EXPECT_EQ(status, 0);

  DatePattern noSeconds = iso();
  noSeconds.addLiteral(" ");
  noSeconds.addHour(false, false);
  noSeconds.addLiteral(":");
  noSeconds.addMinute(false);
  // A source with only some of the time parts cannot fill an ODBC timestamp or time.
  EXPECT_EQ(convert([&](auto& d) { d.designateCharDate(noSeconds, 16, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCTimestamp(0); }, "2024-05-06 07:08", &status),
            "<none>");
  EXPECT_EQ(convert([&](auto& d) { d.designateCharDate(clock, 5, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCTime(); }, "07:08", &status),
            "<none>");
  EXPECT_EQ(convert([](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCTimestamp(0); }, "2024-05-06 07:08:09", &status),
            "2024-05-06 07:08:09");
  EXPECT_EQ(convert([](auto& d) { d.designateCharDate(stamp(6), 26, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCTimestamp(0); }, "2024-05-06 07:08:09.250000",
                    &status),
            "2024-05-06 07:08:09");
  EXPECT_EQ(convert([&](auto& d) { d.designateCharDate(german(), 10, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCDate(); }, "31.01.2024", &status),
            "2024-01-31");
  convert([&](auto& d) { d.designateCharDate(german(), 10, nullptr, nullptr, 7); },
          [](auto& d) { d.designateODBCDate(); }, "32.01.2024", &status);
  EXPECT_EQ(status, 65282);
}

TEST_F(DateConversionsTest, DateFormatsDesignateAndDescribeThemselves) {
  auto fixed = format([](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 2); });
  EXPECT_TRUE(fixed->isFixedLength());
  EXPECT_EQ(fixed->getLength(), 19u);
  EXPECT_EQ(ValueFormat::getDateTimeParts(*fixed), 255);
  auto variable = format([](auto& d) { d.designateCharDate(stamp(0), 10, nullptr, nullptr, 7); });
  EXPECT_FALSE(variable->isFixedLength());
  EXPECT_EQ(variable->getLength(), 19u);
  RecordingDesignator designator;
  fixed->designateInto(designator);
  EXPECT_EQ(designator.call, "CharDate(19,2)");
  auto* architecture = dynamic_cast<VarnholtCharDateValueArchitecture*>(fixed->getArchitecture());
  EXPECT_EQ(architecture->describePattern(), "YEAR\"-\"MM0\"-\"DD0\" \"HH0\":\"MI0\":\"SE0");
  EXPECT_FALSE(architecture->isSameArchitecture(*architecture));

  struct Case {
    Designation call;
    const char* replay;
    bool fixed;
    std::uint32_t length;
  } cases[] = {
      {[](auto& d) { d.designateODBCTimestamp(0); }, "ODBCTimestamp(0)", true, 19},
      {[](auto& d) { d.designateODBCDate(); }, "ODBCDate()", true, 10},
      {[](auto& d) { d.designateODBCTime(); }, "ODBCTime()", true, 8},
      {[](auto& d) { d.designateOracleDate(0); }, "OracleDate(0)", true, 7},
      {[](auto& d) { d.designateOracleDate(3); }, "OracleDate(3)", false, 11},
      {[](auto& d) { d.designateTeradataDate(); }, "TeradataDate()", true, 4},
  };
  for (const auto& c : cases) {
    auto f = format(c.call);
    f->designateInto(designator);
    EXPECT_EQ(designator.call, c.replay);
    EXPECT_EQ(f->isFixedLength(), c.fixed);
    EXPECT_EQ(f->getLength(), c.length);
  }
}

TEST_F(DateConversionsTest, OdbcTimestampWithFractionDoesNotDesignate) {
  auto f = format([](auto& d) { d.designateODBCTimestamp(3); });
  RecordingDesignator designator;
  EXPECT_DEATH(f->designateInto(designator), "88 in OdbcCharDateValueArchitecture");
}

}  // namespace TALVANE_UNITY_ID
