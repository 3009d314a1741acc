// Engine date-mask lists as date-time patterns.
#include "engine/conversions/VarnholtDateTimePattern.h"

#include <memory>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/DefaultDateTimePattern.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/execution/RunContext.h"

// Keeps a date-time pattern as a linked list of mask elements and translates in both directions.
// The add methods turn their flags into numeric codes and append elements; copyTo walks the list
// and replays it as add calls on another pattern, so the two code tables must agree. Head and tail
// are set or cleared together, and a null tail means an empty list. Elements come from the
// allocator and are only unlinked here, not freed. compileDefaultDateMask uses both directions: it
// replays a default pattern into an engine one and takes the list out.
VarnholtDateTimePattern::VarnholtDateTimePattern(GarbageCollectedMemoryAllocator* allocator)
    : allocator_(allocator ? allocator : runcontext_get_memory_allocator()) {}

// The list is adopted, not copied, so later add calls link new elements onto the caller's own
// chain.
VarnholtDateTimePattern::VarnholtDateTimePattern(DateMaskElement* list,
                                                 GarbageCollectedMemoryAllocator* allocator)
    : head_(list), tail_(findLastDateMaskElement(list)),
      allocator_(allocator ? allocator : runcontext_get_memory_allocator()) {}

VarnholtDateTimePattern::VarnholtDateTimePattern(const VarnholtDateTimePattern& other)
    : DateTimePattern(other), allocator_(other.allocator_) {
  // Each pattern gets its own elements, so appending to one does not lengthen the other. An empty
  // source leaves head and tail null.
  if (other.head_) {
    head_ = copyDateMask(allocator_, other.head_);
    tail_ = findLastDateMaskElement(head_);
  }
}

void VarnholtDateTimePattern::append(DateMaskElement* element) {
  // The element must arrive with a null next: copyTo walks until null, and the tail is taken to be
  // this very element.
  if (tail_) {
    tail_->next = element;
  } else {
    head_ = element;
  }
  tail_ = element;
}

void VarnholtDateTimePattern::addToken(std::int32_t token) {
  append(newDateMaskToken(allocator_, token));
}

// Dropping the pointers is enough to empty the pattern; a list obtained earlier from getList() is
// left intact.
void VarnholtDateTimePattern::clear() { head_ = tail_ = nullptr; }
void VarnholtDateTimePattern::addYear(bool twoDigits) { addToken(twoDigits ? 11 : 12); }
void VarnholtDateTimePattern::addMonth(bool noLeadingZero, bool ordinal) {
  // Ordinal wins over the leading-zero flag. Both (true, true) and (false, true) give 10, which
  // copyTo replays as (true, true).
  addToken(ordinal ? 10 : noLeadingZero ? 6 : 7);
}
void VarnholtDateTimePattern::addMonthName(bool abbreviated) { addToken(abbreviated ? 9 : 8); }
void VarnholtDateTimePattern::addDay(bool noLeadingZero, bool ordinal) {
  // Code 0 is a real token, the day without leading zero, so zero must not be read as "no token".
  addToken(ordinal ? 5 : noLeadingZero ? 0 : 1);
}
void VarnholtDateTimePattern::addDayName(bool abbreviated) { addToken(abbreviated ? 3 : 2); }
void VarnholtDateTimePattern::addHour(bool twelveHour, bool noLeadingZero) {
  addToken(twelveHour ? (noLeadingZero ? 15 : 16) : (noLeadingZero ? 13 : 14));
}
void VarnholtDateTimePattern::addAmPm(bool plain) { addToken(plain ? 23 : 24); }
void VarnholtDateTimePattern::addMinute(bool noLeadingZero) { addToken(noLeadingZero ? 17 : 18); }
void VarnholtDateTimePattern::addSecond(bool noLeadingZero, std::int32_t fractionDigits) {
  // Fraction digits need an element of their own, since a token holds just a code. Three digits
  // give a fraction element with digits 3; zero digits give token 19 or 20.
  if (fractionDigits != 0) {
    append(newDateMaskFraction(allocator_, 128, fractionDigits, noLeadingZero));
  } else {
    addToken(noLeadingZero ? 19 : 20);
  }
}
void VarnholtDateTimePattern::addLiteral(const std::string& text) {
  append(newDateMaskLiteral(allocator_, text.data(), static_cast<std::int32_t>(text.size())));
}

void VarnholtDateTimePattern::copyTo(DateTimePattern& target) const {
  const char* source = "VarnholtDateTimePattern";
  // Replaces whatever the target held. The target must be a different pattern, because clearing
  // this one would drop the head before the loop reads it.
  target.clear();
  for (const DateMaskElement* e = head_; e; e = e->next) {
    // The meaning of value depends on the kind: a fixed 128 for a fraction, the text length for a
    // literal, the code for a token.
    if (e->kind == kDateMaskFractionElement) {
      if (e->value != 128) reportInternalError(source, 740);
      // The element's own form: an SF0 fraction keeps its leading zero.
      target.addSecond(dateMaskFractionHasNoLeadingZero(e), e->digits);
    } else if (e->kind == kDateMaskLiteralElement) {
      // The stored length bounds the text, so no terminating zero is relied on.
      target.addLiteral(std::string(e->text, e->value));
    } else if (e->kind == kDateMaskTokenElement) {
      // The inverse of the add methods: addHour(true, false) stores 16, and 16 comes back as
      // addHour(true, false). A new code needs an entry on both sides; one without a case ends in
      // the default error.
      switch (e->value) {
        case 0: target.addDay(true, false); break;
        case 1: target.addDay(false, false); break;
        case 2: target.addDayName(false); break;
        case 3: target.addDayName(true); break;
        case 4: reportInternalError(source, 620);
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
        case 25: reportInternalError(source, 723);
        default: reportInternalError(source, 728);
      }
    } else {
      reportInternalError(source, 759);
    }
  }
}

std::int32_t VarnholtDateTimePattern::getParts() const { return vhgdtpc(head_); }

std::int32_t VarnholtDateTimePattern::getFractionDigits() const {
  return getLastFractionDigits(head_);
}

DateMaskElement* VarnholtDateTimePattern::detachList() {
  DateMaskElement* list = head_;
  // Clearing the tail as well makes a later add start a new list instead of extending the detached
  // one.
  head_ = tail_ = nullptr;
  return list;
}

DateMaskElement* compileDefaultDateMask(std::int32_t parts) {
  std::int32_t length = 0;
  std::unique_ptr<DatePattern> pattern(makeDefaultDatePattern(parts, &length));
  VarnholtDateTimePattern engine(runcontext_get_memory_allocator());
  pattern->copyTo(engine);
  // The local pattern goes away on return, but the elements belong to the invocation's allocator
  // and stay valid for as long as it keeps them.
  return engine.detachList();
}
