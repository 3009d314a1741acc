// Numeric texts as a sign and digits; see vhnormnum.h.
#include "engine/conversions/vhnormnum.h"

#include <cstring>

// Fills the output from its right end, so surplus leading digits are lost.
int32_t vh_normalise_numeric(const char* text, int32_t length, char* out, int32_t outLength) {
  if (outLength <= 0) return 0;
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  out[0] = i < length && text[i] == '-' ? '-' : '+';
  std::memset(out + 1, '0', static_cast<size_t>(outLength - 1));
  int32_t at = outLength;
  // "-1.25" with outLength 6 gives "-00125"; "12345" with outLength 4 gives "+345".
  for (int32_t k = length - 1; k >= i && at > 1; --k) {
    if (text[k] >= '0' && text[k] <= '9') out[--at] = text[k];
  }
  return outLength;
}
