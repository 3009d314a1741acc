// Conversions from binary integers; see vhcvbi.h. Built so far: the key forms and the unsigned
// integer to unsigned decimal and to floating point; the other members end the run with
// message 1402.
#include "engine/definitions/vhcvbi.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/vhcven.h"
#include "engine/definitions/vhcvpk.h"
#include "engine/definitions/vhdtypes.h"

namespace {

// Converts binary integers stored lowest byte first, either into decimal digits or into keys whose
// bytes compare in numeric order. Decimal targets go through a 20-digit text that is copied
// right-aligned, and floating targets read that same text with vhcenfl. The key forms reverse the
// bytes and do not touch the status.
uint64_t loadUnsigned(const void* source, int32_t length) {
  const auto* in = static_cast<const unsigned char*>(source);
  uint64_t value = 0;
  for (int32_t i = length - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// Unsigned integer to unsigned decimal of targetLength digits; 73 when digits are lost.
int unsignedToDigits(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status) {
  // Up to eight bytes fit the 64-bit value, whose maximum, 18446744073709551615, has exactly the
  // 20 digits that the buffer holds.
  if (sourceLength < 1 || sourceLength > 8) vhinterr("VHCUIUN", 1);
  char digits[20];
  uint64_t value = loadUnsigned(source, sourceLength);
  // All 20 places are filled from the right, so 258 becomes seventeen zeros and "258"; the copy
  // below drops the surplus zeros without an error.
  for (int i = 19; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return vh_copy_digits_right(digits, 20, static_cast<char*>(target) + targetLength,
                              targetLength, nullptr, status);
}

}  // namespace

int vh_binary_integer_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                              int32_t sourceLength, void* target, int32_t targetLength,
                              ConversionStatus* status) {
  if (sourceCode == kTypeUnsignedInteger) {
    switch (targetCode) {
      case kTypeUnsignedDecimal:
      case kTypeEditedNumeric:
        return unsignedToDigits(source, sourceLength, target, targetLength, status);
      case kTypeFloat:
      case kTypeDouble: {
        char digits[20];
        // Both steps report into a private status, and the compose call merges the two results for
        // the caller. The 20-digit buffer takes any 64-bit value, so the first step loses no
        // digits.
        ConversionStatus inner = vh_private_conversion_status();
        int first = unsignedToDigits(source, sourceLength, digits, 20, &inner);
        int second = vhcenfl(digits, 20, target, targetLength, &inner);
        return vh_conversion_compose(first, second, inner, status);
      }
      default:
        break;
    }
  }
  vh_raise_not_built();
}

// Reversing puts the highest byte first, and flipping the sign bit moves negatives below
// positives. In two bytes -1 becomes 7F FF, 0 becomes 80 00 and 1 becomes 80 01. The source needs
// at least one byte and must not overlap the target, which is written while the source is still
// being read.
int vh_signed_integer_to_key(const void* source, int32_t sourceLength, void* target, int32_t,
                             ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) out[i] = in[sourceLength - 1 - i];
  out[0] ^= 0x80;
  return kConversionSuccess;
}

// No sign bit is flipped here, so the reversal is its own inverse: applying it to a key gives the
// integer back. Source and target must not overlap.
int vh_unsigned_integer_key(const void* source, int32_t sourceLength, void* target, int32_t,
                            ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) out[i] = in[sourceLength - 1 - i];
  return kConversionSuccess;
}

int vh_signed_integer_numeric_text(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                                   ConversionStatus*) {
  vh_raise_not_built();
}
int vh_unsigned_integer_numeric_text(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                                     ConversionStatus*) {
  vh_raise_not_built();
}

// These four accept no input at all: a call is an internal error under the routine's own name,
// unlike the members above that report a conversion not built.
int vhcsigf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSIGF", 1); }
int vhcsihf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSIHF", 1); }
int vhcuigf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUIGF", 1); }
int vhcuihf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUIHF", 1); }
