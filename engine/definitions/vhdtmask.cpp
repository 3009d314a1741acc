// Date masks made by the run set-up; see vhdtmask.h.
#include "engine/definitions/vhdtmask.h"

#include <algorithm>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhdtlnc.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/vhdtvfmt.h"

namespace {

// Builds date masks from a set of part bits. The common mask is found by intersecting the bits of
// two masks, and the result goes through the same builder that callers with ready-made bits use.
// The builder appends one element per part in a fixed order, then wraps the list in a mask record
// and a format node. The bits say which parts are wanted; the token codes are what the elements
// store.
constexpr int32_t kDay = 0x01;
constexpr int32_t kDayOfYear = 0x02;
constexpr int32_t kMonth = 0x04;
constexpr int32_t kYear = 0x08;
constexpr int32_t kHour = 0x10;
constexpr int32_t kHourOther = 0x20;
constexpr int32_t kMinute = 0x40;
constexpr int32_t kSeconds = 0x80;

// Token codes of the elements.
constexpr int32_t kTokenDay = 1;         // DD0
constexpr int32_t kTokenDayOfYear = 4;
constexpr int32_t kTokenMonth = 7;       // MM0
constexpr int32_t kTokenYear = 12;       // YEAR
constexpr int32_t kTokenHour24 = 14;     // HH0
constexpr int32_t kTokenHour = 16;       // HR0
constexpr int32_t kTokenHourOther = 25;
constexpr int32_t kTokenMinute = 18;     // MI0
constexpr int32_t kTokenSecond = 20;     // SE0

// The fraction digits of a mask: those of its fraction element, 0 without one.
int32_t fractionDigits(const DateMaskElement* mask) {
  // The first fraction element decides; later ones are not looked at.
  for (const DateMaskElement* e = mask; e != nullptr; e = e->next) {
    if (e->kind == kDateMaskFraction) return e->digits;
  }
  return 0;
}

// Collects elements in the order they are added, which becomes the order of the mask. Only the
// elements come from this allocator.
struct ElementList {
  GarbageCollectedMemoryAllocator* allocator;
  DateMaskElement* head = nullptr;
  DateMaskElement* tail = nullptr;

  // Returns the new element so that the caller can still set its digits.
  DateMaskElement* add(int32_t kind, int32_t value) {
    auto* e = static_cast<DateMaskElement*>(allocator->allocate(sizeof(DateMaskElement)));
    *e = DateMaskElement{kind, value, 0, nullptr, nullptr};
    if (tail == nullptr) head = e;
    else tail->next = e;
    tail = e;
    return e;
  }
};

}  // namespace

void vh_common_date_mask(int32_t fractionLength, GarbageCollectedMemoryAllocator* allocator,
                         const DateMaskElement* maskA, const DateMaskElement* maskB,
                         int32_t* outType, void** outFormat, int32_t* outLength) {
  int32_t parts = vhgdtpc(maskA);
  // A part survives only when both masks have it: 0x0D (year, month, day) with 0x0C (year, month)
  // leaves 0x0C.
  if (maskB != nullptr) parts &= vhgdtpc(maskB);
  // With 3 digits in one mask and 6 in the other the result has 6. The number has no effect if the
  // seconds are not among the common parts.
  const int32_t digits = std::max(fractionDigits(maskA), fractionDigits(maskB));
  vh_date_mask_from_parts(fractionLength, allocator, parts, digits, outType, outFormat, outLength);
}

void vh_date_mask_from_parts(int32_t fractionLength, GarbageCollectedMemoryAllocator* allocator,
                             int32_t partFlags, int32_t digits, int32_t* outType,
                             void** outFormat, int32_t* outLength) {
  ElementList list{allocator != nullptr ? allocator : runcontext_get_memory_allocator()};
  if ((partFlags & kYear) != 0) list.add(kDateMaskKeyword, kTokenYear);
  if ((partFlags & kMonth) != 0) list.add(kDateMaskKeyword, kTokenMonth);
  // The day of the month takes precedence: with both bits set, the day of the year is left out.
  if ((partFlags & kDay) != 0) list.add(kDateMaskKeyword, kTokenDay);
  else if ((partFlags & kDayOfYear) != 0) list.add(kDateMaskKeyword, kTokenDayOfYear);
  // Both hour bits together select the 24-hour element, so this test has to come before those for
  // the single bits.
  if ((partFlags & (kHour | kHourOther)) == (kHour | kHourOther)) list.add(kDateMaskKeyword, kTokenHour24);
  else if ((partFlags & kHour) != 0) list.add(kDateMaskKeyword, kTokenHour);
  else if ((partFlags & kHourOther) != 0) list.add(kDateMaskKeyword, kTokenHourOther);
  if ((partFlags & kMinute) != 0) list.add(kDateMaskKeyword, kTokenMinute);
  if ((partFlags & kSeconds) != 0) {
    // The fraction element replaces the plain seconds element; a mask never gets both.
    if (digits > 0) list.add(kDateMaskFraction, kDateMaskFractionValue)->digits = digits;
    else list.add(kDateMaskKeyword, kTokenSecond);
  }
  // The mask record and the format node come from vhgtmef, not from the allocator that holds the
  // elements, so the two kinds of block have separate owners.
  auto* mask = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
  *mask = DateMaskRecord{-1, list.head};
  auto* format = static_cast<DateFormatNode*>(vhgtmef(sizeof(DateFormatNode)));
  *format = DateFormatNode{mask, {fractionLength, 0}};
  // Without any known part the list is empty and the length is 0, but a format node is still made.
  const int32_t length = list.head != nullptr ? vhdtlnc_text_length(list.head) : 0;
  *outLength = format->words[1] != 0 ? (length + 1) / 2 : length;
  *outFormat = format;
  *outType = 15;
}

DateValueFormatter* vh_date_mask_value(const char*, const void* mask, int32_t, int32_t localeFlag) {
  if (localeFlag == 1) vhlocale("LC_CTYPE");
  return vh_new_date_value_formatter(mask);
}
