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
void vh_edit_date_time_value(const char* source, std::int32_t sourceLength, char* target,
                             std::int32_t* targetLength, const DateTimeEdit* edit, int* status,
                             int* matchStatus);

// The date edits whose output is digits: the target's parts without its literals (every part a
// number), as characters or packed two to a byte. Each answers kEditDone, or kEditInvalid when
// the source does not match the edit's source mask (the default's digits written when the edit
// has a default); the caller marks the value invalid and raises the message 975 stands for when
// its conversions raise their failures. The context is not read.
class VHEditDateTimeValue {
 public:
  static constexpr int kEditDone = 42;
  static constexpr int kEditInvalid = 975;  // DATETIMEIV
  // The packed form edits into a work area of this many digits.
  static constexpr std::int32_t kPackedWorkArea = 24;

  // The digit characters of the target's parts, at most capacity of them, into output;
  // *outputPointer is output and *outputLength the bytes written.
  static int editDigits(const char* source, std::int32_t sourceLength, const DateTimeEdit* edit,
                        void* context, char* output, std::int32_t capacity, char** outputPointer,
                        std::int32_t* outputLength);
  // The same digits packed two to a byte, the first in the high nibble; an odd last digit leaves
  // the low nibble of its byte 0: (digits + 1) / 2 bytes. The bytes are written also for an
  // invalid source.
  static int editPacked(const char* source, std::int32_t sourceLength, const DateTimeEdit* edit,
                        void* context, char* output, std::int32_t capacity, char** outputPointer,
                        std::int32_t* outputLength);
};

// Sets the plain-copy flag: no literal in the target, long enough and no upper case.
void setDateTimeEditPlainCopy(DateTimeEdit* edit, const LocaleConventions* conventions,
                              const DateMaskElement* target);

// The mask of the canonical text YYYYMMDDHHMISS.fffffffff for a set of parts (absent fields are
// passed over as literals of their width).
DateMaskElement* canonicalDateMask(GarbageCollectedMemoryAllocator* allocator,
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
};
