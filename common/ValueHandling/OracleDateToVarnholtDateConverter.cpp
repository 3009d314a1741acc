// Oracle dates into character dates.
#include "common/ValueHandling/OracleDateToVarnholtDateConverter.h"

#include <cstring>

#include "common/Generic/Utilities/DigitPairs.h"

namespace {

// The cast turns negative numbers into huge ones, so one comparison checks both ends of 0-99
// before the table is read. Other values are worked out digit by digit and still fill exactly two
// characters: 123 gives "23".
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
  // Subtracting unsigned lets bytes below the bias wrap to huge numbers, which the upper limits
  // then reject. Byte 110 gives 0, for the years from 1000, and byte 199 gives 89, for those up to
  // 9999.
  const unsigned century = value[0] - 110u;
  const unsigned yearOfCentury = value[1] - 100u;
  const unsigned month = value[2];
  // Has to come before the table of days, which the month indexes.
  if (century > 89u || yearOfCentury > 99u || month - 1u > 11u || value[3] < 1) return false;
  static const unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned days = kDays[month - 1];
  if (month == 2) {
    // The 10 centuries taken off above are added back for the leap year rule: 1900 has 28 days in
    // February, 2000 has 29.
    const unsigned year = (century + 10u) * 100u + yearOfCentury;
    if ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) days = 29;
  }
  // Hours are stored as 1-24, minutes and seconds as 1-60; a zero byte wraps and fails.
  return value[3] <= days && value[4] - 1u < 24u && value[5] - 1u < 60u && value[6] - 1u < 60u;
}

// The target straight from the bytes by the copy found for it.
void gather(const unsigned char* value, std::uint32_t length,
            const OracleDateToVarnholtDateConversionInfo& state, char* out) {
  using GatherDigit = OracleDateToVarnholtDateConversionInfo::GatherDigit;
  // The fixed characters are laid over the whole target first and the digits written on top; the
  // other way round they would overwrite the digits.
  if (state.gathersFixedCharacters()) {
    std::memcpy(out, state.getGatherCharacters(),
                static_cast<std::size_t>(state.getGatherLength()));
  }
  if (state.gathersInPairs()) {
    const GatherDigit* pairs = state.getGatherPairs();
    const std::int32_t count = state.getGatherPairCount();
    for (std::int32_t k = 0; k < count; ++k) {
      const GatherDigit& pair = pairs[k];
      // Byte 124 with bias 100 reads the table at 48, the two characters of 24. The index stays
      // inside the table because convert lets just those values through that isPlainDate accepts.
      std::memcpy(out + pair.target, &kDigitPairs.text[2 * (value[pair.byte] - pair.bias)], 2);
    }
    return;
  }
  char fraction[9];
  if (state.gathersFraction()) {
    std::uint32_t nanoseconds = 0;
    // A value shorter than 11 bytes carries no fraction and gets nine zeros.
    if (length >= 11) {
      nanoseconds = static_cast<std::uint32_t>(value[7]) << 24 | value[8] << 16 |
                    value[9] << 8 | value[10];
    }
    // Filled from the last digit back, so that leading zeros are kept: 5000000 nanoseconds give
    // "005000000".
    for (int i = 8; i >= 0; --i) {
      fraction[i] = static_cast<char>('0' + nanoseconds % 10);
      nanoseconds /= 10;
    }
  }
  const GatherDigit* digits = state.getGatherDigits();
  const std::int32_t count = state.getGatherDigitCount();
  for (std::int32_t k = 0; k < count; ++k) {
    const GatherDigit& digit = digits[k];
    // Takes a single digit, the half choosing the first or second character of the byte's pair.
    out[digit.target] =
        digit.byte == OracleDateToVarnholtDateConversionInfo::kFractionDigit
            ? fraction[digit.half]
            : kDigitPairs.text[2 * (value[digit.byte] - digit.bias) + digit.half];
  }
}

}  // namespace

// Makes the digit text for both convert and the samples of prepareGather, so the copy is found on
// the same text that the edit gets. The values are not checked here. With a fraction, 24
// characters are written whatever the returned length, so the buffer must hold that many.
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
  // The digits beyond the wanted precision are cut off by the length, without rounding: 3 fraction
  // digits give 18.
  return 15 + (fractionDigits < 9 ? fractionDigits : 9);
}

ConversionStatus OracleDateToVarnholtDateConversionImp::convert(const void* source,
                                                                std::uint32_t& sourceLength,
                                                                void* target,
                                                                std::uint32_t& targetLength,
                                                                ValueFormatConversionInfo* info) {
  auto* state = static_cast<OracleDateToVarnholtDateConversionInfo*>(info);
  // The seven bytes of date and time are read without further checks, so a shorter value stops
  // here.
  if (sourceLength < 7) return ConversionInvalid;
  const auto* value = static_cast<const unsigned char*>(source);
  const std::int32_t gathered = state->getGatherLength();
  // The direct copy is taken when one was found, the whole result fits and the date lies in the
  // range it was tried on. Otherwise the general edit decides on result and status, including for
  // a target that is too small.
  if (gathered > 0 && targetLength >= static_cast<std::uint32_t>(gathered) &&
      isPlainDate(value)) {
    gather(value, sourceLength, *state, static_cast<char*>(target));
    targetLength = static_cast<std::uint32_t>(gathered);
    return ConversionOk;
  }
  char text[32];
  const std::int32_t n = makeText(value, sourceLength, state->getFractionDigits(), text);
  // Carries the room into the edit and the resulting length out of it, whatever the status.
  std::int32_t length = static_cast<std::int32_t>(targetLength);
  ConversionStatus status = editDateTimeValueForConversion(text, n, static_cast<char*>(target),
                                                           &length, state->getEditInfo());
  targetLength = static_cast<std::uint32_t>(length);
  return status;
}
