// The code base's date pattern: an ordered list of elements, turned into the engine's
// date-mask element list for reading and writing text.
#pragma once

#include <vector>

#include "common/ValueHandling/DatePatternElement.h"
#include "common/ValueHandling/DateTimePattern.h"

struct DateMaskElement;
class GarbageCollectedMemoryAllocator;

class DatePattern : public DateTimePattern {
 public:
  DatePattern() = default;
  DatePattern(const DatePattern& other);
  DatePattern& operator=(const DatePattern&) = delete;
  ~DatePattern() override { clear(); }
  Cloneable* clone() const override { return new DatePattern(*this); }
  using DateTimePattern::clone;

  void clear() override;
  void addYear(bool twoDigits) override;
  void addMonth(bool noLeadingZero, bool ordinal) override;
  void addMonthName(bool abbreviated) override;
  void addDay(bool noLeadingZero, bool ordinal) override;
  void addDayName(bool abbreviated) override;
  void addHour(bool twelveHour, bool noLeadingZero) override;
  void addAmPm(bool plain) override;
  void addMinute(bool noLeadingZero) override;
  void addSecond(bool noLeadingZero, std::int32_t fractionDigits) override;
  void addLiteral(const std::string& text) override;
  void copyTo(DateTimePattern& target) const override;
  std::int32_t getParts() const override;
  std::int32_t getFractionDigits() const override;

  // The engine's element list of this pattern, in the allocator.
  DateMaskElement* makeDateMaskElements(GarbageCollectedMemoryAllocator* allocator) const;
  const std::vector<DatePatternElement*>& getElements() const { return elements_; }

 private:
  void add(std::int32_t token) { elements_.push_back(new DatePatternElementMask(token)); }

  std::vector<DatePatternElement*> elements_;  // owned, in pattern order
};

DatePattern* newDatePattern();
