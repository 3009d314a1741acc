// Conversions from packed decimal, the order-preserving key forms of decimal values, and the
// right-aligned digit copy that every decimal target uses.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"

int vh_packed_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, ConversionStatus* status);
// Packed key form: byte 0 is 1 for plus and 0 for minus, then the packed bytes (nine's
// complement when minus) with the sign half-byte C or D; minus zero is plus zero. Always 42.
int vh_packed_to_key(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status);
int vh_packed_to_unsigned_decimal(const void* source, int32_t sourceLength, void* target,
                                  int32_t targetLength, ConversionStatus* status);
int vh_packed_to_float(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status);
int vh_packed_to_scientific(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, ConversionStatus* status);
int vh_packed_to_unsigned_integer(const void* source, int32_t sourceLength, void* target,
                                  int32_t targetLength, ConversionStatus* status);
// Packed decimal to codes 3, 4, 5, 6, 7, 8 and 18 through the leading separate sign form.
int vh_packed_via_separate_sign(int32_t targetCode, const void* source, int32_t sourceLength,
                                void* target, int32_t targetLength, ConversionStatus* status);
// The numeric text of a packed value (numeric text routine of code 6); the work buffer holds at
// least 2 x source length bytes.
int vh_packed_digits(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                     char** text, int32_t* textLength, ConversionStatus* status);
// The decimal key form of a value of sourceCode (1-5, 7, 18) in targetLength bytes: the sign
// class byte, the value packed in targetLength - 2 bytes (nine's complement when minus), and the
// source's own sign byte last. Nothing is written outside the target.
int vh_decimal_to_key(int32_t sourceCode, const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status);
// Turns a decimal key back into a value: key[1, valueLength) are the packed bytes (nine's
// complement unless the last one's sign half-byte is C), the converter writes them into the
// target with converterData as its status, and key[valueLength], the source's own sign byte, is
// put back at the target's start when the converter's result begins with the sign, else last.
int vh_convert_packed_via_text(const void* key, int32_t valueLength, void* target,
                               int32_t targetLength, ConversionRoutine converter,
                               ConversionStatus* converterData);
// Key forms (sourceLength bytes, the sign byte last) back to the decimal codes 3, 2, 18, 5, 4
// and 7.
int vh_key_to_leading_embedded(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, ConversionStatus* status);
int vh_key_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, ConversionStatus* status);
int vh_key_to_leading_embedded2(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status);
int vh_key_to_trailing_embedded(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status);
int vh_key_to_trailing_separate(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status);
int vh_key_to_trailing_embedded2(const void* source, int32_t sourceLength, void* target,
                                 int32_t targetLength, ConversionStatus* status);

// Copies count source digits into the targetCount positions that end just before targetEnd,
// from the right, padding with '0' on the left; *copiedNonZero (may be null) becomes 1 when a
// digit other than '0' was copied. Returns 42, or 73 (raised when the status asks) when source
// digits that did not fit hold a digit other than '0'; the target then holds the rightmost ones.
int vh_copy_digits_right(const char* source, int32_t count, char* targetEnd, int32_t targetCount,
                         int* copiedNonZero, ConversionStatus* status);
