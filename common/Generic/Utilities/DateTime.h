// A broken-down local date and time whose parts are set one by one.
#pragma once

#include <cstdint>
#include <ctime>

class DateTime {
 public:
  // Every part unset.
  DateTime() = default;
  virtual ~DateTime() = default;

  // Sets every part from the current local time.
  void setToCurrentTime();
  // Sets every part from the local time of the value; fraction 0.
  void setFromTime(time_t value);
  // The time value of the parts as local time (set flags not consulted).
  time_t toTime() const;

  void setYear(uint16_t year) { year_ = year; yearSet_ = true; }
  void setMonth(uint8_t month) { month_ = month; monthSet_ = true; }
  void setDay(uint8_t day) { day_ = day; daySet_ = true; }
  void setHour(uint8_t hour) { hour_ = hour; hourSet_ = true; }
  void setMinute(uint8_t minute) { minute_ = minute; minuteSet_ = true; }
  void setSecond(uint8_t second) { second_ = second; secondSet_ = true; }
  void setFraction(uint64_t fraction) { fraction_ = fraction; fractionSet_ = true; }
  void setDaylightSaving(int indicator) { daylightSaving_ = indicator; }

  uint16_t getYear() const { return year_; }
  uint8_t getMonth() const { return month_; }
  uint8_t getDay() const { return day_; }
  uint8_t getHour() const { return hour_; }
  uint8_t getMinute() const { return minute_; }
  uint8_t getSecond() const { return second_; }
  uint64_t getFraction() const { return fraction_; }
  int getDaylightSaving() const { return daylightSaving_; }

  bool hasYear() const { return yearSet_; }
  bool hasMonth() const { return monthSet_; }
  bool hasDay() const { return daySet_; }
  bool hasHour() const { return hourSet_; }
  bool hasMinute() const { return minuteSet_; }
  bool hasSecond() const { return secondSet_; }
  bool hasFraction() const { return fractionSet_; }

 private:
  // The parts: full year, month 1-12, day, hour, minute, second, fraction.
  uint16_t year_ = 0;
  uint8_t month_ = 0;
  uint8_t day_ = 0;
  uint8_t hour_ = 0;
  uint8_t minute_ = 0;
  uint8_t second_ = 0;
  uint64_t fraction_ = 0;
  // One flag per part, true once the part was set.
  bool yearSet_ = false;
  bool monthSet_ = false;
  bool daySet_ = false;
  bool hourSet_ = false;
  bool minuteSet_ = false;
  bool secondSet_ = false;
  bool fractionSet_ = false;
  // As struct tm keeps it: positive in summer time, 0 not, negative unknown.
  int daylightSaving_ = -1;
};
