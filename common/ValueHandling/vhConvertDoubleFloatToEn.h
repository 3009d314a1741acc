// Doubles written as decimal text for the engine: a bounded number of fraction digits and of
// significant digits, rounded half up, and the round-up of a digit text by one unit in its last
// place. Everything works on caller buffers and allocates nothing.
#pragma once

#include <cstdint>

// Statuses of the writers.
constexpr int kNumberTextOk = 0;
constexpr int kNumberTextOverflow = 258;     // an infinite value
constexpr int kNumberTextInvalid = 65282;    // not a number

// Writes value as '-', its integer digits, the decimal point text and at most *fractionDigits
// fraction digits (above 321 counts as 322) within significantDigits significant digits,
// rounded half up, trailing fraction zeros removed, minus zero as "0", then a zero byte. On
// return *fractionDigits is the number of fraction digits written and *outputLength the text
// length. A NaN gives "0" and 65282, an infinity "0" and 258, else 0. The output must hold
// 326 bytes plus the point text.
int vhConvertDoubleFloatToEn(int32_t* fractionDigits, int32_t significantDigits, char* output,
                             const char* decimalPoint, int32_t decimalPointLength,
                             int32_t* outputLength, double value);

// Adds one unit in the last digit of a decimal text in place (see the module comment of the
// source). *carryOut becomes 1 when every integer digit was '9' and is now '0': the caller adds
// the leading '1'. With fraction digits, trailing '0's are removed afterwards (and the point).
void roundUpDigitText(char* text, int32_t* textLength, int32_t signOffset,
                      int32_t decimalPointLength, int32_t* carryOut, int32_t* fractionDigits);
