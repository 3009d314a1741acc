// Conversions from binary integers; see vhcvbi.h.
//
// Signed integers go through the leading separate sign form (a sign and 20 digits at most),
// unsigned ones through 20 unsigned decimal digits. Only the resizes, the exact widening of
// short signed integers to a double and the key forms avoid text.
#include "engine/conversions/vhcvbi.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvnt.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhcvud.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// Converts little-endian signed and unsigned integers into the engine's other numeric forms and
// into keys that compare byte by byte. vh_binary_integer_convert splits by source type into
// fromSigned and fromUnsigned, which switch on the target code: some targets have a direct route,
// the others are reached by writing decimal text first and converting that. The steps of such a
// chain report into one private status, and vh_conversion_compose turns their codes and that
// status into the caller's result. The functions here keep no state between calls.
constexpr int32_t kSignedHub = 21;     // sign and 20 digits
constexpr int32_t kUnsignedDigits = 20;

// Reads from the highest address down, so the bytes 34 12 give 0x1234. The result is
// zero-extended, and a caller with a signed source has to look at the sign bit itself.
uint64_t loadUnsigned(const void* source, int32_t length) {
  const auto* in = static_cast<const unsigned char*>(source);
  uint64_t value = 0;
  for (int32_t i = length - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

void storeLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Writes value as 20 digits, zero-filled.
void toTwentyDigits(uint64_t value, char* digits) {
  // Twenty places are enough for the largest 64-bit value, 18446744073709551615, so nothing is cut
  // off here. Any loss of digits arises later, when the text is fitted to its target.
  for (int i = kUnsignedDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Unsigned integer to unsigned decimal of targetLength digits; 73 when digits are lost.
int unsignedToDigits(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status) {
  // The length is checked before the load because the value is gathered in 64 bits, and a ninth
  // byte would push the top one out.
  if (sourceLength < 1 || sourceLength > 8) vhinterr("VHCUIUN", 1);
  char digits[kUnsignedDigits];
  toTwentyDigits(loadUnsigned(source, sourceLength), digits);
  // The copy is given the address just past the target, since the digits are placed from the
  // right.
  return vh_copy_digits_right(digits, kUnsignedDigits, static_cast<char*>(target) + targetLength,
                              targetLength, nullptr, status);
}

// Signed integer to leading separate sign of targetLength bytes.
int signedToHub(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                ConversionStatus* status) {
  // The check also protects the shifts below, which need a length of 1 to 8 to stay inside 64
  // bits.
  if (sourceLength < 1 || sourceLength > 8) vhinterr("VHCSILS", 1);
  const uint64_t raw = loadUnsigned(source, sourceLength);
  // Moves the top bit of the highest source byte down to bit 0; for one byte, 0xFB >> 7 is 1, so
  // the value is negative.
  const bool negative = (raw >> (8 * sourceLength - 1)) & 1;
  char* out = static_cast<char*>(target);
  if (sourceLength <= 4) {
    // The 32-bit text: sign and 10 digits, the magnitude computed unsigned.
    uint64_t magnitude = negative ? (uint64_t{1} << (8 * sourceLength)) - raw : raw;
    // The largest magnitude here is 2147483648, from the smallest 4-byte integer. It has ten
    // digits, so the upper ten of the twenty are zeros and can be dropped.
    char text[11];
    text[0] = negative ? '-' : '+';
    char digits[kUnsignedDigits];
    toTwentyDigits(magnitude, digits);
    std::memcpy(text + 1, digits + 10, 10);
    // Source and target form are the same, so this call only fits the 11-byte text to the target
    // length and reports digits that do not fit.
    return vh_sign_decimal_convert(kTypeLeadingSeparate, kTypeLeadingSeparate, text, 11, target,
                                   targetLength, status);
  }
  // Sources of 5 to 8 bytes. The subtraction used above would need 2^64 for eight bytes, which
  // uint64_t cannot hold, hence the complement under a mask: for -5 in eight bytes the complement
  // is 4, and adding 1 gives 5.
  uint64_t magnitude = raw;
  if (negative) {
    // 2^(8n) minus the value: the complement of the n bytes plus 1.
    const uint64_t mask =
        sourceLength == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * sourceLength)) - 1;
    magnitude = ((~raw) & mask) + 1;
    magnitude &= mask;
    if (magnitude == 0) magnitude = uint64_t{1} << (8 * sourceLength - 1);
  }
  out[0] = negative ? '-' : '+';
  char digits[kUnsignedDigits];
  toTwentyDigits(magnitude, digits);
  // The first target byte is the sign's, so the digits get one place less than the target length.
  int code = vh_copy_digits_right(digits, kUnsignedDigits, out + targetLength, targetLength - 1,
                                  nullptr, status);
  // Has to follow the copy, whose code decides it: after a decimal overflow the sign becomes plus
  // even for a negative source.
  if (code == kConversionDecimalOverflow) out[0] = '+';
  return code;
}

// Signed integer to an 8-byte double.
int signedToDouble(const void* source, int32_t sourceLength, double* value,
                   ConversionStatus* status) {
  // These lengths need no text because a double holds every 32-bit integer exactly. The value is
  // shifted up until its sign bit is bit 63 and then back down as a signed number: the byte FB
  // moves up by 56 bits and returns as -5.
  if (sourceLength == 1 || sourceLength == 2 || sourceLength == 4) {
    const uint64_t raw = loadUnsigned(source, sourceLength);
    const int32_t shift = 64 - 8 * sourceLength;
    *value = static_cast<double>(static_cast<int64_t>(raw << shift) >> shift);
    // This path skips vh_conversion_compose, so the position is cleared here. The status may be
    // null.
    if (status != nullptr) status->position = 0;
    return kConversionSuccess;
  }
  char hub[kSignedHub];
  ConversionStatus inner = vh_private_conversion_status();
  int first = signedToHub(source, sourceLength, hub, kSignedHub, &inner);
  int second = vhcenfl(hub, kSignedHub, value, 8, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

// Also serves targets other than an 8-byte double: fromUnsigned passes its own target length for
// kTypeFloat and kTypeDouble, and 8 for the intermediate value of kTypeScientific. The digits
// carry no sign, unlike the signed route.
int unsignedToDouble(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status) {
  char digits[kUnsignedDigits];
  ConversionStatus inner = vh_private_conversion_status();
  int first = unsignedToDigits(source, sourceLength, digits, kUnsignedDigits, &inner);
  int second = vhcenfl(digits, kUnsignedDigits, target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

// The first switch returns for targets with a route of their own. What is left goes through a
// signed text whose length depends on the target, so a new target code must be placed in one of
// the two switches on purpose or it falls to vh_sign_decimal_convert.
int fromSigned(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
               int32_t targetLength, ConversionStatus* status) {
  switch (targetCode) {
    case kTypeCharacter:
      return vh_signed_integer_to_key(source, sourceLength, target, targetLength, status);
    case kTypeLeadingSeparate:
    case kTypeEditedNumeric:
      return signedToHub(source, sourceLength, target, targetLength, status);
    case kTypeSignedInteger:
      return vh_signed_resize(source, sourceLength, target, targetLength, status);
    case kTypeDouble: {
      double value = 0;
      int code = signedToDouble(source, sourceLength, &value, status);
      // Copied as bytes, so the target need not be aligned for a double. Eight bytes are written
      // whatever targetLength says.
      std::memcpy(target, &value, 8);
      return code;
    }
    // The number passes through a double, so an 8-byte integer beyond 2^53 may be rounded:
    // 9007199254740993 has no exact double.
    case kTypeScientific: {
      double value = 0;
      ConversionStatus inner = vh_private_conversion_status();
      int first = signedToDouble(source, sourceLength, &value, &inner);
      int second = vhcfsn(&value, 8, target, targetLength, &inner);
      return vh_conversion_compose(first, second, inner, status);
    }
    default:
      break;
  }
  // Through a hub text: m + 1 for unsigned decimal, the text length of the source for unsigned
  // integers, 21 otherwise.
  char hub[kSignedHub + 1];
  int32_t hubLength = kSignedHub;
  if (targetCode == kTypeUnsignedDecimal) {
    // One byte more than the target's digits, for the sign. For a target of 5 digits the text is 6
    // bytes, so digits that do not fit are already noticed while the text is written.
    hubLength = targetLength + 1;
  } else if (targetCode == kTypeUnsignedInteger) {
    hubLength = vhenlen(kTypeSignedInteger, sourceLength);
  }
  char large[512];
  char* buffer = hubLength <= kSignedHub + 1 ? hub : large;
  // The length is capped to the buffer. The 511 digit places that remain are far more than the 20
  // digits a source can have.
  if (hubLength > static_cast<int32_t>(sizeof large)) hubLength = sizeof large;
  ConversionStatus inner = vh_private_conversion_status();
  int first = signedToHub(source, sourceLength, buffer, hubLength, &inner);
  int second;
  switch (targetCode) {
    case kTypeUnsignedInteger:
      second = vh_convert_en_to_unsigned_integer(buffer, hubLength, target, targetLength, &inner);
      break;
    case kTypeFloat:
      second = vhcenfl(buffer, hubLength, target, targetLength, &inner);
      break;
    default:  // 1, 3, 4, 5, 6, 7, 18
      second = vh_sign_decimal_convert(kTypeLeadingSeparate, targetCode, buffer, hubLength,
                                       target, targetLength, &inner);
      break;
  }
  return vh_conversion_compose(first, second, inner, status);
}

// Same plan as fromSigned, but the text is always 20 digits without a sign, which holds any
// source, so digits can be lost only in the steps after it.
int fromUnsigned(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                 int32_t targetLength, ConversionStatus* status) {
  switch (targetCode) {
    case kTypeCharacter:
      return vh_unsigned_integer_key(source, sourceLength, target, targetLength, status);
    case kTypeUnsignedDecimal:
    case kTypeEditedNumeric:
      return unsignedToDigits(source, sourceLength, target, targetLength, status);
    case kTypeUnsignedInteger:
      return vh_uint_resize(source, sourceLength, target, targetLength, status);
    case kTypeFloat:
    case kTypeDouble:
      return unsignedToDouble(source, sourceLength, target, targetLength, status);
    case kTypeScientific: {
      double value = 0;
      ConversionStatus inner = vh_private_conversion_status();
      int first = unsignedToDouble(source, sourceLength, &value, 8, &inner);
      int second = vhcfsn(&value, 8, target, targetLength, &inner);
      return vh_conversion_compose(first, second, inner, status);
    }
    default:
      break;
  }
  char digits[kUnsignedDigits];
  ConversionStatus inner = vh_private_conversion_status();
  int first = unsignedToDigits(source, sourceLength, digits, kUnsignedDigits, &inner);
  int second;
  if (targetCode == kTypeSignedInteger) {
    // vh_ud_convert first adds a sign to the digits, and the signed text is then converted to the
    // integer. All 20 digits fit beside the sign in 21 bytes.
    char hub[kSignedHub];
    second = vh_ud_convert(kTypeLeadingSeparate, digits, kUnsignedDigits, hub, kSignedHub, &inner);
    int third = vh_sign_decimal_convert(kTypeLeadingSeparate, kTypeSignedInteger, hub, kSignedHub,
                                        target, targetLength, &inner);
    // The third step has run in any case, but its code counts only when the second succeeded, so
    // the earlier failure is the one reported. Composition takes just two codes.
    if (second == kConversionSuccess) second = third;
  } else {  // 2, 3, 4, 5, 6, 7, 18
    second = vh_ud_convert(targetCode, digits, kUnsignedDigits, target, targetLength, &inner);
  }
  return vh_conversion_compose(first, second, inner, status);
}

}  // namespace

// Every source code other than kTypeSignedInteger is treated as unsigned, so the caller must pass
// only binary integer types.
int vh_binary_integer_convert(int32_t sourceCode, int32_t targetCode, const void* source,
                              int32_t sourceLength, void* target, int32_t targetLength,
                              ConversionStatus* status) {
  if (sourceCode == kTypeSignedInteger) {
    return fromSigned(targetCode, source, sourceLength, target, targetLength, status);
  }
  return fromUnsigned(targetCode, source, sourceLength, target, targetLength, status);
}

// Works on the bytes alone and needs both lengths to be at least 1. The sign fill is read before
// anything is moved, and memmove lets source and target overlap. Widening repeats the sign: FB FF
// becomes FB FF FF FF, still -5. Success leaves the status untouched.
int vh_signed_resize(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  if (targetLength >= sourceLength) {
    const unsigned char fill = (in[sourceLength - 1] & 0x80) != 0 ? 0xFF : 0x00;
    std::memmove(out, in, static_cast<size_t>(sourceLength));
    std::memset(out + sourceLength, fill, static_cast<size_t>(targetLength - sourceLength));
    return kConversionSuccess;
  }
  // Narrowing keeps the value only if every dropped byte repeats the sign of the highest kept
  // byte. Going from two bytes to one, C8 FF (-56) fits, but C8 00 (200) does not, as C8 alone
  // would read as negative.
  const unsigned char fill = (in[targetLength - 1] & 0x80) != 0 ? 0xFF : 0x00;
  bool fits = true;
  for (int32_t i = targetLength; i < sourceLength && fits; ++i) fits = in[i] == fill;
  if (fits) {
    std::memmove(out, in, static_cast<size_t>(targetLength));
    return kConversionSuccess;
  }
  // On overflow the target gets the largest positive value, also for a negative source: four bytes
  // become FF FF FF 7F, which is 2147483647.
  std::memset(out, 0xFF, static_cast<size_t>(targetLength));
  out[targetLength - 1] = 0x7F;
  return vh_conversion_result(kConversionIntegerOverflow, status);
}

// The unsigned counterpart of vh_signed_resize: widening adds zero bytes, and narrowing requires
// the dropped bytes to be zero. 256, stored as 00 01, does not fit one byte, so the target becomes
// FF (255) and the overflow is reported.
int vh_uint_resize(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  if (targetLength >= sourceLength) {
    std::memmove(out, in, static_cast<size_t>(sourceLength));
    std::memset(out + sourceLength, 0, static_cast<size_t>(targetLength - sourceLength));
    return kConversionSuccess;
  }
  bool fits = true;
  for (int32_t i = targetLength; i < sourceLength && fits; ++i) fits = in[i] == 0;
  if (fits) {
    std::memmove(out, in, static_cast<size_t>(targetLength));
    return kConversionSuccess;
  }
  std::memset(out, 0xFF, static_cast<size_t>(targetLength));
  return vh_conversion_result(kConversionIntegerOverflow, status);
}

// Reverses the bytes so the most significant comes first, then flips the sign bit so negative
// values sort below positive ones: in one byte -1, 0 and 1 become 7F, 80 and 81. Exactly
// sourceLength bytes are written, so the target must have that room, and it must not overlap the
// source, which is still being read.
int vh_signed_integer_to_key(const void* source, int32_t sourceLength, void* target, int32_t,
                             ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) out[i] = in[sourceLength - 1 - i];
  out[0] ^= 0x80;
  return kConversionSuccess;
}

// Byte reversal alone gives the right order here: 1 and 256 in two bytes become 00 01 and 01 00.
// The room and overlap rules of the signed key apply.
int vh_unsigned_integer_key(const void* source, int32_t sourceLength, void* target, int32_t,
                            ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) out[i] = in[sourceLength - 1 - i];
  return kConversionSuccess;
}

// The work area must hold vhenlen bytes for the source length. Normalising runs whatever the first
// step returned, and the returned code is that of the first step.
int vh_signed_integer_numeric_text(const void* source, int32_t sourceLength, char* work,
                                   int32_t* scale, char** text, int32_t* textLength,
                                   ConversionStatus* status) {
  const int32_t length = vhenlen(kTypeSignedInteger, sourceLength);
  int code = signedToHub(source, sourceLength, work, length, status);
  vh_normalise_numeric_text(work, length, scale, text, textLength);
  return code;
}

int vh_unsigned_integer_numeric_text(const void* source, int32_t sourceLength, char* work,
                                     int32_t* scale, char** text, int32_t* textLength,
                                     ConversionStatus* status) {
  const int32_t length = vhenlen(kTypeUnsignedInteger, sourceLength);
  int code = unsignedToDigits(source, sourceLength, work, length, status);
  vh_normalise_numeric_text(work, length, scale, text, textLength);
  return code;
}

int vhcsigf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSIGF", 1); }
int vhcsihf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSIHF", 1); }
int vhcuigf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUIGF", 1); }
int vhcuihf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUIHF", 1); }

// The source is taken as one byte whatever length the caller passes.
int vh_int8_to_ls(const void* source, int32_t, void* target, int32_t targetLength,
                  ConversionStatus* status) {
  return signedToHub(source, 1, target, targetLength, status);
}

// One byte takes the exact route of signedToDouble, without text. The target needs eight bytes but
// no alignment.
int vh_int8_to_double(const void* source, int32_t, void* target, int32_t,
                      ConversionStatus* status) {
  double value = 0;
  int code = signedToDouble(source, 1, &value, status);
  std::memcpy(target, &value, 8);
  return code;
}

// Going from two bytes to four cannot overflow, so this returns success and never writes the
// status.
int vh_uint16_to_uint32(const void* source, int32_t, void* target, int32_t,
                        ConversionStatus* status) {
  return vh_uint_resize(source, 2, target, 4, status);
}

// A byte is at most 255, so three target digits always suffice; 200 into two digits loses one.
int vh_uint8_to_ud(const void* source, int32_t, void* target, int32_t targetLength,
                   ConversionStatus* status) {
  return unsignedToDigits(source, 1, target, targetLength, status);
}
