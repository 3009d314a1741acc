// One element of a parsed date mask: literal text, a date/time keyword or a fraction of seconds.
#pragma once

#include <cstdint>

struct DateMaskElement {
  int32_t kind;    // 1 literal text, 2 date/time keyword, 3 fraction of seconds
  int32_t value;   // text length, keyword code 0-24, or 128 for a fraction
  int32_t digits;  // fraction digits 1-9
  const char* text;  // literal text; for a fraction 0 "SF" or 1 "SF0"
  DateMaskElement* next;
};
