// Dates: the century window of two-digit years, formatting a broken-down date by a date mask,
// and the comparison, reduction and combination of masks.
#pragma once

#include <cstdint>

struct DateMaskElement;

// A date broken down with the locale's names.
struct BrokenDownDate {
  int32_t day;            // 1-31
  int32_t month;          // 0-11
  int32_t year;           // four digits
  const char* dayName;
  int32_t dayNameLength;
  const char* dayAbbreviation;
  int32_t dayAbbreviationLength;
  const char* monthName;
  int32_t monthNameLength;
  const char* monthAbbreviation;
  int32_t monthAbbreviationLength;
  int32_t hour;           // 0-23
  int32_t minute;
  int32_t second;
  int64_t nanoseconds;    // the fraction of the second
  const char* amPm;
  int32_t amPmLength;
};

// Sets the invocation's century window from a start year (above 9999: internal error).
void vhdtops(int32_t startYear);
// The six characters of the window: century of the start year, the next century, the start
// year's last two digits; made for 1950 when not set.
const char* vhdtops_get_century_window();

// Formats the date by the mask into target (filled with blanks after the text, upper-cased when
// asked). Returns the text length (at most targetLength). A token the formatter does not know is
// internal error "VHEDATE" 1.
int32_t vhedate(const BrokenDownDate* date, const DateMaskElement* mask, char* target,
                int32_t targetLength, int upperCase);

// 1 when both masks have the same elements in the same order.
int vhsamdtp(const DateMaskElement* a, const DateMaskElement* b);
// A new mask (general area) keeping the parts of the set (255: all of them).
DateMaskElement* vhgtcdtp(int32_t parts, const DateMaskElement* mask);
// The combined mask of two datetime values, or null when they share no part.
DateMaskElement* vhcmbdtf(const DateMaskElement* a, const DateMaskElement* b);
