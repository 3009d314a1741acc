// Date formats and their conversions: character dates between patterns, Oracle and Teradata
// dates into character dates, character dates into Oracle dates and ODBC texts.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The order of the add calls is the order in the text. The pattern is 10 characters wide, the
// length that callers pass along with it, for example 2024-02-29.
DatePattern iso() {
  DatePattern p;
  p.addYear(false);
  p.addLiteral("-");
  p.addMonth(false, false);
  p.addLiteral("-");
  p.addDay(false, false);
  return p;
}

// It has the same parts and the same width as iso() in another order, so a conversion between the
// two has to move the parts and cannot pass by copying.
DatePattern german() {
  DatePattern p;
  p.addDay(false, false);
  p.addLiteral(".");
  p.addMonth(false, false);
  p.addLiteral(".");
  p.addYear(false);
  return p;
}

// The width is 19 without a fraction: 10 for the date, a blank and 8 for the time. A fraction adds
// its digits and a point, which addSecond supplies, so 3 digits give 23 and 9 give 29.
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

// An Oracle DATE (7 bytes) or TIMESTAMP (11 bytes, when there are fraction digits): the century
// and year bytes as given, month and day of d[1] and d[2], hours to seconds of d[3]-d[5].
template <class Parts>
std::string oracleDate(int century, int ofCentury, const Parts& d, std::uint32_t nanoseconds,
                       int fraction) {
  // Hours, minutes and seconds are stored plus one, so 23:59:59 becomes 18 3C 3C. The nanoseconds
  // follow with the high byte first: 123456789 is 07 5B CD 15. The elements d[0] and d[6] are not
  // read, since year and fraction come in as arguments of their own.
  const unsigned char v[11] = {static_cast<unsigned char>(century),
                               static_cast<unsigned char>(ofCentury),
                               static_cast<unsigned char>(d[1]),
                               static_cast<unsigned char>(d[2]),
                               static_cast<unsigned char>(d[3] + 1),
                               static_cast<unsigned char>(d[4] + 1),
                               static_cast<unsigned char>(d[5] + 1),
                               static_cast<unsigned char>(nanoseconds >> 24),
                               static_cast<unsigned char>(nanoseconds >> 16),
                               static_cast<unsigned char>(nanoseconds >> 8),
                               static_cast<unsigned char>(nanoseconds)};
  // The length is given explicitly because the fraction bytes may be zero, which would end a plain
  // C string early.
  return std::string(reinterpret_cast<const char*>(v), fraction > 0 ? 11 : 7);
}

// CCYYMMDDHHMISS[.f]: the digit text of an Oracle value.
DatePattern digitText(int fractionDigits) {
  // No literals are added, so the parts stand side by side: 14 digits, or 15 plus the fraction
  // digits when addSecond adds its point.
  DatePattern p;
  p.addYear(false);
  p.addMonth(false, false);
  p.addDay(false, false);
  p.addHour(false, false);
  p.addMinute(false);
  p.addSecond(false, fractionDigits);
  return p;
}

using Designation = std::function<void(ValueFormatDesignator&)>;

// The tests share one environment with a fixed time stamp, and convert() runs one value through
// freshly built formats. Each test thus depends only on the two designations and the value it
// passes.
class DateConversionsTest : public testing::Test {
 protected:
  DateConversionsTest() : environment_(newValueFormatConversionEnvironment()) {
    // A fixed moment makes the results independent of the day of the run. It shows where a source
    // lacks date parts, as when a clock time goes into an Oracle date.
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
    // The buffer has to be longer than the target format by at least one byte, because the byte
    // behind the target is checked. Formats of up to 63 bytes fit.
    std::string out(64, '\xEE');
    std::uint32_t sourceLength = value.size();
    std::uint32_t targetLength = t->getByteLength();
    *status = converter->convert(value.data(), sourceLength, out.data(), targetLength);
    EXPECT_EQ(out[t->getByteLength()], '\xEE');
    return out.substr(0, targetLength);
  }

  std::unique_ptr<ValueFormatConversionEnvironment> environment_;
  // Passed with a two-digit source year to settle its century.
  const char window_[7] = "192050";
};

TEST_F(DateConversionsTest, CharacterDatesBetweenPatterns) {
  // Month 13 is refused: the default date is written and the status is 65282. 30 February keeps
  // its parts and status 0 between two character dates, since this edit does not hold the day
  // against the month.
  struct Case {
    const char* value;
    const char* out;
    ConversionStatus status;
  } cases[] = {{"2024-02-29", "29.02.2024", 0},
               {"2023-13-01", "01.01.1900", 65282},
               {"2023-02-30", "30.02.2023", 0}};
  for (const auto& c : cases) {
    // Starting from -1 makes a status that was never set fail the comparison instead of passing as
    // 0.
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
  // The window belongs to the source, because that is where the century is missing: with it "49"
  // becomes 2049. The target has a four-digit year and needs none.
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
  // Century and year are stored plus 100 and the time parts plus one: 0x78 and 0x7C give 20 and
  // 24, 0x0C and 0x1F are month 12 and day 31, and 0x18 0x3C 0x3C stand for 23:59:59.
  const std::string date("\x78\x7C\x0C\x1F\x18\x3C\x3C", 7);
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(0); },
                    [](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 7); }, date,
                    &status),
            "2024-12-31 23:59:59");
  EXPECT_EQ(status, 0);
  // The four bytes are 123456789 nanoseconds, of which the target keeps the first three digits,
  // 123.
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(3); },
                    [](auto& d) { d.designateCharDate(stamp(3), 23, nullptr, nullptr, 7); },
                    date + std::string("\x07\x5B\xCD\x15", 4), &status),
            "2024-12-31 23:59:59.123");
  // 0x1F4 is 500 nanoseconds, far below one millisecond. The fraction must come out as 000 with
  // its leading zeros, not as the digits 500.
  EXPECT_EQ(convert([](auto& d) { d.designateOracleDate(3); },
                    [](auto& d) { d.designateCharDate(stamp(3), 23, nullptr, nullptr, 7); },
                    date + std::string("\x00\x00\x01\xF4", 4), &status),
            "2024-12-31 23:59:59.000");

  // The number plus 19000000 reads as year, month and day: 1240131 gives 20240131 and 991231 gives
  // 19991231.
  struct Case {
    std::int32_t value;
    const char* out;
  } cases[] = {{1240131, "2024-01-31"}, {991231, "1999-12-31"}, {0, "1900-00-00"}};
  for (const auto& c : cases) {
    std::string bytes(4, '\0');
    // Copies the integer in the byte order of the machine, which is how the converter is given it.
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

TEST_F(DateConversionsTest, OracleDatesIntoCharacterDatesOfEveryDayAndTime) {
  DatePattern shortYear;
  shortYear.addYear(true);
  shortYear.addMonth(false, false);
  shortYear.addDay(false, false);
  // Builds the expected text from the stored bytes, taking the one off the time parts again. A
  // mask may use fewer values than are passed, since printf ignores surplus arguments; the
  // date-only mask relies on that.
  const auto text = [](const char* mask, int year, const unsigned char* v, int milli) {
    char out[64];
    std::snprintf(out, sizeof out, mask, year, v[2], v[3], v[4] - 1, v[5] - 1, v[6] - 1, milli);
    return std::string(out);
  };
  // The fraction decides both the designation of the source and whether it has 7 or 11 bytes, so
  // it has to agree with the fraction digits of the pattern.
  struct Target {
    DatePattern pattern;
    int length;
    int fraction;
    std::function<std::string(int, const unsigned char*, int)> expected;
  };
  const Target targets[] = {
      {iso(), 10, 0, [&](int y, const unsigned char* v, int m) {
         return text("%04d-%02d-%02d", y, v, m);
       }},
      {german(), 10, 0, [&](int y, const unsigned char* v, int) {
         char out[16];
         std::snprintf(out, sizeof out, "%02d.%02d.%04d", v[3], v[2], y);
         return std::string(out);
       }},
      {stamp(3), 23, 3, [&](int y, const unsigned char* v, int m) {
         return text("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, v, m);
       }},
      {shortYear, 6, 0, [&](int y, const unsigned char* v, int) {
         char out[16];
         std::snprintf(out, sizeof out, "%02d%02d%02d", y % 100, v[2], v[3]);
         return std::string(out);
       }},
  };
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Picked by hand for the edges: leap days of 2024 and 2000, the last February day of 1900, which
  // has no leap day, and the first and last year of four digits.
  std::vector<std::array<int, 7>> dates = {{2024, 2, 29, 23, 59, 59, 999},
                                           {2000, 2, 29, 0, 0, 0, 0},
                                           {1900, 2, 28, 12, 0, 0, 5},
                                           {9999, 12, 31, 23, 59, 59, 1},
                                           {1000, 1, 1, 0, 0, 0, 0}};
  std::uint32_t seed = 7;
  const auto draw = [&seed](int range) {
    // The unsigned arithmetic wraps at 32 bits, which is well defined, so the same dates are drawn
    // on every platform. The lowest bits of such a generator repeat after short periods, hence the
    // shift before the remainder.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 3000; ++i) {
    const int year = 1000 + draw(9000);
    const int month = 1 + draw(12);
    // Years divisible by 100 are leap years only if 400 divides them too. Without this rule the
    // draw could produce 29 February 1900, which is no date and would not match the expected text.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    // Values in a braced list are evaluated from left to right, so the draws always land in the
    // same fields. The day is drawn from the length of its month, which keeps each date valid.
    dates.push_back({year, month, 1 + draw(days), draw(24), draw(60), draw(60), draw(1000)});
  }
  for (const Target& target : targets) {
    for (const auto& d : dates) {
      // The drawn value is in milliseconds. At most 999 times a million fits into 32 bits, and the
      // three fraction digits of the target show it exactly.
      const std::uint32_t nanoseconds = static_cast<std::uint32_t>(d[6]) * 1000000u;
      const std::string value = oracleDate(100 + d[0] / 100, 100 + d[0] % 100, d, nanoseconds,
                                           target.fraction);
      const auto* v = reinterpret_cast<const unsigned char*>(value.data());
      ConversionStatus status = -1;
      const std::string out =
          convert([&](auto& f) { f.designateOracleDate(target.fraction); },
                  [&](auto& f) {
                    f.designateCharDate(target.pattern, target.length, nullptr, nullptr, 7);
                  },
                  value, &status);
      // An assertion that stops the test, because an error in one part would otherwise be reported
      // for thousands of dates.
      ASSERT_EQ(out, target.expected(d[0], v, d[6])) << d[0] << "-" << d[1] << "-" << d[2];
      ASSERT_EQ(status, 0);
    }
    // Month 13 and 30 February are not dates: the default date, as ever.
    for (const std::string bad : {std::string("\x78\x7C\x0D\x01\x01\x01\x01", 7),
                                  std::string("\x78\x7B\x02\x1E\x01\x01\x01", 7)}) {
      ConversionStatus edited = -1;
      ConversionStatus status = -1;
      const std::string direct =
          convert([&](auto& f) { f.designateOracleDate(0); },
                  [&](auto& f) { f.designateCharDate(target.pattern, target.length, nullptr,
                                                     nullptr, 7); },
                  bad, &status);
      // The same text through the character-date edit alone.
      char digits[15];
      // Turns the stored bytes back into 14 digits, with one place left for the closing zero. The
      // first bad value gives "20241301000000".
      std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d%02d", bad[0] - 100,
                    bad[1] - 100, bad[2], bad[3], bad[4] - 1, bad[5] - 1, bad[6] - 1);
      const DatePattern canonical = digitText(0);
      const std::string viaText = convert(
          [&](auto& f) { f.designateCharDate(canonical, 14, nullptr, nullptr, 7); },
          [&](auto& f) { f.designateCharDate(target.pattern, target.length, nullptr, nullptr, 7); },
          digits, &edited);
      // The value is read without a fraction here, so only targets without fraction digits are
      // compared with the edit of the digit text.
      if (target.fraction == 0) {
        EXPECT_EQ(direct, viaText);
        EXPECT_EQ(status, edited);
      }
    }
  }
}

TEST_F(DateConversionsTest, CharacterDatesIntoOracleAndOdbc) {
  DatePattern clock;
  clock.addHour(false, false);
  clock.addLiteral(":");
  clock.addMinute(false);
  ConversionStatus status;
  // The clock gives only hour and minute. Year and month come from the fixture's time stamp, 2026
  // and 12, while the day becomes 1 and not the 12 of the stamp. 13:45 is stored as 0x0E 0x2E and
  // the missing seconds as 1, which means 0.
  std::string bytes = convert([&](auto& d) { d.designateCharDate(clock, 5, nullptr, nullptr, 7); },
                              [](auto& d) { d.designateOracleDate(0); }, "13:45", &status);
  EXPECT_EQ(bytes, std::string("\x78\x7E\x0C\x01\x0E\x2E\x01", 7));
  EXPECT_EQ(status, 0);

  // A full date with hours and minutes, lacking nothing but the seconds.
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
  // The target is designated with 0 fraction digits, so .250000 is dropped and the status stays
  // that of a good conversion.
  EXPECT_EQ(convert([](auto& d) { d.designateCharDate(stamp(6), 26, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCTimestamp(0); }, "2024-05-06 07:08:09.250000",
                    &status),
            "2024-05-06 07:08:09");
  EXPECT_EQ(convert([&](auto& d) { d.designateCharDate(german(), 10, nullptr, nullptr, 7); },
                    [](auto& d) { d.designateODBCDate(); }, "31.01.2024", &status),
            "2024-01-31");
  // Day 32 is out of range. Only the status is checked and the returned text is left aside.
  convert([&](auto& d) { d.designateCharDate(german(), 10, nullptr, nullptr, 7); },
          [](auto& d) { d.designateODBCDate(); }, "32.01.2024", &status);
  EXPECT_EQ(status, 65282);
}

TEST_F(DateConversionsTest, DateFormatsDesignateAndDescribeThemselves) {
  auto fixed = format([](auto& d) { d.designateCharDate(stamp(0), 19, nullptr, nullptr, 2); });
  EXPECT_TRUE(fixed->isFixedLength());
  EXPECT_EQ(fixed->getLength(), 19u);
  EXPECT_EQ(ValueFormat::getDateTimeParts(*fixed), 255);
  // The length argument is 10, but the format reports 19, the width of its pattern. The last
  // argument makes the difference between the fixed format above and this variable one.
  auto variable = format([](auto& d) { d.designateCharDate(stamp(0), 10, nullptr, nullptr, 7); });
  EXPECT_FALSE(variable->isFixedLength());
  EXPECT_EQ(variable->getLength(), 19u);
  RecordingDesignator designator;
  // The format repeats its own designation on the recorder, which keeps it as text. The pattern is
  // not part of that text, so it is checked through the architecture below.
  fixed->designateInto(designator);
  EXPECT_EQ(designator.call, "CharDate(19,2)");
  auto* architecture = dynamic_cast<VarnholtCharDateValueArchitecture*>(fixed->getArchitecture());
  // Literals appear in quotes between the parts, so the text shows both the order and the
  // separators.
  EXPECT_EQ(architecture->describePattern(), "YEAR\"-\"MM0\"-\"DD0\" \"HH0\":\"MI0\":\"SE0");
  // The answer is false even for an object compared with itself, so it cannot be used to find out
  // whether two character dates have equal patterns.
  EXPECT_FALSE(architecture->isSameArchitecture(*architecture));

  // The Oracle format changes its nature with the fraction: without one it is fixed at 7 bytes,
  // with one it is variable with 11. The ODBC lengths are those of the written texts, such as 10
  // for 2024-01-31.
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
    // The recorder is used again for each format; its text is that of the latest designation.
    f->designateInto(designator);
    EXPECT_EQ(designator.call, c.replay);
    EXPECT_EQ(f->isFixedLength(), c.fixed);
    EXPECT_EQ(f->getLength(), c.length);
  }
}

TEST_F(DateConversionsTest, OdbcTimestampWithFractionDoesNotDesignate) {
  // Building the format with a fraction works; it is the replay that ends the process. The format
  // is therefore made outside the death check, where a failure to build it would not be mistaken
  // for the expected one.
  auto f = format([](auto& d) { d.designateODBCTimestamp(3); });
  RecordingDesignator designator;
  EXPECT_DEATH(f->designateInto(designator), "88 in OdbcCharDateValueArchitecture");
}

// Edge values of Oracle dates and timestamps: what the converter writes straight from the
// bytes equals the edit of the value's digit text (CCYYMMDDHHMISS[.f]) into the same target,
// status included: years BC and AD, leap days of leap and common centuries, the first and last
// second of a day, hours out of range, fractions at both ends.
TEST_F(DateConversionsTest, OracleEdgeValuesEqualTheEditOfTheirDigitText) {
  DatePattern shortYear;
  shortYear.addYear(true);
  shortYear.addMonth(false, false);
  shortYear.addDay(false, false);
  // Time before date, and the date parts reversed, so the parts are needed in an order quite
  // unlike that of the stored bytes.
  DatePattern timeFirst;
  timeFirst.addHour(false, false);
  timeFirst.addMinute(false);
  timeFirst.addSecond(false, 6);
  timeFirst.addLiteral("/");
  timeFirst.addDay(false, false);
  timeFirst.addMonth(false, false);
  timeFirst.addYear(false);
  struct Target {
    DatePattern pattern;
    std::uint32_t length;
    int fraction;
  };
  // Targets with a fraction read the 11-byte form, the others the 7-byte form. The digit text is
  // built with the same number of fraction digits, so both ways start from the same information.
  const Target targets[] = {{iso(), 10, 0},       {german(), 10, 0}, {stamp(0), 19, 0},
                            {stamp(3), 23, 3},    {stamp(9), 29, 9}, {shortYear, 6, 0},
                            {timeFirst, 21, 6}};
  // Year, month, day, hour, minute, second, nanoseconds.
  const std::int64_t values[][7] = {
      {-4712, 1, 1, 0, 0, 0, 0},       {-1, 12, 31, 23, 59, 59, 999999999},
      {1, 1, 1, 0, 0, 0, 0},           {999, 12, 31, 12, 30, 30, 1},
      {1000, 1, 1, 0, 0, 0, 0},        {1600, 2, 29, 0, 0, 0, 0},
      {1900, 2, 29, 0, 0, 0, 0},       {2000, 2, 29, 23, 59, 59, 500000000},
      {2023, 2, 29, 1, 2, 3, 4},       {2024, 2, 29, 0, 0, 0, 123456789},
      {2100, 2, 29, 0, 0, 0, 0},       {9999, 12, 31, 23, 59, 59, 999999999},
      {2024, 4, 31, 0, 0, 0, 0},       {2024, 1, 1, 24, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},        {2024, 6, 0, 0, 0, 0, 0},
      {2024, 6, 15, 0, 60, 0, 0},      {2024, 6, 15, 0, 0, 60, 0},
  };
  for (const Target& target : targets) {
    const DatePattern canonical = digitText(target.fraction);
    for (const auto& d : values) {
      const int year = static_cast<int>(d[0]);
      const auto nanoseconds = static_cast<std::uint32_t>(d[6]);
      // Century and year of century, each plus 100 (less than 100 before Christ).
      const int century = year < 0 ? 100 - (-year) / 100 : 100 + year / 100;
      // The year is negated first, so that the remainder is taken of a positive number. The year
      // -4712 gives 53 and 88, while 2024 gives 120 and 124.
      const int ofCentury = year < 0 ? 100 - (-year) % 100 : 100 + year % 100;
      const std::string value = oracleDate(century, ofCentury, d, nanoseconds, target.fraction);
      const auto* v = reinterpret_cast<const unsigned char*>(value.data());
      char digits[32];
      // Nine fraction digits are always written, with leading zeros, so that 4 nanoseconds read
      // .000000004. How much of the text is used is decided by the length below.
      std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d%02d.%09u", v[0] - 100,
                    v[1] - 100, v[2], v[3], v[4] - 1, v[5] - 1, v[6] - 1, nanoseconds);
      // 14 digits, and with a fraction the point and its digits: 18 characters for a fraction of
      // 3. This cuts the nanoseconds and does not round them, so 999999999 contributes .999.
      const std::uint32_t digitsLength = target.fraction > 0 ? 15 + target.fraction : 14;
      ConversionStatus direct = -1;
      ConversionStatus edited = -1;
      const std::string out = convert(
          [&](auto& f) { f.designateOracleDate(target.fraction); },
          [&](auto& f) {
            f.designateCharDate(target.pattern, target.length, nullptr, nullptr, 7);
          },
          value, &direct);
      const std::string viaText = convert(
          [&](auto& f) {
            f.designateCharDate(canonical, digitsLength, nullptr, nullptr, 7);
          },
          [&](auto& f) {
            f.designateCharDate(target.pattern, target.length, nullptr, nullptr, 7);
          },
          std::string(digits, digitsLength), &edited);
      if (year < 0) {
        // Years before Christ have no digit text; the result is the edit's, never a copy.
        EXPECT_NE(out.substr(0, 1), "-") << year;
        continue;
      }
      // Both ways have to agree on bad values too, such as hour 24, month 0 or 29 February 2100. A
      // change to the checks on one side alone therefore fails here, and the message names the
      // digits and the target length.
      EXPECT_EQ(out, viaText) << digits << " into " << target.length;
      EXPECT_EQ(direct, edited) << digits << " into " << target.length;
    }
  }
}


}  // namespace TALVANE_UNITY_ID
