// Writing numbers as edited numeric text: the free layout (the text from the start of the
// target, or right-justified in a field) and the fixed layout (I integer and F fraction digits
// right-justified), the rules that fit a value into too few positions, the carry of a round-up
// into written text, and the fallback writers of the integer, float and plain-decimal families.
// Values come as a sign ('+' or '-'), integer digits and fraction digits; the fitting rules
// shorten those spans in place and only ever raise the status.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ConversionStatus.h"
#include "common/ValueHandling/EditedNumericText.h"

// Digit operations shared by the decimal text forms.
// Keeps the first k of count fraction digits; a dropped non-zero digit gives ConversionInexact
// and roundUp when the first dropped digit is '5' or more. Without roundUp and keepTrailingZeros
// (and k > 0) trailing zeros of the kept digits go too.
void truncateFraction(uint32_t k, const char*& digits, uint32_t& count, bool& roundUp,
                      ConversionStatus& status, bool keepTrailingZeros);
// Keeps the last k of count integer digits; a dropped non-zero digit gives ConversionOverflow.
// Leading zeros then go while more than one digit remains.
void truncateInteger(uint32_t k, const char*& digits, uint32_t& count, ConversionStatus& status);
// A '-' whose digits are all '0' (or absent) becomes '+'.
void normalizeNegativeZero(char& sign, const char* integerDigits, uint32_t integerCount,
                           const char* fractionDigits, uint32_t fractionCount);
// The same; when the sign changed, no integer digit is left and room is not 0, the integer
// digits become "0".
void normalizeNegativeZeroKeepingDigit(uint32_t room, char& sign, const char*& integerDigits,
                                       uint32_t& integerCount, const char* fractionDigits,
                                       uint32_t fractionCount);

// The fitting rules.
void fitFractionDigits(uint32_t positions, const char*& digits, uint32_t& count, bool& roundUp,
                       ConversionStatus& status, bool keepTrailingZeros);
void fitIntegerDigits(uint32_t positions, char sign, const char*& digits, uint32_t& count,
                      ConversionStatus& status);
void fitToWidth(uint32_t width, char& sign, const char*& integerDigits, uint32_t& integerCount,
                const char*& fractionDigits, uint32_t& fractionCount, ConversionStatus& status,
                bool& roundUp);

// Adds one unit at the end of the text in field[0, width): the carry walks left over digits and
// the decimal character. Without room for a new leading digit (a blank within limit integer
// digits) the status becomes ConversionOverflow and the field blanks ending in '0'.
void propagateCarry(char* field, uint32_t width, int32_t limit, char decimalCharacter,
                    ConversionStatus& status);

// Writes the value in the layout of options into target (capacity targetLength; targetLength
// receives the bytes written). Never writes outside the target.
ConversionStatus encodeEditedNumeric(char sign, const char* integerDigits, uint32_t integerCount,
                                     const char* fractionDigits, uint32_t fractionCount,
                                     char* target, uint32_t& targetLength,
                                     const EditedNumericEncodingOptions& options);

// encodeEditedNumeric for a text of an optional '-' and digits whose last fractionCount bytes
// are fraction digits behind a separator of separatorLength bytes.
ConversionStatus encodeDigitText(const char* text, uint32_t length, uint32_t separatorLength,
                                 uint32_t fractionCount, char* target, uint32_t& targetLength,
                                 const EditedNumericEncodingOptions& options);

// Fits an edited-numeric text (blanks, optional '-', digits, decimal character, digits) into a
// target in the free layout without width limit: left-justified (targetLength receives the text
// length) or right-justified behind blanks.
ConversionStatus layoutText(const char* text, uint32_t length, char* target,
                            uint32_t& targetLength, char decimalCharacter, bool leftJustified);

// Lays an edited-numeric text out again in place under options.
void relayoutEditedNumeric(char* text, uint32_t& length,
                           const EditedNumericEncodingOptions& options);

// The text of magnitude with scale implied decimal places, fitted right-justified into target;
// textStart receives the first target position that is not a blank.
ConversionStatus fitScaledDigitText(uint64_t magnitude, char* target, uint32_t targetLength,
                                    uint32_t& textStart, int32_t scale, char decimalCharacter);

// A float beyond the 64-bit integer range as a sign byte and the last targetLength - 1 digits of
// its integer text ('0' in front); ConversionOverflow when digits had to be dropped.
ConversionStatus writeLargeFloatDigits(int32_t significantDigits, char* target,
                                       uint32_t targetLength, double value);
