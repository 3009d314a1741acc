// Decimal text routines of the engine beside vhConvertDoubleFloatToEn: the fixed-decimals writer
// for doubles beyond what that writer serves (magnitudes above 2^63, more than 308 fraction
// digits), the cut of such a text, and the round-up and normalisation of an edited-numeric text
// standing in its field. All work on caller buffers and allocate nothing.
#pragma once

#include <cstdint>

#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"

// Writes value rounded half up to fractionDigits fraction digits with at most 16 significant
// digits (digits beyond them are '0'), trailing fraction zeros left out, then a zero byte.
// integerPartLength receives the characters before the point (sign included). A NaN is taken
// as 0 with kNumberTextInvalid, an infinity as 0 with kNumberTextOverflow. (Plain int statuses:
// engine callers include this beside their own conversion status record.)
int writeDoubleFixedDecimals(int32_t fractionDigits, char* output,
                             int32_t& integerPartLength, const char* decimalPoint,
                             int32_t decimalPointLength, int32_t& outputLength, double value);

// Cuts a decimal text in place to keep fraction digits (trailing zeros dropped, the point too
// when none is left); keep <= 0 zeroes the last -keep integer digits instead, or gives "0" when
// that is all of them. No rounding; a zero byte ends the text.
void truncateDecimalText(char* text, int32_t& textLength, int32_t integerPartLength,
                         int32_t keep, int32_t decimalPointLength);

// Adds one unit in the last digit of the edited-numeric text in a field of width bytes.
// textLength is the text length of a left-justified text, else the width. True when a new
// leading digit found no room: the field then holds the normalised zero text.
bool roundUpEditedNumericText(bool leftJustified, char* field, uint32_t width,
                              uint32_t& textLength, char decimalCharacter,
                              int32_t fractionDigits);

// Rewrites the edited-numeric text in its field in the shortest form (no leading zeros, no
// trailing fraction zeros, no sign on zero). length is the text length when left-justified
// (updated), else the field length.
void normalizeEditedNumericText(char* field, uint32_t& length, bool leftJustified,
                                char decimalCharacter);
