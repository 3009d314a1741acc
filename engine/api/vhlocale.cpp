// Locale categories of an invocation.
//
// The process's locale is settled once when the library loads (LocaleInfo); an invocation only
// records which categories it has asked for, so that the warning about an unavailable locale
// appears once per invocation and category.
#include "engine/api/vhlocale.h"

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleCategoryInfo.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"
#include "engine/tasks/vhtcsvc.h"

void vhlocale_init() {
  RuntimeServices& rt = vhctx()->runtime;
  if (rt.localeFlags != nullptr) reportInternalError("vhlocale", 77);
  // vhgtmps returns zeroed memory, so no category counts as set yet.
  rt.localeFlags = static_cast<std::int32_t*>(vhgtmps(LocaleInfo::kCategoryCount * sizeof(std::int32_t)));
}

// Needs the flags from vhlocale_init. They only limit the warning: the effective name is looked up
// again on each call.
const char* vhlocale(const char* categoryName) {
  std::int32_t* flags = vhctx()->runtime.localeFlags;
  if (flags == nullptr) reportInternalError("vhlocale", 115);
  const int index = LocaleInfo::getCategoryIndex(categoryName);
  // This check also guards the flags index below.
  if (index < 0 || index > 5) reportInternalError("vhlocale", 116);
  const LocaleCategoryInfo& info = LocaleInfo::getCategoryInfo(getProcessLocaleInfo(), categoryName);
  const char* name = info.getEffectiveName();
  if (flags[index] == 1) return name;
  // Set before the warning is issued, so a call for the same category during the warning takes the
  // early return above.
  flags[index] = 1;
  // A non-null requested name is the sign that a warning is due; its text then needs the variable
  // name too.
  if (const char* failure = info.getRequestedName()) {
    const char* setting = info.getVariableName();
    if (setting == nullptr) reportInternalError("vhlocale", 140);
    vhperr_warn(576, 2, kInsertText, setting, static_cast<int>(std::strlen(setting)), kInsertText,
                failure, static_cast<int>(std::strlen(failure)));
  }
  return name;
}

int vhlocale_is_native(const char* categoryName) {
  // Without this, vhlocale would stop with internal error 115 on an invocation that has no flags
  // yet.
  if (vhctx()->runtime.localeFlags == nullptr) vhlocale_init();
  return vhlocale_name_is_native(vhlocale(categoryName));
}

void vhlocale_ctype(char* data, std::int32_t length) {
  // Called for its once-only warning; the returned name is not used.
  vhlocale("LC_CTYPE");
  // Each byte is converted alone, so multibyte characters are not treated as units. The cast to
  // unsigned char is needed because toupper is undefined for negative values other than EOF.
  for (std::int32_t i = 0; i < length; ++i)
    data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
}

const LocaleConventions* vhlocale_conventions() { return getProcessNumericConventions(); }

// The result is a literal or part of the process-wide conventions, so the caller must not free it
// and should use the returned length.
const char* vhlocale_decimal_point(std::int32_t* length) {
  const LocaleConventions* conventions = vhlocale_conventions();
  if (conventions == nullptr || conventions->decimalPointLength <= 0) {
    *length = 1;
    return ".";
  }
  *length = conventions->decimalPointLength;
  return conventions->decimalPoint;
}
