// The engine's date-time pattern: a DateTimePattern over an engine date-mask element list, so
// engine masks and code-base patterns copy into each other.
#pragma once

#include "common/ValueHandling/DateTimePattern.h"

struct DateMaskElement;
class GarbageCollectedMemoryAllocator;

class VarnholtDateTimePattern : public DateTimePattern {
 public:
  // New elements come from the allocator (the invocation's when null).
  explicit VarnholtDateTimePattern(GarbageCollectedMemoryAllocator* allocator = nullptr);
  // Adopts an existing list.
  VarnholtDateTimePattern(DateMaskElement* list, GarbageCollectedMemoryAllocator* allocator);
  // Copies the other's list into the other's allocator.
  VarnholtDateTimePattern(const VarnholtDateTimePattern& other);
  VarnholtDateTimePattern& operator=(const VarnholtDateTimePattern&) = delete;
  Cloneable* clone() const override { return new VarnholtDateTimePattern(*this); }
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
  // The digits of the last fraction element.
  std::int32_t getFractionDigits() const override;

  DateMaskElement* getList() const { return head_; }
  // The list, leaving the pattern empty.
  DateMaskElement* detachList();

 private:
  void append(DateMaskElement* element);
  void addToken(std::int32_t token);

  DateMaskElement* head_ = nullptr;
  DateMaskElement* tail_ = nullptr;
  GarbageCollectedMemoryAllocator* allocator_;
};

// The engine mask of a default date-time form (15, 240 or 255), in the invocation's allocator.
DateMaskElement* compileDefaultDateMask(std::int32_t parts);
