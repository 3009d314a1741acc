// Date mask texts across encodings and broken-down dates with the locale's names.
#include <cstring>
#include <ctime>
#include <string>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhdtmenc.h"
#include "engine/language/vhdte.h"

namespace {

// Checks whether the texts of a date mask read the same in another encoding, and how a time is
// broken down into a date with the locale's names. The masks are linked lists built by hand, and
// the expected dates come from the C library under the same time zone and locale. A last test
// covers small accessors used by sorting: the raise flag, the device comparison, the unmeasured
// capacity and the path switch.
class DateMaskEncodingTest : public DefinitionsTest {};

TEST_F(DateMaskEncodingTest, AsciiTextsReadTheSameInUtf8ButNotInUtf16) {
  // The month names are the locale's: the C locale's are ASCII (a German "M\xE4rz" in Latin-1
  // would not read the same in UTF-8).
  ScopedLocale plain("C");
  DateMaskElement month{kDateMaskKeyword, 8, 0, nullptr, nullptr};
  DateMaskElement slash{kDateMaskLiteral, 1, 0, "/", &month};
  // The elements are declared from last to first because each points to the next: the mask reads
  // day, slash, month.
  DateMaskElement day{kDateMaskKeyword, 1, 0, nullptr, &slash};
  DateMaskRecord mask{-1, &day};
  // -1 is neither answer, so a call that never ran cannot pass for a 0 or a 1.
  int utf8 = -1;
  int utf16 = -1;
  int ebcdic = -1;
  ASSERT_EQ(call([&](StateRecord*) {
              utf8 = DateTimeMaskEncoding(15, &mask, 0);
              // Even the slash differs: one byte 2F in ASCII and UTF-8, two bytes in UTF-16 and 61
              // in EBCDIC.
              utf16 = DateTimeMaskEncoding(15, &mask, 2);
              ebcdic = DateTimeMaskEncoding(15, &mask, 13);
            }).result.errorNumber,
            0);
  EXPECT_EQ(utf8, 1);
  EXPECT_EQ(utf16, 0);
  EXPECT_EQ(ebcdic, 0);
  DateMaskRecord empty{-1, nullptr};
  // Without elements there is no text that could differ, so even UTF-16 counts as the same.
  EXPECT_EQ(DateTimeMaskEncoding(15, &empty, 2), 1);
}

TEST(DateRecord, TakesLocalTimeAndTheLocalesNames) {
  const time_t when = 1700000000;  // a Tuesday in November 2023 (UTC)
  struct tm local {};
  // The expected fields come from the same local conversion, so the test holds in whatever time
  // zone it runs.
  localtime_r(&when, &local);
  BrokenDownDate date{};
  DateRecordNames names{};
  vh_make_date_record(when, 250000000, &date, &names);
  EXPECT_EQ(date.year, local.tm_year + 1900);
  // Only the year is shifted, from years since 1900 to the full year. The month keeps the C
  // library's count from zero, so November is 10.
  EXPECT_EQ(date.month, local.tm_mon);
  EXPECT_EQ(date.day, local.tm_mday);
  EXPECT_EQ(date.hour, local.tm_hour);
  EXPECT_EQ(date.nanoseconds, 250000000);
  char expected[64];
  std::strftime(expected, sizeof expected, "%A", &local);
  EXPECT_EQ(std::string(date.dayName, static_cast<size_t>(date.dayNameLength)), expected);
  std::strftime(expected, sizeof expected, "%b", &local);
  EXPECT_EQ(std::string(date.monthAbbreviation, static_cast<size_t>(date.monthAbbreviationLength)),
            expected);
}

}  // namespace

#include "engine/conversions/vhcvstat.h"
#include "engine/sort/vhsrtacc.h"

namespace {

TEST(SortCoreAccessors, RaiseFlagDevicesAndPathSwitch) {
  ConversionStatus quiet{0, -1, -1};
  ConversionStatus loud{1, -1, -1};
  EXPECT_EQ(vh_status_raise_flag(&quiet), 0);
  EXPECT_EQ(vh_status_raise_flag(&loud), 1);
  EXPECT_EQ(vh_same_device(5, 5), 1);
  EXPECT_EQ(vh_same_device(5, 6), 0);
  // All 64 bits set is the largest uint64_t, so no measured capacity can exceed it.
  EXPECT_EQ(vh_unmeasured_capacity(), ~uint64_t{0});
  EXPECT_EQ(vh_optional_path_switch(), 0);
}

}  // namespace
