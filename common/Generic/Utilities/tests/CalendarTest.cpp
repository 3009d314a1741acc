/*
 * Checks leap years, month lengths and weekdays of a Gregorian calendar, using fixed dates and a
 * day-by-day comparison with the C library.
 */
#include "common/Generic/Utilities/Calendar.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

// Century years are leap years only when 400 divides them: 2000 is one, 1900 and 2100 are not. The
// same rule holds for early years such as 1500.
TEST(CalendarTest, LeapYearsAndMonthLengths) {
  Calendar calendar;
  struct Case {
    int year;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2004, true}, {2100, false}, {1500, false}, {4, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(calendar.isLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(calendar.getDaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  EXPECT_EQ(calendar.getDaysInMonth(2001, 12), 31);
  EXPECT_EQ(calendar.getDaysInMonth(2001, 4), 30);
}

// Weekdays run from 1 for Sunday to 7 for Saturday, so 1 January 2000, a Saturday, is 7.
TEST(CalendarTest, DaysOfTheWeekAgreeWithTheCLibrary) {
  Calendar calendar;
  struct Case {
    int year, month, day, weekday;
  } cases[] = {{2000, 1, 1, 7}, {1, 1, 1, 2}, {2026, 12, 11, 6}, {2024, 2, 29, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(calendar.getDayOfWeek(c.year, c.month, c.day), c.weekday) << c.year;
  }
  // Every day of four years against timegm's weekday (0 Sunday).
  for (int year = 1999; year <= 2002; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= calendar.getDaysInMonth(year, month); ++day) {
        struct tm t = {};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        // Both conversions work in UTC, so the time zone of the process has no influence.
        time_t seconds = timegm(&t);
        struct tm back;
        gmtime_r(&seconds, &back);
        ASSERT_EQ(calendar.getDayOfWeek(year, month, day), back.tm_wday + 1)
            << year << "-" << month << "-" << day;
      }
    }
  }
}

}  // namespace
