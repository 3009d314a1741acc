// Dates; see vhedate.h.
#include "engine/conversions/vhedate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "common/ValueHandling/vhgdtpc.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhvalsvc.h"
#include "engine/language/vhdte.h"

namespace {

// Formats, compares, cuts down and combines date masks, which are linked lists of literal, part
// and fraction elements. Formatting walks the list once and writes through a bounded writer.
// Combining two masks takes the parts they share, cuts both masks to those parts and keeps the
// result if the two agree, or falls back on the default mask. Cutting copies the elements it
// keeps, so source masks stay unchanged. The century window is separate state, held in the
// invocation context.
constexpr int32_t kLiteral = 1;
constexpr int32_t kPart = 2;
constexpr int32_t kFraction = 3;
constexpr int32_t kFractionPart = 128;

// Writes six digits and a terminating zero, so window needs 7 bytes. The digits are the start
// century, the next century and the start year within its century: 1950 gives 192050.
void makeWindow(char* window, int32_t startYear) {
  if (startYear > 9999 || startYear < 0) reportInternalError("vhdtops", 195);
  const int32_t century = startYear / 100;
  std::snprintf(window, 7, "%02d%02d%02d", century % 100, (century + 1) % 100, startYear % 100);
}

// The writer of one formatting: bytes beyond the target are counted but not written.
struct Out {
  char* target;
  int32_t capacity;
  // Counts what the full text would need, so it can end up larger than capacity; vhedate limits it
  // before using it as a length.
  int32_t n;
  void put(const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
      if (n < capacity) target[n] = text[i];
      ++n;
    }
  }
  void number(int32_t value, bool twoDigits) {
    char buffer[16];
    const int k = std::snprintf(buffer, sizeof buffer, twoDigits ? "%02d" : "%d", value);
    put(buffer, k);
  }
};

const char* ordinalSuffix(int32_t n) {
  // 11, 12 and 13 take th although they end in 1, 2 and 3; 21 takes st.
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// A fraction element counts as the second (128), so a plain second and a second with fraction
// compete as the same part.
int32_t partOf(const DateMaskElement* e) {
  return e->kind == kFraction ? kFractionPart : vhgtdkc(e->value);
}

// The element must belong to the mask, because the walk stops only on reaching it.
bool isFirstWithPart(const DateMaskElement* mask, const DateMaskElement* e) {
  const int32_t part = partOf(e);
  for (const DateMaskElement* m = mask; m != e; m = m->next) {
    if (m->kind != kLiteral && partOf(m) == part) return false;
  }
  return true;
}

const DateMaskElement* firstWithPart(const DateMaskElement* mask, int32_t part) {
  for (const DateMaskElement* m = mask; m != nullptr; m = m->next) {
    if (m->kind != kLiteral && partOf(m) == part) return m;
  }
  return nullptr;
}

int32_t partsOf(const DateMaskElement* mask) {
  int32_t parts = 0;
  for (const DateMaskElement* m = mask; m != nullptr; m = m->next) {
    if (m->kind != kLiteral) parts |= partOf(m);
  }
  return parts;
}

int32_t position(const DateMaskElement* mask, const DateMaskElement* e) {
  int32_t i = 0;
  for (const DateMaskElement* m = mask; m != nullptr; m = m->next, ++i) {
    if (m == e) return i;
  }
  return -1;
}

// The copy is unlinked so it can be appended to another list, and a literal gets its own text. In
// other elements text is carried over unchanged, as fractions use it as a flag.
DateMaskElement* copyElement(const DateMaskElement* e) {
  auto* copy = static_cast<DateMaskElement*>(vhgtmef(sizeof(DateMaskElement)));
  *copy = *e;
  copy->next = nullptr;
  if (e->kind == kLiteral && e->value > 0) {
    auto* text = static_cast<char*>(vhgtmef(e->value));
    std::memcpy(text, e->text, static_cast<size_t>(e->value));
    copy->text = text;
  }
  return copy;
}

}  // namespace

void vhdtops(int32_t startYear) { makeWindow(vhctx()->centuryWindow, startYear); }

const char* vhdtops_get_century_window() {
  InvocationContext* context = vhctx();
  // A window that has been set starts with a digit, so a zero first byte means none was set and
  // 1950 becomes the default.
  if (context->centuryWindow[0] == 0) makeWindow(context->centuryWindow, 1950);
  return context->centuryWindow;
}

// Text that does not fit is cut off without an error, and a short result is padded with blanks.
// The return value is the length before padding, at most targetLength.
int32_t vhedate(const BrokenDownDate* d, const DateMaskElement* mask, char* target,
                int32_t targetLength, int upperCase) {
  Out out{target, targetLength, 0};
  for (const DateMaskElement* e = mask; e != nullptr; e = e->next) {
    if (e->kind == kLiteral) {
      out.put(e->text, e->value);
      continue;
    }
    if (e->kind == kFraction) {
      // The second, then the value's own fraction to the element's digit count.
      const bool unpadded = reinterpret_cast<intptr_t>(e->text) == 0;
      out.number(d->second, !unpadded);
      out.put(".", 1);
      char digits[16];
      // Padding to nine digits keeps the leading zeros, so taking the first digits truncates
      // correctly: 5000000 nanoseconds with a count of 3 gives 005.
      std::snprintf(digits, sizeof digits, "%09lld",
                    static_cast<long long>(d->nanoseconds % 1000000000));
      const int32_t count = e->digits < 1 ? 1 : (e->digits > 9 ? 9 : e->digits);
      out.put(digits, count);
      continue;
    }
    // Hours 0 and 12 both become 12, and 13 becomes 1.
    const int32_t hour12 = d->hour % 12 == 0 ? 12 : d->hour % 12;
    switch (e->value) {
      case 0: out.number(d->day, false); break;
      case 1: out.number(d->day, true); break;
      case 2: out.put(d->dayName, d->dayNameLength); break;
      case 3: out.put(d->dayAbbreviation, d->dayAbbreviationLength); break;
      case 5:
        out.number(d->day, false);
        out.put(ordinalSuffix(d->day), 2);
        break;
      // Months are held from 0, so every numeric month form adds 1.
      case 6: out.number(d->month + 1, false); break;
      case 7: out.number(d->month + 1, true); break;
      case 8: out.put(d->monthName, d->monthNameLength); break;
      case 9: out.put(d->monthAbbreviation, d->monthAbbreviationLength); break;
      case 10:
        out.number(d->month + 1, false);
        out.put(ordinalSuffix(d->month + 1), 2);
        break;
      case 11: out.number(d->year % 100, true); break;
      case 12: {
        char year[8];
        const int k = std::snprintf(year, sizeof year, "%04d", d->year % 10000);
        out.put(year, k);
        break;
      }
      case 13: out.number(d->hour, false); break;
      case 14: out.number(d->hour, true); break;
      case 15: out.number(hour12, false); break;
      case 16: out.number(hour12, true); break;
      case 17: out.number(d->minute, false); break;
      case 18: out.number(d->minute, true); break;
      case 19: out.number(d->second, false); break;
      case 20: out.number(d->second, true); break;
      case 23: out.put(d->amPm, d->amPmLength); break;
      // A point follows each byte of the marker: am becomes a.m.
      case 24:
        for (int32_t i = 0; i < d->amPmLength; ++i) {
          out.put(d->amPm + i, 1);
          out.put(".", 1);
        }
        break;
      default:
        // Tokens without a case, such as 4, 21 and 22, end here.
        vhinterr("VHEDATE", 1);
    }
  }
  const int32_t written = out.n < targetLength ? out.n : targetLength;
  if (upperCase != 0) {
    for (int32_t i = 0; i < written; ++i) {
      // Literals are changed along with names. The cast is needed because toupper is undefined for
      // negative char values.
      target[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(target[i])));
    }
  }
  if (written < targetLength) {
    std::memset(target + written, ' ', static_cast<size_t>(targetLength - written));
  }
  return written;
}

int vhsamdtp(const DateMaskElement* a, const DateMaskElement* b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (a->kind != b->kind) return 0;
    switch (a->kind) {
      case kLiteral:
        if (a->value != b->value || std::memcmp(a->text, b->text, static_cast<size_t>(a->value)) != 0) {
          return 0;
        }
        break;
      case kFraction:
        if (a->value != kFractionPart || b->value != kFractionPart) {
          reportInternalError("vhsamdtp", 95);
        }
        // Comparing the text pointers compares the padding flag, not characters.
        if (a->digits != b->digits || a->text != b->text) return 0;
        break;
      default:
        if (a->value != b->value) return 0;
    }
  }
  // Masks match only if both lists end together; a mask that merely starts like the other is
  // different.
  return a == nullptr && b == nullptr ? 1 : 0;
}

DateMaskElement* vhgtcdtp(int32_t parts, const DateMaskElement* mask) {
  // Which part elements stay.
  const DateMaskElement* hour24 = firstWithPart(mask, 48);
  const DateMaskElement* hour12 = firstWithPart(mask, 16);
  const DateMaskElement* marker = firstWithPart(mask, 32);
  bool use24 = false;
  if ((parts & 48) == 48 && hour24 != nullptr) {
    // The 24-hour element is taken if the 12-hour pair is incomplete or if it stands before both
    // of them. Otherwise the pair is kept, so the hour is not written twice.
    use24 = hour12 == nullptr || marker == nullptr ||
            (position(mask, hour24) < position(mask, hour12) &&
             position(mask, hour24) < position(mask, marker));
  }
  auto kept = [&](const DateMaskElement* e) {
    // 255 asks for every part and also keeps repeated ones; the other requests keep the first
    // element of a part.
    if (parts == 255) return true;
    const int32_t part = partOf(e);
    if (parts == 16) return e == hour12;
    if (parts == 32) return e == marker;
    if ((parts & 48) == 48 && (part == 48 || part == 16 || part == 32)) {
      return use24 ? e == hour24 : (e == hour12 || e == marker);
    }
    return (part & parts) != 0 && isFirstWithPart(mask, e);
  };
  DateMaskElement* head = nullptr;
  DateMaskElement* tail = nullptr;
  auto append = [&](DateMaskElement* e) {
    if (tail == nullptr) head = e;
    else tail->next = e;
    tail = e;
  };
  const DateMaskElement* pendingFrom = nullptr;  // literals since the last kept element
  bool dropped = false;
  bool anyKept = false;
  for (const DateMaskElement* e = mask; e != nullptr; e = e->next) {
    if (e->kind == kLiteral) {
      // Literals before the first kept element are skipped. Those after it wait for another kept
      // element, so trailing ones disappear too.
      if (anyKept && pendingFrom == nullptr) pendingFrom = e;
      continue;
    }
    if (!kept(e)) {
      if (anyKept) {
        dropped = true;
        if (pendingFrom == nullptr) pendingFrom = e;
      }
      continue;
    }
    if (anyKept && pendingFrom != nullptr) {
      // If a part was dropped in between, its literals no longer fit and one blank replaces them.
      // Month/day/year cut to 12 (month 4, year 8) becomes month, blank, year; cut to 5 it stays
      // month/day.
      if (dropped) {
        static const char blank[] = " ";
        // This element lives on the stack, so a copy is what goes into the list.
        DateMaskElement space{kLiteral, 1, 0, blank, nullptr};
        append(copyElement(&space));
      } else {
        for (const DateMaskElement* l = pendingFrom; l != e; l = l->next) append(copyElement(l));
      }
    }
    append(copyElement(e));
    anyKept = true;
    pendingFrom = nullptr;
    dropped = false;
  }
  return head;
}

DateMaskElement* vhcmbdtf(const DateMaskElement* a, const DateMaskElement* b) {
  // A 24-hour mask (48) and a 12-hour mask without marker (16) have 16 in common, so just the
  // 12-hour element is asked for.
  const int32_t common = partsOf(a) & partsOf(b);
  if (common == 0) return nullptr;
  DateMaskElement* ra = vhgtcdtp(common, a);
  DateMaskElement* rb = vhgtcdtp(common, b);
  if (vhsamdtp(ra, rb) != 0) return ra;
  return vhgtcdtp(common, vh_default_datetime_mask()->elements);
}
