// Conversions between DateTime and the C library's time values, in local time.
#include "common/Generic/Utilities/DateTime.h"

// Maps between the parts and struct tm, whose years count from 1900 and months from 0: March 2024
// is held there as 124 and 2.
void DateTime::setToCurrentTime() { setFromTime(time(nullptr)); }

void DateTime::setFromTime(time_t value) {
  struct tm parts {};
  localtime_r(&value, &parts);
  setYear(static_cast<uint16_t>(parts.tm_year + 1900));
  setMonth(static_cast<uint8_t>(parts.tm_mon + 1));
  setDay(static_cast<uint8_t>(parts.tm_mday));
  setHour(static_cast<uint8_t>(parts.tm_hour));
  setMinute(static_cast<uint8_t>(parts.tm_min));
  setSecond(static_cast<uint8_t>(parts.tm_sec));
  setFraction(0);
  // Kept so that toTime can tell apart the two passes of the hour repeated when summer time ends.
  daylightSaving_ = parts.tm_isdst;
}

time_t DateTime::toTime() const {
  struct tm parts {};
  parts.tm_year = year_ - 1900;
  parts.tm_mon = month_ - 1;
  parts.tm_mday = day_;
  parts.tm_hour = hour_;
  parts.tm_min = minute_;
  parts.tm_sec = second_;
  parts.tm_isdst = daylightSaving_;
  // mktime normalises parts out of range, so an unset month 0 becomes December of the year before.
  return mktime(&parts);
}
