// Conversions from the sign-carrying display decimals; see vhcvsd.h.
//
// The leading separate sign form is the hub: a converter whose source is that form does the
// work itself, the other sources are first brought into it (a hub of at most 33 bytes, or 21 for
// binary integer targets) and then converted under a private status, so that a failure is raised
// once by the outer converter.
#include "engine/conversions/vhcvsd.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvud.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhsignfm.h"

namespace {

// Hub and copy buffers: every declared field of these codes (at most 32 bytes) fits many times.
constexpr int32_t kSdBufferSize = 512;

// Cuts a length down to the size of the fixed local buffers; a longer field is shortened, not
// rejected.
int32_t capped(int32_t length) { return length < kSdBufferSize ? length : kSdBufferSize; }

// A parsed view, not a copy: digits points into the caller's source or a local hub buffer, has no
// terminator, and is usable only while that memory lives.
struct HubValue {
  char sign;  // '+' or '-'
  const char* digits;
  int32_t count;
};

// Reads a leading separate sign source; false when the sign or a digit is invalid.
bool readSeparate(const void* source, int32_t sourceLength, HubValue* value) {
  const auto* bytes = static_cast<const char*>(source);
  if (sourceLength < 1) return false;
  char sign = bytes[0];
  // A blank sign is accepted and read as plus, so from here on only '+' and '-' occur.
  if (sign != '+' && sign != ' ' && sign != '-') return false;
  for (int32_t i = 1; i < sourceLength; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  }
  // The result is filled in only after every byte has passed, so a false return leaves it
  // untouched. A lone sign passes and gives a count of 0.
  value->sign = sign == '-' ? '-' : '+';
  value->digits = bytes + 1;
  value->count = sourceLength - 1;
  return true;
}

// Also true for a count of 0, so a value without digits is treated as zero and gets a plus sign.
bool allZero(const char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] != '0') return false;
  }
  return true;
}

int invalid(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            int32_t targetCode, ConversionStatus* status) {
  vhdterrh(source, sourceLength, target, targetLength, targetCode, status);
  return vh_conversion_result(kConversionInvalid, status);
}

// The hub value into the display codes 2, 3, 4, 5, 7 and 18. An overflow of the digit copy is
// raised when the digits are in place, before the sign is written.
int toDisplay(int32_t targetCode, const HubValue& value, void* target, int32_t targetLength,
              ConversionStatus* status) {
  char* out = static_cast<char*>(target);
  // Separate-sign targets give one byte to the sign: with 5 bytes, code 2 puts 4 digits in bytes 1
  // to 4 and code 4 puts them in bytes 0 to 3. Embedded targets use the whole field for digits.
  int32_t first = targetCode == kTypeLeadingSeparate ? 1 : 0;
  int32_t positions = targetCode == kTypeLeadingSeparate || targetCode == kTypeTrailingSeparate
                          ? targetLength - 1
                          : targetLength;
  int code = vh_copy_digits_right(value.digits, value.count, out + first + positions, positions,
                                  nullptr, status);
  // The test looks at the digits that reached the target, not at the source. For example -100 into
  // two positions leaves "00", so the sign becomes '+' although the copy returns 73.
  char sign = value.sign == '-' && !allZero(out + first, positions) ? '-' : '+';
  switch (targetCode) {
    case kTypeLeadingSeparate: out[0] = sign; break;
    case kTypeTrailingSeparate: out[targetLength - 1] = sign; break;
    case kTypeLeadingEmbedded:
      // The embedded sign replaces a byte that already holds a digit, so the digit copy must come
      // first; that digit is passed in and the combined byte goes back to the same place.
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
  // A field of m bytes has 2m half-bytes, the last of which is the sign. For example -123 into 3
  // bytes has 5 digit positions, becomes "00123" and is stored as 00 12 3D.
  int32_t nibbles = 2 * targetLength - 1;
  char digits[kSdBufferSize];
  int32_t width = capped(nibbles);
  int code = vh_copy_digits_right(value.digits, value.count, digits + width, width, nullptr,
                                  status);
  // The half-bytes are combined with OR below, so the field must start as zeros.
  std::memset(out, 0, static_cast<size_t>(targetLength));
  bool zero = allZero(digits, width);
  for (int32_t k = 0; k < width; ++k) {
    // When the field has more digit positions than the buffer, the digits move to the right end
    // and the half-bytes before them stay zero from the memset.
    int32_t position = nibbles - width + k;
    auto digit = static_cast<unsigned char>(digits[k] - '0');
    out[position / 2] |= position % 2 == 0 ? static_cast<unsigned char>(digit << 4) : digit;
  }
  // As in the display forms, a value whose kept digits are all zero gets the plus sign half-byte
  // C.
  out[targetLength - 1] |= value.sign == '-' && !zero ? 0x0D : 0x0C;
  return code;
}

// The hub value into unsigned decimal: the sign is not checked, '-' gives 1024. The first
// failure alone is raised: a negative value that also overflows raises 1024 and returns 73.
int toUnsigned(const HubValue& value, void* target, int32_t targetLength,
               ConversionStatus* status) {
  const bool negative = value.sign == '-';
  // Raised before the copy, yet the digits are still written, so the target receives the absolute
  // value. For example -123 into two positions writes "23", raises 1024 and returns 73.
  if (negative) vh_conversion_result(kConversionNegativeUnsigned, status);
  // The copy runs under a private status so that its overflow is not raised by itself; it is
  // raised below only when the negative condition has not been raised already.
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_copy_digits_right(value.digits, value.count,
                                  static_cast<char*>(target) + targetLength, targetLength,
                                  nullptr, &inner);
  if (code != kConversionSuccess) {
    return negative ? code : vh_conversion_result(code, status);
  }
  return negative ? kConversionNegativeUnsigned : kConversionSuccess;
}

// Writes the low bytes first by shifting, independent of the host's byte order. Higher bytes are
// dropped, so a sign-extended negative value comes out as two's complement of the given length,
// which may be at most 8.
void storeLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The hub value into a signed binary integer of 1 to 8 bytes.
int toSigned(const HubValue& value, void* target, int32_t targetLength,
             ConversionStatus* status) {
  // Fields of up to 4 bytes keep the wrapped low bytes on overflow, except the 3-byte one; longer
  // fields go through an unsigned 64-bit magnitude and saturate instead.
  if (targetLength <= 4) {
    int64_t exact = 0;
    // Holds the value modulo 2^32. It is unsigned because wrapping is well defined there, whereas
    // signed overflow is not.
    uint32_t wrapped = 0;
    bool overflow = false;
    for (int32_t i = 0; i < value.count; ++i) {
      int digit = value.digits[i] - '0';
      // Digits of a negative value are subtracted one by one, so the lowest 32-bit value is
      // reached without first forming its positive counterpart, which would not fit.
      wrapped = value.sign == '-' ? wrapped * 10u - static_cast<uint32_t>(digit)
                                  : wrapped * 10u + static_cast<uint32_t>(digit);
      if (!overflow) {
        exact = exact * 10 + (value.sign == '-' ? -digit : digit);
        // The flag stays set once the 32-bit range is left, and exact stops growing then, so the
        // 64-bit accumulator cannot overflow however many digits follow.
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
    // Without a 32-bit overflow, word equals the exact value and can be checked against the
    // narrower range. For example 300 into one byte exceeds 127, so its low byte 44 is stored and
    // overflow is reported.
    if (!overflow && (word < low || word > high)) overflow = true;
    // An overflowing 3-byte field gets its largest positive value, whatever the sign of the
    // source.
    if (targetLength == 3 && overflow) {
      storeLittleEndian(0x7FFFFF, target, 3);
    } else {
      storeLittleEndian(static_cast<uint64_t>(static_cast<int64_t>(word)), target, targetLength);
    }
    return overflow ? vh_conversion_result(kConversionIntegerOverflow, status)
                    : kConversionSuccess;
  }
  uint64_t magnitude = 0;
  ConversionStatus inner = vh_private_conversion_status();
  int code = vh_ud_to_uint64(value.digits, value.count, &magnitude, &inner);
  if (code == kConversionInvalid) {
    storeLittleEndian(0, target, targetLength);
    return vh_conversion_result(code, status);
  }
  // The first magnitude too large for a positive value: 2^39 for 5 bytes, 2^63 for 8 bytes.
  const uint64_t limit = uint64_t{1} << (8 * targetLength - 1);
  if (code == kConversionSuccess && magnitude < limit) {
    // Negation in unsigned arithmetic gives the two's complement pattern, of which the store keeps
    // the low targetLength bytes.
    uint64_t stored = value.sign == '-' ? ~magnitude + 1 : magnitude;
    storeLittleEndian(stored, target, targetLength);
    return kConversionSuccess;
  }
  // The lowest negative value has a magnitude of exactly limit, one more than the positive range
  // allows, and its bit pattern is limit itself.
  if (code == kConversionSuccess && value.sign == '-' && magnitude == limit) {
    storeLittleEndian(limit, target, targetLength);
    return kConversionSuccess;
  }
  // Reached when the digits exceed 64 bits or the magnitude is out of range; the largest positive
  // value is stored for both signs.
  storeLittleEndian(limit - 1, target, targetLength);
  return vh_conversion_result(kConversionIntegerOverflow, status);
}

// A hub-form source into every target but the character key form and scientific notation.
int fromSeparate(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                 int32_t targetLength, ConversionStatus* status) {
  HubValue value{};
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
  // Edited numeric is produced in the leading separate layout, so an invalid source is also
  // handled with that code.
  int32_t fillCode = targetCode == kTypeEditedNumeric ? kTypeLeadingSeparate : targetCode;
  if (!readSeparate(source, sourceLength, &value)) {
    // Long binary integers become zero on an invalid source, the same result toSigned gives when
    // the digit conversion reports invalid input.
    if (targetCode == kTypeSignedInteger && targetLength > 4) {
      storeLittleEndian(0, target, targetLength);
      return vh_conversion_result(kConversionInvalid, status);
    }
    return invalid(source, sourceLength, target, targetLength, fillCode, status);
  }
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
      // This converter and the floating-point one parse the source themselves, so they get the
      // original bytes; readSeparate has already checked the sign and digits.
      return vh_convert_en_to_unsigned_integer(source, sourceLength, target, targetLength,
                                               status);
    case kTypeFloat:
    case kTypeDouble:
      return vhcenfl(source, sourceLength, target, targetLength, status);
    default:
      // Reached for a target code without a case above. No return follows, so the function relies
      // on this call not coming back.
      vhinterr("VHCVSD", 1);
  }
}

// Brings a source of code 3, 4, 5 or 18 into the hub form of targetLength bytes (steps of the
// hub): the sign first, the digits right-aligned, '+' for a negative zero.
int intoHub(int32_t sourceCode, const void* source, int32_t sourceLength, char* hub,
            int32_t hubLength, ConversionStatus* status) {
  const auto* bytes = static_cast<const unsigned char*>(source);
  char sign = '+';
  char digit = '0';
  char digits[kSdBufferSize];
  // Limits the source to the digits buffer; an empty source fails the next test and is reported as
  // invalid.
  const int32_t n = capped(sourceLength);
  bool ok = n >= 1;
  if (ok) {
    switch (sourceCode) {
      case kTypeTrailingSeparate: {
        // The sign is the last byte; otherwise as the leading separate form.
        char s = static_cast<char>(bytes[n - 1]);
        ok = s == '+' || s == ' ' || s == '-';
        sign = s == '-' ? '-' : '+';
        for (int32_t i = 0; ok && i < n - 1; ++i) ok = bytes[i] >= '0' && bytes[i] <= '9';
        if (ok) std::memcpy(digits, bytes, static_cast<size_t>(n - 1));
        break;
      }
      case kTypeLeadingEmbedded:
      case kTypeLeadingEmbedded2:
        // The first byte carries both the sign and a digit. Decoding separates them, and the digit
        // then returns to the front of the remaining digits.
        ok = (sourceCode == kTypeLeadingEmbedded
                  ? vh_decode_sign_form1(bytes[0], bytes + 1, n - 1, &sign, &digit)
                  : vh_decode_sign_form2(bytes[0], bytes + 1, n - 1, &sign, &digit)) != 0;
        if (ok) {
          digits[0] = digit;
          std::memcpy(digits + 1, bytes + 1, static_cast<size_t>(n - 1));
        }
        break;
      default:  // 5
        // Same as the leading case, but the combined byte is the last one, so its digit goes back
        // to the end.
        ok = vh_decode_sign_form1(bytes[n - 1], bytes, n - 1, &sign, &digit) != 0;
        if (ok) {
          std::memcpy(digits, bytes, static_cast<size_t>(n - 1));
          digits[n - 1] = digit;
        }
        break;
    }
  }
  if (!ok) {
    vhdterrh(source, sourceLength, hub, hubLength, kTypeLeadingSeparate, status);
    return vh_conversion_result(kConversionInvalid, status);
  }
  // A separate sign byte holds no digit, so code 4 has one digit fewer than bytes; in the embedded
  // forms every byte supplies a digit.
  HubValue value{sign, digits, sourceCode == kTypeTrailingSeparate ? n - 1 : n};
  return toDisplay(kTypeLeadingSeparate, value, hub, hubLength, status);
}

// The hub length of a two-step converter from a code 3, 4, 5 or 18 source.
int32_t hubLengthFor(int32_t sourceCode, int32_t sourceLength, int32_t targetCode,
                     int32_t targetLength) {
  // A sign and 20 digits, enough for any 64-bit magnitude; a source with more significant digits
  // already overflows on the way into the hub.
  if (targetCode == kTypeSignedInteger) return 21;
  // The hub has exactly as many digits as the target, so excess digits are detected in the first
  // step. For example 12345 for a 3-byte target becomes "+345" with code 73, and the second copy
  // fits.
  if (targetCode == kTypeUnsignedDecimal) return capped(targetLength + 1);
  // Room for every source digit plus the sign: code 4 already counts its sign byte, while the
  // embedded forms need one byte more.
  return capped(sourceCode == kTypeTrailingSeparate ? sourceLength : sourceLength + 1);
}

// The source into an 8-byte double under the caller's status.
int toDouble(int32_t sourceCode, const void* source, int32_t sourceLength, double* value,
             ConversionStatus* status) {
  if (sourceCode == kTypeLeadingSeparate) {
    return fromSeparate(kTypeDouble, source, sourceLength, value, 8, status);
  }
  char hub[kSdBufferSize];
  const int32_t hubLength = hubLengthFor(sourceCode, sourceLength, kTypeDouble, 8);
  ConversionStatus inner = vh_private_conversion_status();
  int first = intoHub(sourceCode, source, sourceLength, hub, hubLength, &inner);
  // Runs even when the first step failed; both codes and the shared private status then go to the
  // compose call, which settles the outcome for the caller's status.
  int second = fromSeparate(kTypeDouble, hub, hubLength, value, 8, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

}  // namespace

int vh_sign_decimal_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                            int32_t sourceLength, void* target, int32_t targetLength,
                            ConversionStatus* status) {
  // Works from the original source instead of the hub, because the key ends with the source's own
  // sign byte, which the hub form does not keep.
  if (targetCode == kTypeCharacter) {
    return vh_decimal_to_key(sourceCode, source, sourceLength, target, targetLength, status);
  }
  if (targetCode == kTypeScientific) {
    // Scientific notation is reached through a double, so digits beyond the precision of a double
    // are not preserved.
    double value = 0;
    ConversionStatus inner = vh_private_conversion_status();
    int first = toDouble(sourceCode, source, sourceLength, &value, &inner);
    int second = vhcfsn(&value, 8, target, targetLength, &inner);
    return vh_conversion_compose(first, second, inner, status);
  }
  if (sourceCode == kTypeLeadingSeparate) {
    return fromSeparate(targetCode, source, sourceLength, target, targetLength, status);
  }
  // The target is itself in hub form, so it is written directly and no intermediate buffer or
  // private status is needed.
  if (targetCode == kTypeLeadingSeparate || targetCode == kTypeEditedNumeric) {
    return intoHub(sourceCode, source, sourceLength, static_cast<char*>(target), targetLength,
                   status);
  }
  char hub[kSdBufferSize];
  const int32_t hubLength = hubLengthFor(sourceCode, sourceLength, targetCode, targetLength);
  ConversionStatus inner = vh_private_conversion_status();
  int first = intoHub(sourceCode, source, sourceLength, hub, hubLength, &inner);
  int second = fromSeparate(targetCode, hub, hubLength, target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

int vh_sign_decimal_to_hub(int32_t sourceCode, const void* source, int32_t sourceLength,
                           void* target, int32_t targetLength, ConversionStatus* status) {
  // A source already in hub form is still converted, not just copied: its digits are checked, a
  // blank sign becomes '+', a negative zero becomes positive and the length is adjusted.
  if (sourceCode == kTypeLeadingSeparate) {
    return fromSeparate(kTypeLeadingSeparate, source, sourceLength, target, targetLength, status);
  }
  return intoHub(sourceCode, source, sourceLength, static_cast<char*>(target), targetLength,
                 status);
}

int vh_ls_to_int8(const void* source, int32_t sourceLength, void* target, int32_t,
                  ConversionStatus* status) {
  // The passed target length is ignored and one byte is written. For example "-128" fits, while
  // "+128" stores the byte 0x80 and reports overflow.
  return fromSeparate(kTypeSignedInteger, source, sourceLength, target, 1, status);
}
