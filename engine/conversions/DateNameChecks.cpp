// Locale date-name checks.
#include "engine/conversions/DateNameChecks.h"

#include <cstring>
#include <ctime>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {

// Formats each value of one field with "<conversion>5" and checks the name before the "5".
bool namesConvertUnchanged(UnicodeConverterOfVarnholt* converter, const char* format, int size,
                           const int* values, int count, int std::tm::*field) {
  auto* buffer = static_cast<char*>(vhgtmef(size));
  // The locale flags are set up before the first vhlocale call if this invocation has none yet.
  if (vhctx()->runtime.localeFlags == nullptr) vhlocale_init();
  vhlocale("LC_TIME");
  for (int i = 0; i < count; ++i) {
    // The fields start with fixed values inside their valid ranges, so only the field under test
    // varies between rounds.
    std::tm time{};
    time.tm_mday = 1;
    time.tm_mon = 1;
    time.tm_year = 1;
    time.tm_wday = 1;
    time.tm_yday = 1;
    time.tm_hour = 1;
    time.tm_min = 1;
    time.tm_sec = 1;
    time.*field = values[i];
    size_t n = std::strftime(buffer, size, format, &time);
    // The literal 5 in the format keeps the length above 0 even where the locale has an empty
    // name, as some have for AM and PM. A result of 0 therefore means the text did not fit the
    // buffer.
    if (n == 0) return false;
    // The 5 is left out of the check: "Monday5" has length 7, so the first 6 bytes are compared.
    if (!date_text_converts_unchanged(converter, buffer, static_cast<int32_t>(n - 1))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool date_text_converts_unchanged(UnicodeConverterOfVarnholt* converter, const char* text,
                                  int32_t length) {
  // An empty name has nothing to convert and counts as unchanged, without a call to the converter.
  if (length == 0) return true;
  const char* result;
  int32_t resultLength;
  if (!unicode_converter_convert(converter, text, length, &result, &resultLength)) return false;
  // The result may be longer than the text as long as it begins with the same bytes. The length
  // test comes first so that memcmp does not read past a shorter result.
  return resultLength >= length && std::memcmp(result, text, length) == 0;
}

bool date_day_names_convert_unchanged(UnicodeConverterOfVarnholt* converter) {
  static const int kDays[] = {0, 1, 2, 3, 4, 5, 6};
  return namesConvertUnchanged(converter, "%A5", 50, kDays, 7, &std::tm::tm_wday);
}

bool date_month_names_convert_unchanged(UnicodeConverterOfVarnholt* converter) {
  static const int kMonths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  return namesConvertUnchanged(converter, "%B5", 50, kMonths, 12, &std::tm::tm_mon);
}

bool date_ampm_names_convert_unchanged(UnicodeConverterOfVarnholt* converter) {
  // One hour before noon and one after it are enough to produce both names.
  static const int kHours[] = {11, 13};
  return namesConvertUnchanged(converter, "%p5", 10, kHours, 2, &std::tm::tm_hour);
}

bool date_element_names_convert_unchanged(const DateMaskElement* element,
                                          UnicodeConverterOfVarnholt* converter) {
  switch (element->value) {
    case 2: case 3: return date_day_names_convert_unchanged(converter);
    case 8: case 9: return date_month_names_convert_unchanged(converter);
    case 23: case 24: return date_ampm_names_convert_unchanged(converter);
    default: return true;
  }
}
