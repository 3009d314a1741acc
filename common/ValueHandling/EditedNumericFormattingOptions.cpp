// Edited-numeric formatting options from the locale, and the integer-digits writer.
#include "common/ValueHandling/EditedNumericFormattingOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"

// Compares and builds the pair of strings that punctuate an edited number, and turns the whole
// part of a double into digits. The factory copies the locale's strings into a new object;
// equality is defined only between two objects of the Imp class, and another implementation is
// reported as an internal error instead of being unequal. The digit writer is independent of both
// and works from a printed form of the value.
bool EditedNumericFormattingOptionsImp::equals(const EditedNumericFormattingOptions& other) const {
  const auto* that = dynamic_cast<const EditedNumericFormattingOptionsImp*>(&other);
  if (!that) reportInternalError("EditedNumericFormattingOptionsImp", 137);
  return thousandsSeparator_ == that->thousandsSeparator_ && decimalPoint_ == that->decimalPoint_;
}

EditedNumericFormattingOptions* newEditedNumericFormattingOptions() {
  LocaleInfo locale(LocaleInfo::Scope::Private);
  const LocaleConventions& conventions = locale.getConventions();
  std::string point(conventions.decimalPoint ? conventions.decimalPoint : ".",
                    conventions.decimalPoint ? conventions.decimalPointLength : 1);
  std::string separator(conventions.thousandsSeparator ? conventions.thousandsSeparator : "",
                        conventions.thousandsSeparator ? conventions.thousandsSeparatorLength : 0);
  return new EditedNumericFormattingOptionsImp(point, separator);
}

int formatDoubleIntegerDigits(char* buffer, int bufferLength, double value) {
  if (std::isnan(value) || value < 0 || bufferLength < 1) return 0;
  // The "%.15e" form with a one-byte period whatever locale the caller set: the digits are
  // taken by position.
  char printed[64];
  const std::to_chars_result result =
      std::to_chars(printed, printed + sizeof printed - 1, value, std::chars_format::scientific, 15);
  if (result.ec != std::errc()) return 0;
  *result.ptr = '\0';
  if (result.ptr - printed < 18) return 0;  // "inf"
  // printed: d.ddddddddddddddde[+-]xx
  const char* exponent = printed + 17;
  if (*exponent != 'e') return 0;
  if (exponent[1] == '-') {
    // Below 1 the integer part is the digit 0.
    buffer[0] = '0';
    return 1;
  }
  long e = std::strtol(exponent + 2, nullptr, 10);
  if (bufferLength < e + 1) return 0;
  buffer[0] = printed[0];
  // printed[1] is the period, so digit i is found at 1 + i. 1234.5 prints as
  // 1.234500000000000e+03: e is 3 and the result is "1234". With e = 17 the 16 printed digits are
  // followed by two zeros.
  for (long i = 1; i <= e; ++i) buffer[i] = i <= 15 ? printed[1 + i] : '0';
  return static_cast<int>(e + 1);
}
