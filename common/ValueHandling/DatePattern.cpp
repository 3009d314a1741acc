// Date patterns: building, copying, and their date-mask element lists.
#include "common/ValueHandling/DatePattern.h"

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"

// Keeps a date-time pattern as an ordered list of owned heap elements and converts it to other
// forms. The add methods append one element per call, choosing a numeric token from their flags;
// seconds with fraction digits and literal text have element classes of their own. copyTo runs the
// other way, mapping each token to the add call that yields it, so the token numbers in both
// places must stay in step. makeDateMaskElements builds the linked list that the mask functions
// take, and getParts is computed from such a list.
DatePattern* newDatePattern() { return new DatePattern(); }

// Clones each element instead of copying pointers, because clear deletes them: two patterns
// sharing elements would delete them twice.
DatePattern::DatePattern(const DatePattern& other) : DateTimePattern(other) {
  for (const DatePatternElement* e : other.elements_) {
    elements_.push_back(static_cast<DatePatternElement*>(e->clone()));
  }
}

void DatePattern::clear() {
  while (!elements_.empty()) {
    delete elements_.back();
    elements_.pop_back();
  }
}

void DatePattern::addYear(bool twoDigits) { add(twoDigits ? 11 : 12); }
// ordinal wins over noLeadingZero: with both set the token is 10, not 6. addDay ranks its flags
// the same way, giving 5.
void DatePattern::addMonth(bool noLeadingZero, bool ordinal) {
  add(ordinal ? 10 : noLeadingZero ? 6 : 7);
}
void DatePattern::addMonthName(bool abbreviated) { add(abbreviated ? 9 : 8); }
void DatePattern::addDay(bool noLeadingZero, bool ordinal) { add(ordinal ? 5 : noLeadingZero ? 0 : 1); }
void DatePattern::addDayName(bool abbreviated) { add(abbreviated ? 3 : 2); }
// Tokens 13 to 16 run in pairs, 24-hour then 12-hour, with the form without a leading zero first:
// a 12-hour value with a leading zero is 16.
void DatePattern::addHour(bool twelveHour, bool noLeadingZero) {
  add(twelveHour ? (noLeadingZero ? 15 : 16) : (noLeadingZero ? 13 : 14));
}
void DatePattern::addAmPm(bool plain) { add(plain ? 23 : 24); }
void DatePattern::addMinute(bool noLeadingZero) { add(noLeadingZero ? 17 : 18); }
void DatePattern::addSecond(bool noLeadingZero, std::int32_t fractionDigits) {
  // A fraction needs an element that carries its digit count, which a bare token cannot.
  // addSecond(false, 3) gives token 21 with 3 digits; addSecond(false, 0) gives plain token 20.
  if (fractionDigits != 0) {
    elements_.push_back(
        new DatePatternElementFractionalNumberMask(128, fractionDigits, noLeadingZero));
  } else {
    add(noLeadingZero ? 19 : 20);
  }
}
void DatePattern::addLiteral(const std::string& text) {
  elements_.push_back(new DatePatternElementTextLiteral(text));
}

// Rebuilds the pattern through the target's own add methods, so the target may be another kind of
// DateTimePattern. It must not be this same pattern, since the target is cleared before the
// elements are read.
void DatePattern::copyTo(DateTimePattern& target) const {
  const char* source = "DatePattern";
  target.clear();
  for (const DatePatternElement* e : elements_) {
    // Must be tested before DatePatternElementMask, its base class: that cast would succeed too,
    // and tokens 21 and 22 have no case in the switch.
    if (const auto* fraction = dynamic_cast<const DatePatternElementFractionalNumberMask*>(e)) {
      if (fraction->getPart() != 128) reportInternalError(source, 658);
      target.addSecond(fraction->hasNoLeadingZero(), fraction->getFractionDigits());
    } else if (const auto* mask = dynamic_cast<const DatePatternElementMask*>(e)) {
      switch (mask->getToken()) {
        case 0: target.addDay(true, false); break;
        case 1: target.addDay(false, false); break;
        case 2: target.addDayName(false); break;
        case 3: target.addDayName(true); break;
        // No add method yields token 4, or 25 below, so neither can be passed on to the target.
        case 4: reportInternalError(source, 695);
        case 5: target.addDay(true, true); break;
        case 6: target.addMonth(true, false); break;
        case 7: target.addMonth(false, false); break;
        case 8: target.addMonthName(false); break;
        case 9: target.addMonthName(true); break;
        case 10: target.addMonth(true, true); break;
        case 11: target.addYear(true); break;
        case 12: target.addYear(false); break;
        case 13: target.addHour(false, true); break;
        case 14: target.addHour(false, false); break;
        case 15: target.addHour(true, true); break;
        case 16: target.addHour(true, false); break;
        case 17: target.addMinute(true); break;
        case 18: target.addMinute(false); break;
        case 19: target.addSecond(true, 0); break;
        case 20: target.addSecond(false, 0); break;
        case 23: target.addAmPm(true); break;
        case 24: target.addAmPm(false); break;
        case 25: reportInternalError(source, 798);
        default: reportInternalError(source, 803);
      }
    } else if (const auto* literal = dynamic_cast<const DatePatternElementTextLiteral*>(e)) {
      target.addLiteral(literal->getText());
    } else {
      reportInternalError(source, 819);
    }
  }
}

DateMaskElement* DatePattern::makeDateMaskElements(
    GarbageCollectedMemoryAllocator* allocator) const {
  DateMaskElement* head = nullptr;
  // tail points at the link to fill next, first head and then the last element's next, so the
  // first element needs no special case. An empty pattern returns null, which setUpDateTimeEdit
  // reports as an internal error.
  DateMaskElement** tail = &head;
  for (const DatePatternElement* e : elements_) {
    if (const auto* fraction = dynamic_cast<const DatePatternElementFractionalNumberMask*>(e)) {
      *tail = newDateMaskFraction(allocator, 128, fraction->getFractionDigits(),
                                  fraction->hasNoLeadingZero());
    } else if (const auto* mask = dynamic_cast<const DatePatternElementMask*>(e)) {
      *tail = newDateMaskToken(allocator, mask->getToken());
    } else if (const auto* literal = dynamic_cast<const DatePatternElementTextLiteral*>(e)) {
      *tail = newDateMaskLiteral(allocator, literal->getText().data(),
                                 static_cast<std::int32_t>(literal->getText().size()));
    } else {
      reportInternalError("DatePattern", 278);
    }
    tail = &(*tail)->next;
  }
  return head;
}

std::int32_t DatePattern::getParts() const {
  // The list serves only this one call, so it goes into a local allocator and just the resulting
  // number leaves the method.
  DefaultGarbageCollectedMemoryAllocator allocator;
  return vhgdtpc(makeDateMaskElements(&allocator));
}

// The first seconds element with a fraction decides; later ones are not looked at. Plain seconds,
// tokens 19 and 20, count as 0 digits.
std::int32_t DatePattern::getFractionDigits() const {
  for (const DatePatternElement* e : elements_) {
    if (const auto* fraction = dynamic_cast<const DatePatternElementFractionalNumberMask*>(e)) {
      if (fraction->getPart() != 128) reportInternalError("DatePattern", 850);
      return fraction->getFractionDigits();
    }
  }
  return 0;
}
