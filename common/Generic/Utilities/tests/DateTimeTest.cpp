/*
 * Compares DateTime with the C library's local time, converting fixed time values to parts and
 * back, and checks the unset state and the current time.
 */
#include "common/Generic/Utilities/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(DateTimeTest, TimeValuesRoundTripThroughTheParts) {
  for (time_t value : {time_t{0}, time_t{951782400} /* 2000-02-29 */, time_t{1700000000}, time_t{2147483647},
                       time_t{4102444799} /* 2099-12-31 */}) {
    DateTime t;
    t.setFromTime(value);
    EXPECT_EQ(t.toTime(), value);
    // The expected parts come from localtime_r, so the test holds in any time zone. tm_year counts
    // from 1900 and tm_mon from 0.
    struct tm expected {};
    localtime_r(&value, &expected);
    EXPECT_EQ(t.getYear(), expected.tm_year + 1900);
    EXPECT_EQ(t.getMonth(), expected.tm_mon + 1);
    EXPECT_EQ(t.getDay(), expected.tm_mday);
    EXPECT_EQ(t.getSecond(), expected.tm_sec);
    EXPECT_TRUE(t.hasYear() && t.hasMonth() && t.hasDay() && t.hasHour() && t.hasMinute() && t.hasSecond() &&
                t.hasFraction());
    EXPECT_EQ(t.getFraction(), 0u);
  }
}

TEST(DateTimeTest, PartsStartUnsetAndTheCurrentTimeIsNow) {
  DateTime t;
  EXPECT_FALSE(t.hasYear() || t.hasMonth() || t.hasDay() || t.hasHour() || t.hasMinute() || t.hasSecond() ||
               t.hasFraction());
  // Reading the clock before and after allows for a second that passes during the call.
  const time_t before = time(nullptr);
  t.setToCurrentTime();
  const time_t after = time(nullptr);
  EXPECT_GE(t.toTime(), before);
  EXPECT_LE(t.toTime(), after);
}

}  // namespace
