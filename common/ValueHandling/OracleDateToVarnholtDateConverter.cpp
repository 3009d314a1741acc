// Oracle dates into character dates.
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"

namespace {

struct DigitPairs {
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
  char text[200];
};
constexpr DigitPairs kDigitPairs;

void two(int value, char* at) {
  if (static_cast<unsigned>(value) < 100u) {
    at[0] = kDigitPairs.text[2 * value];
    at[1] = kDigitPairs.text[2 * value + 1];
    return;
  }
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// A valid date of the years 1000-9999: the values the target's copy was found for.
bool isPlainDate(const unsigned char* value) {
  if (value[0] < 110 || value[0] > 199 || value[1] < 100 || value[1] > 199) return false;
  const int year = (value[0] - 100) * 100 + value[1] - 100;
  const int month = value[2];
  if (month < 1 || month > 12 || value[3] < 1) return false;
  static const unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return value[3] <= days && value[4] >= 1 && value[4] <= 24 && value[5] >= 1 &&
         value[5] <= 60 && value[6] >= 1 && value[6] <= 60;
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
  const std::int32_t gathered = state->getGatherLength();
  if (gathered > 0 && targetLength >= static_cast<std::uint32_t>(gathered) &&
      isPlainDate(static_cast<const unsigned char*>(source))) {
    const std::int8_t* places = state->getGatherPlaces();
    const char* characters = state->getGatherCharacters();
    char* out = static_cast<char*>(target);
    for (std::int32_t j = 0; j < gathered; ++j) {
      out[j] = places[j] >= 0 ? text[places[j]] : characters[j];
    }
    targetLength = static_cast<std::uint32_t>(gathered);
    return ConversionOk;
  }
  std::int32_t length = static_cast<std::int32_t>(targetLength);
  ConversionStatus status = editDateTimeValueForConversion(text, n, static_cast<char*>(target),
                                                           &length, state->getEditInfo());
  targetLength = static_cast<std::uint32_t>(length);
  return status;
}
