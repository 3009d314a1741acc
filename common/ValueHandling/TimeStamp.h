// The date and time date conversions use where a target needs a part the source lacks.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"

class TimeStamp : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  virtual std::int32_t getYear() const = 0;
  virtual std::int32_t getMonth() const = 0;  // 1-12
  virtual std::int32_t getDay() const = 0;
  virtual std::int32_t getHour() const = 0;
  virtual std::int32_t getMinute() const = 0;
  virtual double getSeconds() const = 0;  // may carry a fraction
};

class TimeStampImp : public TimeStamp {
 public:
  TimeStampImp(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
               std::int32_t minute, double seconds)
      : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), seconds_(seconds) {}
  Cloneable* clone() const override { return new TimeStampImp(*this); }
  std::int32_t getYear() const override { return year_; }
  std::int32_t getMonth() const override { return month_; }
  std::int32_t getDay() const override { return day_; }
  std::int32_t getHour() const override { return hour_; }
  std::int32_t getMinute() const override { return minute_; }
  double getSeconds() const override { return seconds_; }

 private:
  std::int32_t year_, month_, day_, hour_, minute_;
  double seconds_;
};

// A new time stamp with these values, taken without a range test; owned by the caller.
TimeStamp* newTimeStamp(std::int32_t year, std::int32_t month, std::int32_t day,
                        std::int32_t hour, std::int32_t minute, double seconds);
