// One "C" locale object for the whole process, made at first use (a thread-safe static), so
// that no conversion changes or depends on the locale of any thread.
#include "common/Generic/Utilities/CNumberText.h"

#include <locale.h>
#include <stdlib.h>

#include "common/Generic/Utilities/InternalError.h"

namespace {

locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) reportInternalError("CNumberText", __LINE__);
  return loc;
}

}  // namespace

double c_locale_strtod(const char* text, char** end) { return strtod_l(text, end, cLocale()); }
