// Operations on date-mask element lists (DateMaskElement nodes in a garbage-collected
// allocator): building, copying, querying, trimming, writing as text, and the length rule.
//
// A fraction element keeps its form where a literal keeps its text pointer: 1 for the two-digit
// "SF0", 0 for "SF" (no leading zero), as the task language writes it.
#pragma once

#include <cstdint>

#include "common/ValueHandling/DateMaskElement.h"

class GarbageCollectedMemoryAllocator;
struct LocaleConventions;

enum : std::int32_t {
  kDateMaskLiteralElement = 1,
  kDateMaskTokenElement = 2,
  kDateMaskFractionElement = 3,
  kDateMaskFractionPart = 128,
};

// True for a fraction written without a leading zero ("SF").
inline bool dateMaskFractionHasNoLeadingZero(const DateMaskElement* element) {
  return reinterpret_cast<std::intptr_t>(element->text) == 0;
}

DateMaskElement* newDateMaskToken(GarbageCollectedMemoryAllocator* allocator, std::int32_t token);
// A fraction element; `value` must be 128.
DateMaskElement* newDateMaskFraction(GarbageCollectedMemoryAllocator* allocator,
                                     std::int32_t value, std::int32_t digits, bool noLeadingZero);
// A literal with a copy of the text.
DateMaskElement* newDateMaskLiteral(GarbageCollectedMemoryAllocator* allocator, const char* text,
                                    std::int32_t length);
DateMaskElement* copyDateMaskElement(GarbageCollectedMemoryAllocator* allocator,
                                     const DateMaskElement* element);
DateMaskElement* copyDateMask(GarbageCollectedMemoryAllocator* allocator,
                              const DateMaskElement* list);
DateMaskElement* findLastDateMaskElement(DateMaskElement* list);
// Digits of the first (or last) fraction element, 0 without one.
std::int32_t getDateMaskFractionDigits(const DateMaskElement* list);
std::int32_t getLastFractionDigits(const DateMaskElement* list);
// 1 when the list has no literal element.
int dateMaskHasNoLiterals(const DateMaskElement* list);
// A copy without blank literals at either end and with the outer blanks of the outer literals
// taken off.
DateMaskElement* trimDateMask(GarbageCollectedMemoryAllocator* allocator,
                              const DateMaskElement* list);
// The mask as text for messages; `keyword` names a token. The text lives in the allocator.
typedef const char* (*DateMaskKeywordCallback)(std::int32_t token);
const char* makeDateMaskText(DateMaskKeywordCallback keyword,
                             GarbageCollectedMemoryAllocator* allocator,
                             const DateMaskElement* list, std::int32_t* length);
// The longest and shortest text the mask writes and reads.
void computeDateMaskLengths(const DateMaskElement* list, const LocaleConventions* conventions,
                            std::int32_t* maximum, std::int32_t* minimum);
