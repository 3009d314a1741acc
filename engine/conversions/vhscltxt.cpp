// Decimal point adjustment of numeric texts; see vhscltxt.h.
#include "engine/conversions/vhscltxt.h"

#include <cstring>

#include "engine/api/vhlocale.h"

int vh_scale_text(char* text, int32_t* length, int32_t* scale, int32_t fractionDigits,
                  int32_t capacity) {
  int32_t pointLength = 0;
  const char* point = vhlocale_decimal_point(&pointLength);
  int32_t n = *length;
  int32_t at = -1;
  for (int32_t i = 0; i + pointLength <= n; ++i) {
    if (std::memcmp(text + i, point, static_cast<size_t>(pointLength)) == 0) {
      at = i;
      break;
    }
  }
  const int32_t have = at < 0 ? 0 : n - at - pointLength;
  if (fractionDigits < 0) fractionDigits = 0;
  if (fractionDigits <= have) {
    // The cut truncates and never rounds. With "12.345" and 2 digits, at is 2 and n becomes 2 + 1
    // + 2 = 5, which leaves "12.34".
    n = fractionDigits == 0 ? (at < 0 ? n : at) : at + pointLength + fractionDigits;
  } else {
    const int32_t grow = (at < 0 ? pointLength : 0) + fractionDigits - have;
    // Tested before the first write, so a refusal leaves text, length and scale as they were. "7"
    // with 2 digits grows by 1 + 2 = 3 bytes when the point is one byte long.
    if (n + grow > capacity) return 0;
    if (at < 0) {
      std::memcpy(text + n, point, static_cast<size_t>(pointLength));
      n += pointLength;
    }
    std::memset(text + n, '0', static_cast<size_t>(fractionDigits - have));
    n += fractionDigits - have;
  }
  *length = n;
  *scale = fractionDigits;
  return 1;
}
