// How a date, a time or a timestamp is written as text: built element by element.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/Cloneable.h"

class DateTimePattern : public Cloneable {
 public:
  Cloneable* clone() const override = 0;
  void clone(DateTimePattern*& copy) const { copy = static_cast<DateTimePattern*>(clone()); }

  virtual void clear() = 0;
  virtual void addYear(bool twoDigits) = 0;
  virtual void addMonth(bool noLeadingZero, bool ordinal) = 0;
  virtual void addMonthName(bool abbreviated) = 0;
  virtual void addDay(bool noLeadingZero, bool ordinal) = 0;
  virtual void addDayName(bool abbreviated) = 0;
  virtual void addHour(bool twelveHour, bool noLeadingZero) = 0;
  virtual void addAmPm(bool plain) = 0;
  virtual void addMinute(bool noLeadingZero) = 0;
  // fractionDigits not 0 adds seconds with a fraction.
  virtual void addSecond(bool noLeadingZero, std::int32_t fractionDigits) = 0;
  virtual void addLiteral(const std::string& text) = 0;
  // Replays this pattern into `target` (cleared first).
  virtual void copyTo(DateTimePattern& target) const = 0;
  // The part bits (1 day ... 128 second; 2 also when day, month and year are present).
  virtual std::int32_t getParts() const = 0;
  virtual std::int32_t getFractionDigits() const = 0;
};
