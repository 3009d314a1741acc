// Conversions from the sign-carrying display decimals; see vhcvsd.h. Built so far: the hub
// converters whose source is the leading separate sign form (code 2) into the decimal, packed,
// binary integer and floating-point codes; the other members end the run with message 1402.
#include "engine/definitions/vhcvsd.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/definitions/vhcven.h"
#include "engine/definitions/vhcvpk.h"
#include "engine/definitions/vhcvud.h"
#include "engine/definitions/vhdtypes.h"
#include "engine/definitions/vhsignfm.h"

namespace {

// Converts a decimal with a leading separate sign into the other numeric codes. fromSeparate
// checks the source and describes it as a HubValue, a normalised sign plus a pointer to the digits
// inside the source field, so no digits are copied at this stage. It then picks one writer by
// target code; the unsigned integer and floating-point targets instead hand the raw source field
// to other converters. Writers return a conversion code, with failures passed through the caller's
// status. Because HubValue only borrows the digits, the source must stay in place until the writer
// has finished.
struct HubValue {
  char sign;  // '+' or '-'
  const char* digits;
  // May be 0: a source holding nothing but its sign byte is accepted.
  int32_t count;
};

// Reads a leading separate sign source; false when the sign or a digit is invalid.
bool readSeparate(const void* source, int32_t sourceLength, HubValue* value) {
  const auto* bytes = static_cast<const char*>(source);
  // Must come before the read of bytes[0]; an empty field has no sign byte.
  if (sourceLength < 1) return false;
  char sign = bytes[0];
  // A blank counts as a plus sign, and line by line below it is stored as '+', so the writers only
  // have to test for '-'.
  if (sign != '+' && sign != ' ' && sign != '-') return false;
  for (int32_t i = 1; i < sourceLength; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  }
  // The result is filled only after every digit has passed, so a false return leaves the caller's
  // HubValue untouched.
  value->sign = sign == '-' ? '-' : '+';
  value->digits = bytes + 1;
  value->count = sourceLength - 1;
  return true;
}

// True for a count of 0 as well, so an empty digit field counts as zero and never gets a minus
// sign.
bool allZero(const char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] != '0') return false;
  }
  return true;
}

// Common exit for an invalid source: vhdterrh gets both fields and the target code first, then the
// invalid code is recorded in status and returned.
int invalid(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            int32_t targetCode, ConversionStatus* status) {
  vhdterrh(source, sourceLength, target, targetLength, targetCode, status);
  return vh_conversion_result(kConversionInvalid, status);
}

// The hub value into the display codes 2, 3, 4, 5, 7 and 18.
int toDisplay(int32_t targetCode, const HubValue& value, void* target, int32_t targetLength,
              ConversionStatus* status) {
  char* out = static_cast<char*>(target);
  // Only the leading separate form shifts the digits by one byte. Both separate forms give up one
  // byte to the sign: a target of 5 bytes holds 4 digits there, but 5 in the embedded forms.
  int32_t first = targetCode == kTypeLeadingSeparate ? 1 : 0;
  int32_t positions = targetCode == kTypeLeadingSeparate || targetCode == kTypeTrailingSeparate
                          ? targetLength - 1
                          : targetLength;
  // The copy takes the end of the digit area, one past its last position, not its start.
  int code = vh_copy_digits_right(value.digits, value.count, out + first + positions, positions,
                                  nullptr, status);
  // The test looks at the digits stored in the target, not at the source, so "-000" becomes plus
  // zero. It must run before the sign is embedded, since that step rewrites one of the digit
  // bytes.
  char sign = value.sign == '-' && !allZero(out + first, positions) ? '-' : '+';
  switch (targetCode) {
    case kTypeLeadingSeparate: out[0] = sign; break;
    case kTypeTrailingSeparate: out[targetLength - 1] = sign; break;
    case kTypeLeadingEmbedded:
      // The digit already stored in this byte is the input, and the byte that combines it with the
      // sign replaces it. The copy therefore has to come first.
      vh_encode_sign_form1(sign, out[0], reinterpret_cast<unsigned char*>(out));
      break;
    case kTypeTrailingEmbedded:
      vh_encode_sign_form1(sign, out[targetLength - 1],
                           reinterpret_cast<unsigned char*>(out + targetLength - 1));
      break;
    case kTypeLeadingEmbedded2:
      vh_encode_sign_form2(sign, out[0], reinterpret_cast<unsigned char*>(out));
      break;
    default:  // 7
      vh_encode_sign_form2(sign, out[targetLength - 1],
                           reinterpret_cast<unsigned char*>(out + targetLength - 1));
      break;
  }
  return code;
}

// The hub value into packed decimal: 2m - 1 digit half-bytes and the sign half-byte.
int toPacked(const HubValue& value, void* target, int32_t targetLength,
             ConversionStatus* status) {
  auto* out = static_cast<unsigned char*>(target);
  // A target of 3 bytes has 6 half-bytes, 5 for digits and the last for the sign. The length must
  // be at least 1.
  int32_t nibbles = 2 * targetLength - 1;
  char digits[512];
  // The work buffer limits the copy to 512 digits. In a longer target the digits stay
  // right-aligned and the positions before them keep the zeros from memset.
  int32_t width = nibbles <= 512 ? nibbles : 512;
  int code = vh_copy_digits_right(value.digits, value.count, digits + width, width, nullptr,
                                  status);
  // The half-bytes are merged with OR below, so the target has to start as all zeros.
  std::memset(out, 0, static_cast<size_t>(targetLength));
  bool zero = allZero(digits, width);
  // Half-byte k (0 the most significant) of the nibbles digit positions.
  for (int32_t k = 0; k < width; ++k) {
    // Even positions are high half-bytes, odd ones low. For +123 in 2 bytes, positions 0, 1 and 2
    // give 0x12 and 0x30, and the sign makes the last byte 0x3C.
    int32_t position = nibbles - width + k;
    auto digit = static_cast<unsigned char>(digits[k] - '0');
    int32_t byte = position / 2;
    out[byte] |= position % 2 == 0 ? static_cast<unsigned char>(digit << 4) : digit;
  }
  // The last digit position, 2m - 2, is even, so the low half of the last byte is still free for
  // the sign. A zero result gets the plus sign 0x0C.
  out[targetLength - 1] |= value.sign == '-' && !zero ? 0x0D : 0x0C;
  return code;
}

// The hub value into unsigned decimal: the sign is not checked, '-' gives 1024.
int toUnsigned(const HubValue& value, void* target, int32_t targetLength,
               ConversionStatus* status) {
  int negative = value.sign == '-' ? 1 : 0;
  // The negative source is recorded in status at once, but the digits are still copied, so the
  // target receives the magnitude.
  if (negative != 0) vh_conversion_result(kConversionNegativeUnsigned, status);
  // The copy works on its own status record; its failure is passed to the caller's status
  // explicitly below and takes precedence over the negative-source code in the return value.
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_copy_digits_right(value.digits, value.count,
                                  static_cast<char*>(target) + targetLength, targetLength,
                                  nullptr, &inner);
  if (code != kConversionSuccess) return vh_conversion_result(code, status);
  return negative != 0 ? kConversionNegativeUnsigned : kConversionSuccess;
}

// Writes the low length bytes, lowest first: 0x1234 in 2 bytes is 34 12. Higher bytes are dropped,
// which also leaves a two's complement value correct if it fits the length. The length must not
// exceed 8, as the shift would reach 64 bits.
void storeLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The hub value into a signed binary integer of 1 to 8 bytes.
int toSigned(const HubValue& value, void* target, int32_t targetLength,
             ConversionStatus* status) {
  // Up to 4 bytes the value is built twice: wrapped keeps it modulo 2^32 for storing, while exact
  // only detects that it has left the 32-bit range.
  if (targetLength <= 4) {
    int64_t exact = 0;
    uint32_t wrapped = 0;
    bool overflow = false;
    for (int32_t i = 0; i < value.count; ++i) {
      int digit = value.digits[i] - '0';
      // Digits of a negative value are subtracted as they arrive, so -2147483648 is reached
      // without first forming its positive counterpart, which does not fit in 32 bits.
      wrapped = value.sign == '-' ? wrapped * 10u - static_cast<uint32_t>(digit)
                                  : wrapped * 10u + static_cast<uint32_t>(digit);
      // Once out of range, exact is no longer advanced. This keeps the 64-bit accumulator from
      // overflowing on a long digit string.
      if (!overflow) {
        exact = exact * 10 + (value.sign == '-' ? -digit : digit);
        if (exact > INT32_MAX || exact < INT32_MIN) overflow = true;
      }
    }
    auto word = static_cast<int32_t>(wrapped);
    int64_t low = targetLength == 1 ? -128 : targetLength == 2 ? -32768 : INT32_MIN;
    int64_t high = targetLength == 1 ? 127 : targetLength == 2 ? 32767 : INT32_MAX;
    if (targetLength == 3) {
      low = -8388608;
      high = 8388607;
    }
    // The second range test is for targets shorter than 4 bytes. "+300" in 1 byte exceeds 127, so
    // the low byte 0x2C (44) is stored and overflow is returned.
    if (!overflow && (word < low || word > high)) overflow = true;
    // On overflow a 3-byte target gets its largest positive value, for either sign; lengths 1, 2
    // and 4 keep the low bytes of the wrapped value.
    if (targetLength == 3 && overflow) {
      storeLittleEndian(0x7FFFFF, target, 3);
    } else {
      storeLittleEndian(static_cast<uint64_t>(static_cast<int64_t>(word)), target, targetLength);
    }
    return overflow ? vh_conversion_result(kConversionIntegerOverflow, status) : kConversionSuccess;
  }
  uint64_t magnitude = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_ud_to_uint64(value.digits, value.count, &magnitude, &inner);
  // An invalid result still leaves a defined value, zero, in the target.
  if (code == kConversionInvalid) {
    storeLittleEndian(0, target, targetLength);
    return vh_conversion_result(code, status);
  }
  // The limit is 2^(8n - 1), one above the largest positive value: 2^39 for 5 bytes, 2^63 for 8.
  // Lengths over 8 would shift too far.
  const uint64_t limit = uint64_t{1} << (8 * targetLength - 1);
  if (code == kConversionSuccess && magnitude < limit) {
    uint64_t stored = value.sign == '-' ? ~magnitude + 1 : magnitude;
    storeLittleEndian(stored, target, targetLength);
    return kConversionSuccess;
  }
  // The most negative value has a magnitude equal to the limit, one more than the positive side
  // allows. Its bit pattern is the limit itself, so it is stored without negation.
  if (code == kConversionSuccess && value.sign == '-' && magnitude == limit) {
    storeLittleEndian(limit, target, targetLength);
    return kConversionSuccess;
  }
  // What remains is out of range: the largest positive value is stored, whatever the sign.
  storeLittleEndian(limit - 1, target, targetLength);
  return vh_conversion_result(kConversionIntegerOverflow, status);
}

int fromSeparate(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                 int32_t targetLength, ConversionStatus* status) {
  HubValue value{};
  // Handled before readSeparate, which would reject an unknown sign byte. The digits are still
  // checked here.
  if (targetCode == kTypeUnsignedDecimal) {
    // The sign byte is not checked for an unsigned target: anything but '-' is positive.
    const auto* bytes = static_cast<const char*>(source);
    value.sign = sourceLength > 0 && bytes[0] == '-' ? '-' : '+';
    value.digits = bytes + 1;
    value.count = sourceLength - 1;
    for (int32_t i = 0; i < value.count; ++i) {
      if (value.digits[i] < '0' || value.digits[i] > '9') {
        return invalid(source, sourceLength, target, targetLength, targetCode, status);
      }
    }
    return toUnsigned(value, target, targetLength, status);
  }
  // An edited numeric target is treated as the leading separate form, both here for an invalid
  // source and in the switch below.
  int32_t fillCode = targetCode == kTypeEditedNumeric ? kTypeLeadingSeparate : targetCode;
  if (!readSeparate(source, sourceLength, &value)) {
    // Signed targets over 4 bytes get zero for an invalid source, as in toSigned, instead of going
    // through vhdterrh. Shorter ones, and an empty source, take the common exit.
    if (targetCode == kTypeSignedInteger && sourceLength > 0 && targetLength > 4) {
      storeLittleEndian(0, target, targetLength);
      return vh_conversion_result(kConversionInvalid, status);
    }
    return invalid(source, sourceLength, target, targetLength, fillCode, status);
  }
  // The source is known to be valid from here on, so a target code that is not built ends the run
  // only for a valid source; an invalid one has already returned.
  switch (targetCode) {
    case kTypeLeadingSeparate:
    case kTypeEditedNumeric:
      return toDisplay(kTypeLeadingSeparate, value, target, targetLength, status);
    case kTypeLeadingEmbedded:
    case kTypeTrailingSeparate:
    case kTypeTrailingEmbedded:
    case kTypeTrailingEmbedded2:
    case kTypeLeadingEmbedded2:
      return toDisplay(targetCode, value, target, targetLength, status);
    case kTypePacked:
      return toPacked(value, target, targetLength, status);
    case kTypeSignedInteger:
      return toSigned(value, target, targetLength, status);
    case kTypeUnsignedInteger:
      return vh_convert_en_to_unsigned_integer(source, sourceLength, target, targetLength,
                                               status);
    case kTypeFloat:
    case kTypeDouble:
      return vhcenfl(source, sourceLength, target, targetLength, status);
    default:  // character key form and scientific notation
      vh_raise_not_built();
  }
}

}  // namespace

int vh_sign_decimal_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                            int32_t sourceLength, void* target, int32_t targetLength,
                            ConversionStatus* status) {
  if (sourceCode == kTypeLeadingSeparate) {
    return fromSeparate(targetCode, source, sourceLength, target, targetLength, status);
  }
  vh_raise_not_built();
}

// The caller's target length is ignored and 1 is used, so the result range is -128 to 127.
int vh_ls_to_int8(const void* source, int32_t sourceLength, void* target, int32_t,
                  ConversionStatus* status) {
  return fromSeparate(kTypeSignedInteger, source, sourceLength, target, 1, status);
}
