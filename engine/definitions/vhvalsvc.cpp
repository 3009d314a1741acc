// Value, text and descriptor services; see vhvalsvc.h.
#include "engine/definitions/vhvalsvc.h"

#include <cstdio>
#include <cstring>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/language/vhdte.h"
#include "engine/api/vhtime.h"

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vhlocale.h"
#include "engine/definitions/vhcven.h"

// Turns scaled digits, clock ticks and the default datetime mask into forms the conversions can
// use. Numeric text is changed in place: the locale's decimal point, or "." without one, is put
// before the fraction and vhconsen edits the result into the target. Tick counts are split into
// hours to hundredths and printed at a fixed width. The mask is a linked list built on first use
// and shared by later callers.
int vh_format_scaled_digits(char* text, int32_t length, char* target, int32_t targetLength,
                            int32_t integerDigits, int32_t fractionDigits) {
  const LocaleConventions* locale = vhlocale_conventions();
  const char* point = locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPoint : ".";
  const int32_t pointLength =
      locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPointLength : 1;
  int32_t n = length;
  if (fractionDigits > 0 && fractionDigits <= length) {
    char* at = text + length - fractionDigits;
    // The two ranges can overlap, hence memmove. With "-12345" and 2 fraction digits, "45" moves
    // up one place and the text becomes "-123.45", 7 characters long.
    std::memmove(at + pointLength, at, static_cast<size_t>(fractionDigits));
    std::memcpy(at, point, static_cast<size_t>(pointLength));
    n += pointLength;
  }
  return vhconsen(text, n, target, targetLength, integerDigits, fractionDigits, 1);
}

namespace {

DateMaskElement* element(int32_t kind, int32_t value, const char* text, DateMaskElement* next) {
  auto* e = new DateMaskElement{kind, value, 0, text, next};
  return e;
}

}  // namespace

const DateMaskRecord* vh_default_datetime_mask() {
  static const DateMaskRecord* record = [] {
    // Built back to front: token 2, " ", 7, "/", 1, "/", 12, " ", 14, ":", 18, ":", 20, " ", 16,
    // " ", 24.
    DateMaskElement* list = element(2, 24, nullptr, nullptr);
    const struct {
      int32_t kind;
      int32_t value;
      const char* text;
    } items[] = {{2, 16, nullptr}, {1, 1, " "}, {2, 20, nullptr}, {1, 1, ":"}, {2, 18, nullptr},
                 {1, 1, ":"},      {2, 14, nullptr}, {1, 1, " "}, {2, 12, nullptr}, {1, 1, "/"},
                 {2, 1, nullptr},  {1, 1, "/"},  {2, 7, nullptr},  {1, 1, " "},  {2, 2, nullptr}};
    list->kind = 2;
    list = element(1, 1, " ", list);
    // Each call puts its element in front of the list, so items runs from the end of the mask to
    // its start.
    for (const auto& item : items) list = element(item.kind, item.value, item.text, list);
    return new DateMaskRecord{-1, list};
  }();
  return record;
}

void vh_format_ticks(int64_t ticks, char* target) {
  HoursRecord split{};
  vh_ticks_to_hms(ticks, &split);
  const int32_t hours = split.hours;
  const int32_t minutes = split.minutes;
  const int32_t seconds = split.seconds;
  const int32_t hundredths = split.hundredths;
  char text[32];
  // The width 6 is only a minimum; a seventh hour digit would push the text past 15 characters.
  if (hours > 999999) {
    std::snprintf(text, sizeof text, "******:%02d:%02d.%02d", minutes, seconds, hundredths);
  } else {
    std::snprintf(text, sizeof text, "%6d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
  }
  // Exactly 15 characters are copied, with no terminating null: 12 hours, 3 minutes, 4 seconds and
  // 5 hundredths give "    12:03:04.05".
  std::memcpy(target, text, 15);
}
