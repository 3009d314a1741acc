// Value, text and descriptor services; see vhvalsvc.h.
#include "engine/definitions/vhvalsvc.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/vhcven.h"

int vh_format_scaled_digits(char* text, int32_t length, char* target, int32_t targetLength,
                            int32_t integerDigits, int32_t fractionDigits) {
  const LocaleConventions* locale = vhlocale_conventions();
  const char* point = locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPoint : ".";
  const int32_t pointLength =
      locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPointLength : 1;
  int32_t n = length;
  if (fractionDigits > 0 && fractionDigits <= length) {
    char* at = text + length - fractionDigits;
    std::memmove(at + pointLength, at, static_cast<size_t>(fractionDigits));
    std::memcpy(at, point, static_cast<size_t>(pointLength));
    n += pointLength;
  }
  return vhconsen(text, n, target, targetLength, integerDigits, fractionDigits, 1);
}
