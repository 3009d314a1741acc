/*
 * Writes the integer part of a non-negative finite double as decimal digits without a terminator
 * and returns their count, or 0 when refused or too long.
 */
#include "common/Generic/Utilities/FormatDoubleIntegerDigits.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int formatDoubleIntegerDigits(char* buffer, int capacity, double value) {
  if (!(value >= 0) || !std::isfinite(value)) return 0;
  char digits[320];  // the largest double has 309 digits
  // "%.0f" rounds, so the fraction is cut first: 2.7 must give 2, not 3.
  const int count = std::snprintf(digits, sizeof digits, "%.0f", std::trunc(value));
  if (count <= 0 || count > capacity) return 0;
  std::memcpy(buffer, digits, static_cast<size_t>(count));
  return count;
}
