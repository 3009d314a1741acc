// Decimal and scientific number texts of the task language.
#include "engine/definitions/vhscinum.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/Generic/Utilities/CNumberText.h"

int vh_parse_scientific(const char* text, int length, double* value, int* used, int) {
  *value = 0;
  *used = 0;
  if (length <= 0) return 0;
  const std::string copy(text, static_cast<std::size_t>(length));
  // An exponent needs digits after its letter and optional sign.
  const std::size_t e = copy.find_first_of("Ee");
  if (e != std::string::npos) {
    std::size_t digits = e + 1;
    if (digits < copy.size() && (copy[digits] == '+' || copy[digits] == '-')) ++digits;
    if (digits >= copy.size()) return 0;
  }
  char* end = nullptr;
  errno = 0;
  const double parsed = c_locale_strtod(copy.c_str(), &end);
  *used = static_cast<int>(end - copy.c_str());
  if (errno == ERANGE || !std::isfinite(parsed)) return 0;
  *value = parsed;
  return 1;
}
