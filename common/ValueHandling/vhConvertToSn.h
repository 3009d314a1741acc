// Scientific notation for the engine: a double written as a mantissa with at most 17
// significant digits and an exponent ("1.2345678E4", "-2.5E2", "1.23E-3", "0"), the fit of such
// a text into a field, and the reading of a number text into a double.
#pragma once

#include <cstdint>

// Writes value in scientific notation ("NaN", "INF", "-INF" for the special values) and returns
// the text length (no zero byte). fractionBudget -1 takes as many digits as significantDigits
// allow. The output needs 40 bytes plus the point text.
int32_t writeScientificNotation(int32_t fractionBudget, int32_t significantDigits, char* output,
                                const char* decimalPoint, int32_t decimalPointLength,
                                double value);

// Writes sign ('-' or other), integer digits and fraction digits as scientific notation, the
// mantissa rounded half up at 17 significant digits; returns the text length.
int32_t composeScientificNotation(char sign, const char* integerDigits, int32_t integerCount,
                                  const char* fractionDigits, int32_t fractionCount,
                                  const char* decimalPoint, int32_t decimalPointLength,
                                  char* output);

// Places text right-aligned in a field of width bytes (width >= 1). A text that does not fit
// loses mantissa digits before its exponent (a special value or a field too small for the
// exponent becomes blanks and a final '0'); 0 when it fitted, 258 when it was cut.
int fitScientificNotation(const char* text, int32_t textLength, char* field, int32_t width,
                          const char* decimalPoint, int32_t decimalPointLength);

// Reads a number text into *value after removing every byte equal to the separator's first
// byte: 0; 258 when the value is beyond the double range (*value infinite); 65282 when the text
// is not one number to its end (*value 0). The words INF, +INF, -INF and NAN are accepted in
// any case after blanks and tabs; an empty text is 0. errno is kept.
int vh_scan_float_text(const char* text, int32_t length, const char* decimalPoint,
                       int32_t decimalPointLength, const char* thousandsSeparator,
                       int32_t thousandsSeparatorLength, double* value);

// The reader under its converters' name: vh_scan_float_text with the status as a conversion
// status; the decimal point string is not consulted (the C library's locale decides).
int readScientificNotation(const char* text, int32_t length, const char* decimalPoint,
                           int32_t decimalPointLength, const char* thousandsSeparator,
                           int32_t thousandsSeparatorLength, double& value);

// True when the zero-terminated text, after leading blanks and tabs, is INF, +INF, -INF or NAN
// in any letter case; *value receives the infinity or a quiet NaN.
bool readSpecialDoubleWord(const char* text, double* value);
