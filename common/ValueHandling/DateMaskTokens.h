// The date element tokens 0-25 shared by date patterns and date masks: keyword, part bit, how a
// text is matched, and the digit range (bounds as the digit characters packed into an integer,
// most significant first: "31" is 0x3331).
#pragma once

#include <cstdint>

struct DateMaskTokenInfo {
  const char* keyword;  // null for tokens 4 and 25
  std::int32_t part;
  std::int32_t matchKind;  // 0 fixed width, 1 one or two digits, 2 ordinal, 5/6 names, 7 AM/PM
  std::int32_t width;      // digits of a fixed-width number (kind 0)
  const char* low;
  const char* high;
};

// The entry of a token 0-25, or null for any other number.
const DateMaskTokenInfo* dateMaskTokenInfo(std::int32_t token);

// The digit characters of a bound packed into an integer.
std::uint32_t packDateDigits(const char* digits, int count);
