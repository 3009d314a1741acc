// Date-mask element lists.
#include "common/ValueHandling/VHDateMaskElement.h"

#include <cctype>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"

namespace {

// Builds and processes linked lists of date-mask elements, in which the kind decides how the other
// members are read. A literal keeps its length in value, a token its number in value, and a
// fraction its digit count in digits and a form flag in text. The builders take their memory from
// the allocator passed in, and nothing here frees it. Copying and trimming go through the builders
// and leave the source list unchanged, while the queries, the text writer and the length rule walk
// the list from its head.
const char kSource[] = "VHDateMaskElement";

DateMaskElement* newElement(GarbageCollectedMemoryAllocator* allocator, std::int32_t kind,
                            std::int32_t value) {
  auto* element = static_cast<DateMaskElement*>(allocator->allocateMemory(sizeof(DateMaskElement)));
  // Zeroing leaves next null, so a new element is a complete list of one until a caller links it.
  std::memset(element, 0, sizeof *element);
  element->kind = kind;
  element->value = value;
  return element;
}

// A literal of length 0 also counts as blank, since the loop finds nothing against it.
bool allBlanks(const DateMaskElement* e) {
  if (e->kind != kDateMaskLiteralElement) return false;
  for (std::int32_t i = 0; i < e->value; ++i) {
    if (e->text[i] != ' ') return false;
  }
  return true;
}

}  // namespace

DateMaskElement* newDateMaskToken(GarbageCollectedMemoryAllocator* allocator, std::int32_t token) {
  return newElement(allocator, kDateMaskTokenElement, token);
}

DateMaskElement* newDateMaskFraction(GarbageCollectedMemoryAllocator* allocator,
                                     std::int32_t value, std::int32_t digits, bool noLeadingZero) {
  if (value != kDateMaskFractionPart) reportInternalError(kSource, 219);
  DateMaskElement* element = newElement(allocator, kDateMaskFractionElement, value);
  element->digits = digits;
  // The pointer member carries the number 0 or 1 here and must never be dereferenced. Code that
  // reads text has to check the kind first.
  element->text = reinterpret_cast<const char*>(static_cast<std::intptr_t>(noLeadingZero ? 0 : 1));
  return element;
}

// Text may be null when length is 0, as nothing is copied then. The terminator is an extra byte
// that value does not count.
DateMaskElement* newDateMaskLiteral(GarbageCollectedMemoryAllocator* allocator, const char* text,
                                    std::int32_t length) {
  DateMaskElement* element = newElement(allocator, kDateMaskLiteralElement, length);
  char* copy = static_cast<char*>(allocator->allocateMemory(length + 1));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = 0;
  element->text = copy;
  return element;
}

DateMaskElement* copyDateMaskElement(GarbageCollectedMemoryAllocator* allocator,
                                     const DateMaskElement* e) {
  switch (e->kind) {
    case kDateMaskTokenElement:
      return newDateMaskToken(allocator, e->value);
    case kDateMaskFractionElement:
      if (e->value != kDateMaskFractionPart) reportInternalError(kSource, 323);
      return newDateMaskFraction(allocator, e->value, e->digits,
                                 dateMaskFractionHasNoLeadingZero(e));
    case kDateMaskLiteralElement:
      return newDateMaskLiteral(allocator, e->text, e->value);
    default:
      reportInternalError(kSource, 345);
  }
}

DateMaskElement* copyDateMask(GarbageCollectedMemoryAllocator* allocator,
                              const DateMaskElement* list) {
  if (!list) reportInternalError(kSource, 369);
  DateMaskElement* head = nullptr;
  // tail points at the link to fill next, first head and then the next member of the newest
  // element, so the first element needs no special case.
  DateMaskElement** tail = &head;
  for (const DateMaskElement* e = list; e; e = e->next) {
    *tail = copyDateMaskElement(allocator, e);
    tail = &(*tail)->next;
  }
  return head;
}

DateMaskElement* findLastDateMaskElement(DateMaskElement* list) {
  while (list && list->next) list = list->next;
  return list;
}

std::int32_t getDateMaskFractionDigits(const DateMaskElement* list) {
  for (const DateMaskElement* e = list; e; e = e->next) {
    if (e->kind != kDateMaskFractionElement) continue;
    if (e->value != kDateMaskFractionPart) reportInternalError(kSource, 808);
    return e->digits;
  }
  return 0;
}

// Every fraction overwrites the result, so with fractions of 3 and then 6 digits this gives 6,
// where getDateMaskFractionDigits stops at 3.
std::int32_t getLastFractionDigits(const DateMaskElement* list) {
  std::int32_t digits = 0;
  for (const DateMaskElement* e = list; e; e = e->next) {
    if (e->kind == kDateMaskFractionElement) digits = e->digits;
  }
  return digits;
}

int dateMaskHasNoLiterals(const DateMaskElement* list) {
  for (const DateMaskElement* e = list; e; e = e->next) {
    if (e->kind == kDateMaskLiteralElement) return 0;
  }
  return 1;
}

DateMaskElement* trimDateMask(GarbageCollectedMemoryAllocator* allocator,
                              const DateMaskElement* list) {
  const DateMaskElement* first = list;
  while (first && allBlanks(first)) first = first->next;
  // An empty list, or one made up of blank literals alone, has nothing left to keep and is
  // reported as an error.
  if (!first) reportInternalError(kSource, 886);
  // first is not blank, so last starts as a valid answer and moves on to each later element that
  // is not blank.
  const DateMaskElement* last = first;
  for (const DateMaskElement* e = first; e; e = e->next) {
    if (!allBlanks(e)) last = e;
  }
  if (!last) reportInternalError(kSource, 929);
  DateMaskElement* head = nullptr;
  DateMaskElement** tail = &head;
  for (const DateMaskElement* e = first;; e = e->next) {
    // Only the two outermost elements lose blanks, and blank literals between them are copied as
    // they are. A literal "  at " becomes "at " when it is only the first element, and "at" when
    // it is both first and last.
    if (e->kind == kDateMaskLiteralElement && (e == first || e == last)) {
      std::int32_t start = 0, end = e->value;
      if (e == first) {
        while (start < end && e->text[start] == ' ') ++start;
      }
      if (e == last) {
        while (end > start && e->text[end - 1] == ' ') --end;
      }
      *tail = newDateMaskLiteral(allocator, e->text + start, end - start);
    } else {
      *tail = copyDateMaskElement(allocator, e);
    }
    tail = &(*tail)->next;
    // Leaving here, before the step to next, keeps the blank literals after last out of the copy.
    if (e == last) break;
  }
  return head;
}

const char* makeDateMaskText(DateMaskKeywordCallback keyword,
                             GarbageCollectedMemoryAllocator* allocator,
                             const DateMaskElement* list, std::int32_t* length) {
  std::string text;
  for (const DateMaskElement* e = list; e; e = e->next) {
    if (e->kind == kDateMaskTokenElement) {
      text += keyword(e->value);
    } else if (e->kind == kDateMaskFractionElement) {
      // Keyword 22 stands for the form without a leading zero and 21 for the other. The digit
      // count follows in brackets, so 3 digits add "[3]".
      text += keyword(dateMaskFractionHasNoLeadingZero(e) ? 22 : 21);
      text += "[" + std::to_string(e->digits) + "]";
    } else {
      std::string literal(e->text, e->value);
      // A literal is quoted when it is empty, starts with a letter or holds a double quote, and
      // inner quotes are doubled. So a"b is written as "a""b", while a dash or a comma stays bare.
      bool quote = literal.empty() || std::isalpha(static_cast<unsigned char>(literal[0])) ||
                   literal.find('"') != std::string::npos;
      if (!quote) {
        text += literal;
      } else {
        text += '"';
        for (char c : literal) {
          if (c == '"') text += '"';
          text += c;
        }
        text += '"';
      }
    }
  }
  // The string is local, so its text moves to allocator memory to outlive the call. The extra byte
  // is for the terminator, which the reported length leaves out.
  char* copy = static_cast<char*>(allocator->allocateMemory(static_cast<std::int32_t>(text.size()) + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  *length = static_cast<std::int32_t>(text.size());
  return copy;
}

// Adds up a longest and a shortest length per element. A one-character literal between tokens 12
// and 0 gives 4 + 1 + 2 = 7 at most and 4 + 1 + 1 = 6 at least.
void computeDateMaskLengths(const DateMaskElement* list, const LocaleConventions* k,
                            std::int32_t* maximum, std::int32_t* minimum) {
  if (!list) reportInternalError(kSource, 410);
  if (!k) reportInternalError(kSource, 411);
  std::int32_t most = 0, least = 0;
  for (const DateMaskElement* e = list; e; e = e->next) {
    if (e->kind == kDateMaskLiteralElement) {
      most += e->value;
      least += e->value;
    } else if (e->kind == kDateMaskFractionElement) {
      if (e->value != kDateMaskFractionPart) reportInternalError(kSource, 533);
      most += e->digits + 3;
      // With 3 digits the maximum grows by 6. The minimum grows by 6 as well, or by 4 whatever the
      // digit count when there is no leading zero.
      least += dateMaskFractionHasNoLeadingZero(e) ? 4 : e->digits + 3;
    } else if (e->kind == kDateMaskTokenElement) {
      switch (e->value) {
        case 0: case 6: case 13: case 15: case 17: case 19: most += 2; least += 1; break;
        case 1: case 4: case 7: case 11: case 14: case 16: case 18: case 20: case 25:
          most += 2; least += 2; break;
        case 5: case 10: most += 4; least += 3; break;
        case 12: most += 4; least += 4; break;
        // Names take their maximum from the locale's longest entry, but count as a single
        // character in the minimum.
        case 2: most += k->longestDayName; least += 1; break;
        case 3: most += k->longestDayAbbreviation; least += 1; break;
        case 8: most += k->longestMonthName; least += 1; break;
        case 9: most += k->longestMonthAbbreviation; least += 1; break;
        case 23: most += k->longestAmPm; least += k->longestAmPm; break;
        case 24: most += k->longestDottedAmPm; least += k->longestDottedAmPm; break;
        default: reportInternalError(kSource, 523);
      }
    } else {
      reportInternalError(kSource, 552);
    }
  }
  *maximum = most;
  *minimum = least;
}
