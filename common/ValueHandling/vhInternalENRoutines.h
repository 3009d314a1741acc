// The engine's routines on a value in the internal edited-numeric form (a sign byte, a 16-bit
// integer digit count, the digits; see VarnholtInternalENConversion.h). Each works in place and
// writes the new length back.
#pragma once

#include <cstdint>

// Makes the value have exactly k fraction digits: rounded half up when digits go, '0's appended
// (not beyond maximumLength) when digits are missing.
void setInternalENFractionDigits(int32_t k, unsigned char* value, uint32_t& length,
                                 uint32_t maximumLength);

// Removes trailing '0' fraction digits while more than k remain.
void trimInternalENFractionZeros(int32_t k, unsigned char* value, uint32_t& length);

// Drops the last count digits, rounding half up; a carry out of every digit adds a leading '1'
// (the value needs one byte of room for it).
void dropInternalENDigitsRounded(unsigned char* value, uint32_t& length, uint32_t count);
