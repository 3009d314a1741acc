// Expected edited-numeric and scientific texts in the process locale's own form: the library
// writes them with the decimal point and thousands separator settled from the environment
// at load, so a test run under LANG=de_DE.UTF-8 expects "1.234,0" where the C locale gives
// "1234.0".
#pragma once

#include <string>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"

// The C-form text with '.' as the decimal point and ',' where a thousands separator goes,
// written with the process conventions and right-aligned with blanks to the width (0: none).
inline std::string processNumberText(const std::string& cForm, size_t width = 0) {
  const LocaleConventions* c = getProcessNumericConventions();
  const std::string point = c != nullptr && c->decimalPointLength > 0
                                ? std::string(c->decimalPoint, static_cast<size_t>(c->decimalPointLength))
                                : ".";
  const std::string separator =
      c != nullptr && c->thousandsSeparatorLength > 0
          ? std::string(c->thousandsSeparator, static_cast<size_t>(c->thousandsSeparatorLength))
          : "";
  std::string text;
  for (char ch : cForm) {
    if (ch == '.') text += point;
    else if (ch == ',') text += separator;
    else text += ch;
  }
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}
