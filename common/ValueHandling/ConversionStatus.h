// The answer of every value conversion. The high byte is the severity: 0 exact, 1 a warning
// (digits or sign lost, value out of range), 255 an invalid source.
#pragma once

#include <cstdint>

using ConversionStatus = int32_t;

constexpr ConversionStatus ConversionOk = 0;
constexpr ConversionStatus ConversionInexact = 257;     // low-order digits dropped
constexpr ConversionStatus ConversionOverflow = 258;    // value does not fit its target
constexpr ConversionStatus ConversionSignLost = 259;    // negative value into an unsigned target
constexpr ConversionStatus ConversionInvalid = 65282;   // source not valid in its format
// Internal only: the grouped-digit collector asks for a larger work buffer.
constexpr ConversionStatus ConversionNeedsBuffer = 65281;

inline int conversionSeverity(ConversionStatus status) { return status >> 8; }

// The more severe of two statuses; on equal severity the first one stays.
inline ConversionStatus moreSevereStatus(ConversionStatus first, ConversionStatus second) {
  return conversionSeverity(second) > conversionSeverity(first) ? second : first;
}
