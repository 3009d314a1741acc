// Oracle dates into character dates.
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"

namespace {

void two(int value, char* at) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

std::int32_t OracleDateToVarnholtDateConversionImp::makeText(const unsigned char* value,
                                                             std::uint32_t length,
                                                             std::int32_t fractionDigits,
                                                             char* text) {
  two(value[0] - 100, text);
  two(value[1] - 100, text + 2);
  two(value[2], text + 4);
  two(value[3], text + 6);
  two(value[4] - 1, text + 8);
  two(value[5] - 1, text + 10);
  two(value[6] - 1, text + 12);
  if (fractionDigits <= 0) return 14;
  text[14] = '.';
  std::uint32_t nanoseconds = 0;
  if (length >= 11) {
    nanoseconds = static_cast<std::uint32_t>(value[7]) << 24 | value[8] << 16 | value[9] << 8 |
                  value[10];
  }
  for (int i = 8; i >= 0; --i) {
    text[15 + i] = static_cast<char>('0' + nanoseconds % 10);
    nanoseconds /= 10;
  }
  return 15 + (fractionDigits < 9 ? fractionDigits : 9);
}

ConversionStatus OracleDateToVarnholtDateConversionImp::convert(const void* source,
                                                                std::uint32_t& sourceLength,
                                                                void* target,
                                                                std::uint32_t& targetLength,
                                                                ValueFormatConversionInfo* info) {
  auto* state = static_cast<OracleDateToVarnholtDateConversionInfo*>(info);
  if (sourceLength < 7) return ConversionInvalid;
  char text[32];
  std::int32_t n = makeText(static_cast<const unsigned char*>(source), sourceLength,
                            state->getFractionDigits(), text);
  std::int32_t length = static_cast<std::int32_t>(targetLength);
  ConversionStatus status = editDateTimeValueForConversion(text, n, static_cast<char*>(target),
                                                           &length, state->getEditInfo());
  targetLength = static_cast<std::uint32_t>(length);
  return status;
}
