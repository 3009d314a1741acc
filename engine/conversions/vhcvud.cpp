// Conversions from unsigned decimal; see vhcvud.h.
#include "engine/conversions/vhcvud.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// An empty field passes, since there is no character to reject. Blanks and signs fail.
bool allDigits(const char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
  }
  return true;
}

// Shifting makes the byte order independent of the host. Bytes above the length are dropped:
// 0x12345 in 2 bytes is stored as 45 23. The length must not exceed 8, because a shift by 64 or
// more bits is undefined.
void udStoreLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

int udInvalid(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            int32_t targetCode, ConversionStatus* status) {
  vhdterrh(source, sourceLength, target, targetLength, targetCode, status);
  return vh_conversion_result(kConversionInvalid, status);
}

// Step 1: the digits right-aligned; also the converter to edited numeric.
int toUnsignedDecimal(const char* digits, int32_t count, void* target, int32_t targetLength,
                      ConversionStatus* status) {
  if (!allDigits(digits, count)) {
    return udInvalid(digits, count, target, targetLength, kTypeUnsignedDecimal, status);
  }
  // The copy is given the address just past the target's last byte, not its start.
  return vh_copy_digits_right(digits, count, static_cast<char*>(target) + targetLength,
                              targetLength, nullptr, status);
}

// Step 2: '+' and the digits.
int toSeparate(const char* digits, int32_t count, void* target, int32_t targetLength,
               ConversionStatus* status) {
  char* out = static_cast<char*>(target);
  // The digits are checked before the sign is written, so '+' is stored only for a valid source.
  if (!allDigits(digits, count)) {
    return udInvalid(digits, count, target, targetLength, kTypeLeadingSeparate, status);
  }
  out[0] = '+';
  // The sign occupies the first byte, so a 5-byte target leaves 4 positions for digits.
  return vh_copy_digits_right(digits, count, out + targetLength, targetLength - 1, nullptr,
                              status);
}

// Step 4: unsigned binary integer of 1 to 8 bytes.
int toUnsignedInteger(const char* digits, int32_t count, void* target, int32_t targetLength,
                      ConversionStatus* status) {
  if (targetLength <= 4) {
    if (!allDigits(digits, count)) {
      // Short targets get zero for invalid digits and do not go through vhdterrh, unlike the
      // longer ones below.
      udStoreLittleEndian(0, target, targetLength);
      return vh_conversion_result(kConversionInvalid, status);
    }
    // A double cannot wrap around on long digit strings as an integer would, and it is exact well
    // beyond 4294967295, so the comparison with that limit is reliable.
    double value = 0;
    for (int32_t i = 0; i < count; ++i) value = value * 10 + (digits[i] - '0');
    // The clamp has to come before the cast, because casting a double outside the uint32_t range
    // is undefined.
    uint32_t word = value > 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    bool overflow = value > 4294967295.0;
    // On overflow 3 bytes are filled with ones, while 1 and 2 bytes keep the low part of the word:
    // 300 in 1 byte stores 44. All report 72.
    if (targetLength == 3 && word > 0xFFFFFF) {
      udStoreLittleEndian(0xFFFFFF, target, 3);
      overflow = true;
    } else {
      uint64_t limit = targetLength == 4 ? 0xFFFFFFFFull : (uint64_t{1} << (8 * targetLength)) - 1;
      if (word > limit) overflow = true;
      udStoreLittleEndian(word, target, targetLength);
    }
    return overflow ? vh_conversion_result(kConversionIntegerOverflow, status) : kConversionSuccess;
  }
  uint64_t value = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_ud_to_uint64(digits, count, &value, &inner);
  if (code == kConversionInvalid) {
    return udInvalid(digits, count, target, targetLength, kTypeUnsignedInteger, status);
  }
  // The length test must come first, since shifting a 64-bit value by 64 is undefined. For 5
  // bytes, 1099511627776 >> 40 is 1, hence an overflow.
  if (code == kConversionSuccess && targetLength < 8 && (value >> (8 * targetLength)) != 0) {
    code = kConversionIntegerOverflow;
  }
  if (code != kConversionSuccess) {
    // Overflow leaves the largest unsigned value of the length, all bits set.
    std::memset(target, 0xFF, static_cast<size_t>(targetLength));
    return vh_conversion_result(code, status);
  }
  udStoreLittleEndian(value, target, targetLength);
  return kConversionSuccess;
}

// Step 5: signed binary integer; values above the signed maximum give its largest value.
int toSignedInteger(const char* digits, int32_t count, void* target, int32_t targetLength,
                    ConversionStatus* status) {
  uint64_t value = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_ud_to_uint64(digits, count, &value, &inner);
  if (code == kConversionInvalid) {
    return udInvalid(digits, count, target, targetLength, kTypeSignedInteger, status);
  }
  // For 2 bytes this is (1 << 15) - 1 = 32767, so "40000" stores 32767 and returns 72.
  const uint64_t largest = (uint64_t{1} << (8 * targetLength - 1)) - 1;
  if (code != kConversionSuccess || value > largest) {
    udStoreLittleEndian(largest, target, targetLength);
    return vh_conversion_result(kConversionIntegerOverflow, status);
  }
  udStoreLittleEndian(value, target, targetLength);
  return kConversionSuccess;
}

}  // namespace

// Leading zeros are skipped first so that they do not count towards the limit of 20 digits, the
// length of 18446744073709551615.
int vh_ud_to_uint64(const char* digits, int32_t count, uint64_t* value, ConversionStatus* status) {
  int32_t start = 0;
  while (start < count && digits[start] == '0') ++start;
  *value = 0;
  if (count - start > 20) {
    *value = ~uint64_t{0};
    // More than 20 significant digits cannot fit, but a non-digit among them still makes the text
    // invalid instead of too large.
    int code = allDigits(digits + start, count - start) ? kConversionIntegerOverflow
                                                         : kConversionInvalid;
    return vh_conversion_result(code, status);
  }
  uint64_t accumulated = 0;
  for (int32_t i = start; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return vh_conversion_result(kConversionInvalid, status);
    auto digit = static_cast<uint64_t>(digits[i] - '0');
    // The test precedes the multiplication, which would otherwise wrap unnoticed. With
    // 1844674407370955161 accumulated, a next digit 5 passes and 6 overflows. Only a 20th digit
    // can fail here, so every earlier character has been checked by then.
    if (accumulated > (~uint64_t{0} - digit) / 10) {
      *value = ~uint64_t{0};
      return vh_conversion_result(kConversionIntegerOverflow, status);
    }
    accumulated = accumulated * 10 + digit;
  }
  *value = accumulated;
  return kConversionSuccess;
}

// Signed decimal forms and scientific notation take two steps under a private status, so a failure
// is raised once, by vh_conversion_compose. The other targets are reached directly with the
// caller's status.
int vh_ud_convert(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                  int32_t targetLength, ConversionStatus* status) {
  const auto* digits = static_cast<const char*>(source);
  switch (targetCode) {
    case kTypeUnsignedDecimal:
    case kTypeEditedNumeric:
      return toUnsignedDecimal(digits, sourceLength, target, targetLength, status);
    case kTypeLeadingSeparate:
      return toSeparate(digits, sourceLength, target, targetLength, status);
    case kTypeLeadingEmbedded:
    case kTypeTrailingSeparate:
    case kTypeTrailingEmbedded:
    case kTypePacked:
    case kTypeTrailingEmbedded2:
    case kTypeLeadingEmbedded2: {
      // Through a leading separate hub of n + 1 bytes.
      char hub[512];
      // One byte more than the source makes room for '+' and all digits; the cap keeps the length
      // within the buffer.
      int32_t hubLength = sourceLength + 1 <= 512 ? sourceLength + 1 : 512;
      ConversionStatus inner = vh_private_conversion_status();
      int first = toSeparate(digits, sourceLength, hub, hubLength, &inner);
      int second = vh_sign_decimal_convert(kTypeLeadingSeparate, targetCode, hub, hubLength,
                                           target, targetLength, &inner);
      return vh_conversion_compose(first, second, inner, status);
    }
    case kTypeSignedInteger:
      return toSignedInteger(digits, sourceLength, target, targetLength, status);
    case kTypeUnsignedInteger:
      return toUnsignedInteger(digits, sourceLength, target, targetLength, status);
    case kTypeFloat:
    case kTypeDouble: {
      // The check comes first so that only plain digits reach vhcenfl.
      if (!allDigits(digits, sourceLength)) {
        return udInvalid(source, sourceLength, target, targetLength, targetCode, status);
      }
      return vhcenfl(source, sourceLength, target, targetLength, status);
    }
    case kTypeScientific: {
      double value = 0;
      ConversionStatus inner = vh_private_conversion_status();
      // The call recurses once, into the kTypeDouble case, and vhcfsn then writes the notation
      // from that double.
      int first = vh_ud_convert(kTypeDouble, source, sourceLength, &value, 8, &inner);
      int second = vhcfsn(&value, 8, target, targetLength, &inner);
      return vh_conversion_compose(first, second, inner, status);
    }
    default:
      vhinterr("VHCVUD", 1);
  }
}

// The target length argument is ignored and 1 is used, so the short branch of toUnsignedInteger
// applies.
int vh_ud_to_uint8(const void* source, int32_t sourceLength, void* target, int32_t,
                   ConversionStatus* status) {
  return toUnsignedInteger(static_cast<const char*>(source), sourceLength, target, 1, status);
}

// Both lengths are ignored: 4 bytes are read in host order and 2 written. 70000 stores 4464 and
// returns 72.
int vh_uint32_to_uint16(const void* source, int32_t, void* target, int32_t,
                        ConversionStatus* status) {
  uint32_t word;
  std::memcpy(&word, source, 4);
  udStoreLittleEndian(word, target, 2);
  return word > 0xFFFF ? vh_conversion_result(kConversionIntegerOverflow, status)
                       : kConversionSuccess;
}
