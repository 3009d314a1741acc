// A date mask compiled for reading text: one match entry per element, where each part first
// stands, and the status reported when matching fails at an entry.
//
// Match statuses: 1 matched; 2 day, 3 day name, 4 month, 5 year, 6 hour, 7 AM/PM, 8 minute,
// 9 second, 10 a literal that does not fit, 0 a failure at a literal.
#pragma once

#include <cstdint>

struct DateMaskElement;
struct LocaleConventions;
class GarbageCollectedMemoryAllocator;

// Index of each part in the part-index table.
enum : int {
  kDatePartYear = 0,
  kDatePartMonth,
  kDatePartDay,
  kDatePartDayName,
  kDatePartAmPm,
  kDatePartHour12,
  kDatePartHour24,
  kDatePartMinute,
  kDatePartSecond,
  kDatePartLast,  // the highest first-of-part entry
};

struct DateMatchEntry {
  std::int32_t kind;  // 0-8, see compileDateMask
  std::int32_t token;
  std::int32_t part;
  std::int32_t width;
  std::uint32_t low, high;
  std::int32_t threshold;
  std::int32_t fractionDigits;
  // Names (kinds 5 and 6), the same without leading blanks, count and longest.
  char* const* names;
  const std::int32_t* nameLengths;
  const char** trimmedNames;
  std::int32_t* trimmedLengths;
  std::int32_t count;
  std::int32_t maximumLength;
  std::int32_t allLetters;
  std::int32_t endWithPeriod;
  // AM/PM (kind 7).
  const char* am;
  const char* pm;
  std::int32_t amPmLength;
  // Literal (kind 8).
  std::int32_t literalLength;
  const char* literal;
};

struct CompiledDateMask {
  std::int32_t entryCount;
  DateMatchEntry* entries;
  std::int32_t partIndex[10];
  std::int32_t* statuses;
  std::int32_t skipLeadingBlanks;
  std::int32_t matchToEnd;

  void setMatchToEnd(bool flag) { matchToEnd = flag ? 1 : 0; }
};

// Compiles an element list with the locale's names into the allocator.
CompiledDateMask* compileDateMask(GarbageCollectedMemoryAllocator* allocator,
                                  const DateMaskElement* list,
                                  const LocaleConventions* conventions);

// Matches text up to entry `lastIndex` (or the whole mask when it is matched to the end); fills
// one (offset, length) pair per entry into `positions`. Answers 1 or the failing entry's status.
int matchDateMask(const char* text, std::int32_t length, const CompiledDateMask* mask,
                  std::int32_t lastIndex, std::int32_t* positions, bool exactNames);
