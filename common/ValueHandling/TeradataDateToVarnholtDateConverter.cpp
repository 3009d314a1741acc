// Teradata dates into character dates.
#include "common/ValueHandling/TeradataDateToVarnholtDateConverter.h"

#include <cstring>

// Turns a 4-byte native integer date into eight YYYYMMDD digits and hands them to
// editDateTimeValueForConversion, which writes the target under the edit held in the conversion
// info.
ConversionStatus TeradataDateToVarnholtDateConversionImp::convert(const void* source,
                                                                  std::uint32_t& sourceLength,
                                                                  void* target,
                                                                  std::uint32_t& targetLength,
                                                                  ValueFormatConversionInfo* info) {
  auto* state = static_cast<TeradataDateToVarnholtDateConversionInfo*>(info);
  if (sourceLength < 4) return ConversionInvalid;
  std::int32_t value;
  // Copied as bytes because the source need not be aligned for a 32-bit read.
  std::memcpy(&value, source, 4);
  // 1240315 (15 March 2024) becomes 20240315; the 64-bit sum cannot overflow for any stored value.
  std::int64_t date = static_cast<std::int64_t>(value) + 19000000;
  char text[8];
  std::uint64_t digits = static_cast<std::uint64_t>(date < 0 ? -date : date);
  // Filled from the right, so a smaller number gets leading zeros and digits beyond the eighth are
  // dropped.
  for (int i = 7; i >= 0; --i) {
    text[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  std::int32_t length = static_cast<std::int32_t>(targetLength);
  ConversionStatus status = editDateTimeValueForConversion(text, 8, static_cast<char*>(target),
                                                           &length, state->getEditInfo());
  targetLength = static_cast<std::uint32_t>(length);
  return status;
}
