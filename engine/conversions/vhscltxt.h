// Decimal point adjustment of numeric texts.
#pragma once

#include <cstdint>

// Rewrites a numeric text (sign, digits, the locale's decimal point, fraction digits) in place so
// that it has exactly fractionDigits fraction digits: extra digits are dropped, missing ones
// appended as '0', the point removed when none remain. *scale (in: the text's fraction digits,
// -1 to count them) receives fractionDigits. Returns 0 when the text would outgrow capacity
// (left unchanged), else 1.
int vh_scale_text(char* text, int32_t* length, int32_t* scale, int32_t fractionDigits,
                  int32_t capacity);
