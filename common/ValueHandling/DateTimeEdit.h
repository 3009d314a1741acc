// A prepared date-time edit: reads a text with the compiled source mask and writes every
// element of the target mask from the matched parts; an invalid text gives the default date.
#pragma once

#include <cstdint>

#include "common/ValueHandling/CompiledDateMask.h"
#include "common/ValueHandling/VHDateMaskElement.h"

struct LocaleConventions;
class GarbageCollectedMemoryAllocator;

struct DateTimeEditNode {
  std::int32_t part;      // 0 for a literal, else the token's part bit
  DateMatchEntry entry;   // the target element's form
  DateTimeEditNode* next;
};

struct DateTimeEdit {
  CompiledDateMask* source;
  const char* centuryWindow;  // six characters, may be null
  const LocaleConventions* conventions;
  std::int32_t sourceTextLength;  // the source mask as keyword text (0 without a callback)
  const char* sourceText;
  std::int32_t defaultLength;  // 0 without a default
  const char* defaultText;
  DateTimeEditNode* nodes;
  std::int32_t lastSourceEntry;
  std::int32_t minimumLength;
  std::int32_t upperCase;
  std::int32_t plainCopy;
};

// Prepares an edit from the source list to the target list in the allocator.
void setUpDateTimeEdit(GarbageCollectedMemoryAllocator* allocator, DateTimeEdit* edit,
                       const DateMaskElement* source, const DateMaskElement* target,
                       bool upperCase, bool pad, std::int32_t minimumLength,
                       const LocaleConventions* conventions, const char* centuryWindow,
                       DateMaskKeywordCallback keyword, bool withDefault);

// Edits one value; status 2 for an invalid value (the default date written when there is one),
// else 0. matchStatus receives the match's answer.
void editDateTimeValue(const char* source, std::int32_t sourceLength, char* target,
                       std::int32_t* targetLength, const DateTimeEdit* edit, int* status,
                       int* matchStatus);

// Sets the plain-copy flag: no literal in the target, long enough and no upper case.
void setDateTimeEditPlainCopy(DateTimeEdit* edit, const LocaleConventions* conventions,
                              const DateMaskElement* target);

// The mask of the canonical text YYYYMMDDHHMISS.fffffffff for a set of parts (absent fields are
// passed over as literals of their width).
DateMaskElement* makeCanonicalDateMask(GarbageCollectedMemoryAllocator* allocator,
                                       std::int32_t parts);

// The canonical default date.
extern const char kCanonicalDefaultDate[];

// The engine's canonical date-time text: year (4), month, day, hour, minute, second (2 each),
// "." and nine fraction digits; a part the value's own format lacks starts with a NUL byte.
class VHCanonicalDateTime {
 public:
  virtual ~VHCanonicalDateTime() = default;
  static constexpr std::int32_t kLength = 24;
  // The text of a value that has none of its own.
  static const char* defaultText() { return kCanonicalDefaultDate; }
  // The mask of the form for a set of parts.
  static DateMaskElement* mask(GarbageCollectedMemoryAllocator* allocator, std::int32_t parts) {
    return makeCanonicalDateMask(allocator, parts);
  }
};
