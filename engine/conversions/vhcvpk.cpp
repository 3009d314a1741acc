// Conversions from packed decimal, decimal key forms and the digit copy; see vhcvpk.h.
//
// Packed decimal reaches every target through one unpacking into the leading separate sign form.
// The decimal key form of a display decimal of key length t: byte 0 is 1 for a plus value and 0
// for a minus value, bytes 1 to t - 2 the value packed (in nine's complement when minus), and the
// last byte the source's own sign byte, so that the reverse conversion restores it exactly. The
// whole key lies inside the t bytes the caller gives.
#include "engine/conversions/vhcvpk.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvnt.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// Converts packed decimal to other numeric forms, and display decimals to sortable keys and back.
// Most packed sources are unpacked into a local sign-and-digits text, which a second converter
// turns into the target form; keys are built and read through packed decimal instead. Two-step
// conversions run on a private status and hand the caller one combined outcome. vh_decimal_to_key
// and vh_convert_packed_via_text must agree on the key layout, the complement and the place of the
// sign byte, so a change to one needs the same change in the other.
constexpr int32_t kBufferSize = 512;

// 1 plus, 0 minus, -1 invalid, for a sign half-byte.
int packedSign(unsigned char nibble) {
  switch (nibble) {
    case 0xA: case 0xC: case 0xE: case 0xF: return 1;
    case 0xB: case 0xD: return 0;
    default: return -1;
  }
}

// A half-byte above 9 in the low place is kept, so the sign survives: 0x12 becomes 0x87 and 0x3D
// becomes 0x6D. For valid digits a second call restores the byte, which is how keys are read back.
unsigned char ninesComplement(unsigned char byte) {
  unsigned char high = byte >> 4;
  unsigned char low = byte & 0x0F;
  high = high <= 9 ? static_cast<unsigned char>(9 - high) : 0;
  if (low <= 9) low = static_cast<unsigned char>(9 - low);
  return static_cast<unsigned char>((high << 4) | low);
}

// A leading separate sign text of 2n (or more) bytes from n packed bytes, into a local buffer.
struct SeparateText {
  char text[kBufferSize];
  int32_t length;
};

int unpackInto(const void* source, int32_t sourceLength, SeparateText* out, int32_t length,
               ConversionStatus* status) {
  // The capped length is stored because callers pass it on as the length of the text.
  out->length = length < kBufferSize ? length : kBufferSize;
  return vh_packed_to_separate_sign(source, sourceLength, out->text, out->length, status);
}

// The key's sign byte position: the first byte for the leading-sign codes, else the last.
bool leadingSign(int32_t code) {
  // These are the codes whose first byte carries the sign. resultBeginsWithSign must name the
  // converters of the same codes, or a key would save one byte and restore it in another place.
  return code == kTypeLeadingSeparate || code == kTypeLeadingEmbedded ||
         code == kTypeLeadingEmbedded2;
}

// The sign byte of a decimal key goes first for the converters whose result begins with the
// sign, last for every other.
bool resultBeginsWithSign(ConversionRoutine converter) {
  // The caller has only the routine and not the target code, so the routine's address identifies
  // the form. This works as long as vhcvfix returns these same functions for the leading-sign
  // codes.
  return converter == vh_packed_to_separate_sign ||
         converter == vh_conversion_for<vh_packed_via_separate_sign, kTypeLeadingEmbedded> ||
         converter == vh_conversion_for<vh_packed_via_separate_sign, kTypeLeadingEmbedded2>;
}

// A decimal key back into targetCode through the packed converter of that code.
int keyToDecimal(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                 int32_t targetLength, ConversionStatus* status) {
  // Two bytes of the key are not packed digits: the leading sign marker and the saved sign byte.
  // The call below passes sourceLength - 1, which is the index of that saved byte.
  ConversionRoutine converter = vhcvfix(kTypePacked, sourceLength - 2, targetCode, targetLength);
  return vh_convert_packed_via_text(source, sourceLength - 1, target, targetLength, converter,
                                    status);
}

}  // namespace

int vh_packed_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, ConversionStatus* status) {
  const auto* in = static_cast<const unsigned char*>(source);
  char* out = static_cast<char*>(target);
  // The sign is the low half of the last byte. An empty source has none and takes the invalid
  // path.
  int sign = sourceLength >= 1 ? packedSign(in[sourceLength - 1] & 0x0F) : -1;
  char digits[2 * kBufferSize];
  const int32_t n = sourceLength < kBufferSize ? sourceLength : kBufferSize;
  int32_t count = 0;
  for (int32_t i = 0; i < n && sign >= 0; ++i) {
    unsigned char high = in[i] >> 4;
    unsigned char low = in[i] & 0x0F;
    // Only the last byte may have a low half above 9, since that half is the sign. A bad digit
    // reuses the invalid sign value to end the loop and reach the error branch.
    if (high > 9 || (i < n - 1 && low > 9)) sign = -1;
    digits[count++] = static_cast<char>('0' + high);
    if (i < n - 1) digits[count++] = static_cast<char>('0' + low);
  }
  if (sign < 0) {
    vhdterrh(source, sourceLength, target, targetLength, kTypeLeadingSeparate, status);
    return vh_conversion_result(kConversionInvalid, status);
  }
  int nonZero = 0;
  ConversionStatus inner = vh_private_conversion_status();
  // Digits are right-aligned behind the sign byte: 12 3D in 6 bytes gives "-00123". The private
  // status keeps an overflow here from being reported before the final result.
  int code = vh_copy_digits_right(digits, count, out + targetLength, targetLength - 1, &nonZero,
                                  &inner);
  // The minus depends on the digits actually copied, so a negative zero gets a plus. So does -1000
  // in 4 bytes, which leaves "+000" with an overflow.
  out[0] = sign == 0 && nonZero != 0 ? '-' : '+';
  return vh_conversion_result(code, status);
}

// Builds a key straight from packed bytes, without a saved sign byte: 12 3C becomes 01 12 3C and
// 12 3D becomes 00 87 6D. Complementing makes -124 (00 87 5D) sort below -123.
int vh_packed_to_key(const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t n = targetLength - 1 < sourceLength ? targetLength - 1 : sourceLength;
  bool minus = packedSign(in[sourceLength - 1] & 0x0F) == 0;
  if (minus) {
    // A minus zero is treated as plus, so that both zeros get the same key.
    bool zero = (in[sourceLength - 1] >> 4) == 0;
    for (int32_t i = 0; i < sourceLength - 1 && zero; ++i) zero = in[i] == 0;
    minus = !zero;
  }
  out[0] = minus ? 0 : 1;
  for (int32_t i = 0; i < n; ++i) out[1 + i] = minus ? ninesComplement(in[i]) : in[i];
  // The sign half-byte is rewritten as C or D, because several codes mean plus and equal values
  // must give equal keys.
  out[n] = static_cast<unsigned char>((out[n] & 0xF0) | (minus ? 0x0D : 0x0C));
  return kConversionSuccess;
}

int vh_packed_to_unsigned_decimal(const void* source, int32_t sourceLength, void* target,
                                  int32_t targetLength, ConversionStatus* status) {
  SeparateText text;
  ConversionStatus inner = vh_private_conversion_status();
  // One byte more than the target leaves room for the sign, which the copy then skips. A negative
  // value still delivers its magnitude: -5 in 3 bytes gives "005" with the negative code.
  int code = unpackInto(source, sourceLength, &text, targetLength + 1, &inner);
  std::memcpy(target, text.text + 1, static_cast<size_t>(text.length - 1));
  if (code == kConversionSuccess && text.text[0] == '-') code = kConversionNegativeUnsigned;
  return vh_conversion_result(code, status);
}

int vh_packed_to_float(const void* source, int32_t sourceLength, void* target,
                       int32_t targetLength, ConversionStatus* status) {
  SeparateText text;
  ConversionStatus inner = vh_private_conversion_status();
  int first = unpackInto(source, sourceLength, &text, 2 * sourceLength + 1, &inner);
  int second = vhcenfl(text.text, text.length, target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

int vh_packed_to_scientific(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, ConversionStatus* status) {
  double value = 0;
  ConversionStatus inner = vh_private_conversion_status();
  // The value passes through a double, so digits beyond a double's precision are lost before the
  // text is written.
  int first = vh_packed_to_float(source, sourceLength, &value, 8, &inner);
  int second = vhcfsn(&value, 8, target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

int vh_packed_to_unsigned_integer(const void* source, int32_t sourceLength, void* target,
                                  int32_t targetLength, ConversionStatus* status) {
  SeparateText text;
  ConversionStatus inner = vh_private_conversion_status();
  // n packed bytes hold 2n - 1 digits, so 2n bytes take the sign and all of them.
  int first = unpackInto(source, sourceLength, &text, 2 * sourceLength, &inner);
  int second = vh_convert_en_to_unsigned_integer(text.text, text.length, target, targetLength,
                                                 &inner);
  return vh_conversion_compose(first, second, inner, status);
}

int vh_packed_via_separate_sign(int32_t targetCode, const void* source, int32_t sourceLength,
                                void* target, int32_t targetLength, ConversionStatus* status) {
  SeparateText text;
  ConversionStatus inner = vh_private_conversion_status();
  int first = unpackInto(source, sourceLength, &text, 2 * sourceLength, &inner);
  int second = vh_sign_decimal_convert(kTypeLeadingSeparate, targetCode, text.text, text.length,
                                       target, targetLength, &inner);
  return vh_conversion_compose(first, second, inner, status);
}

int vh_packed_digits(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                     char** text, int32_t* textLength, ConversionStatus* status) {
  // work must hold twice the source length. 00 12 3D is unpacked as "-00123" and then trimmed to
  // "-123".
  const int32_t length = 2 * sourceLength;
  int code = vh_packed_to_separate_sign(source, sourceLength, work, length, status);
  vh_normalise_numeric_text(work, length, scale, text, textLength);
  return code;
}

int vh_decimal_to_key(int32_t sourceCode, const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t packedLength = targetLength - 2;
  // A key needs its marker, at least one packed byte and the saved sign byte, so 3 bytes is the
  // minimum.
  if (packedLength < 1) vhinterr("VHCVPK", 1);
  ConversionRoutine pack = vhcvfix(sourceCode, sourceLength, kTypePacked, packedLength);
  int code = pack(source, sourceLength, out + 1, packedLength, status);
  // The packed value lies in bytes 1 to packedLength, so this is its sign half-byte. Any value
  // other than C is handled as minus.
  const bool plus = (out[packedLength] & 0x0F) == 0x0C;
  out[0] = plus ? 1 : 0;
  if (!plus) {
    // The complement leaves the sign half-byte alone, which lets the reverse conversion tell
    // whether to complement again.
    for (int32_t i = 1; i <= packedLength; ++i) out[i] = ninesComplement(out[i]);
  }
  // The source is read again after the target has been written, so the two must not overlap.
  out[targetLength - 1] = in[leadingSign(sourceCode) ? 0 : sourceLength - 1];
  return code;
}

// valueLength is the key length less one, so in[valueLength] is the saved sign byte and the packed
// part is one byte shorter. The packed bytes are restored in a local copy, leaving the key
// unchanged.
int vh_convert_packed_via_text(const void* key, int32_t valueLength, void* target,
                               int32_t targetLength, ConversionRoutine converter,
                               ConversionStatus* converterData) {
  const auto* in = static_cast<const unsigned char*>(key);
  const int32_t packedLength = valueLength - 1;
  if (packedLength < 1 || packedLength > kBufferSize) vhinterr("VHCVPK", 2);
  // A plus value keeps its packed bytes (sign half-byte C); a minus one was complemented.
  unsigned char packed[kBufferSize];
  const bool plus = (in[packedLength] & 0x0F) == 0x0C;
  for (int32_t i = 0; i < packedLength; ++i) {
    packed[i] = plus ? in[1 + i] : ninesComplement(in[1 + i]);
  }
  int code = converter(packed, packedLength, target, targetLength, converterData);
  auto* out = static_cast<unsigned char*>(target);
  // Must follow the converter, which writes a sign of its own. Overwriting it brings back the
  // exact sign byte of the original value.
  out[resultBeginsWithSign(converter) ? 0 : targetLength - 1] = in[valueLength];
  return code;
}

// This and the next five routines fix the target code, giving each form a routine with the common
// conversion signature.
int vh_key_to_leading_embedded(const void* source, int32_t sourceLength, void* target,
                               int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeLeadingEmbedded, source, sourceLength, target, targetLength, status);
}
int vh_key_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                            int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeLeadingSeparate, source, sourceLength, target, targetLength, status);
}
int vh_key_to_leading_embedded2(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeLeadingEmbedded2, source, sourceLength, target, targetLength, status);
}
int vh_key_to_trailing_embedded(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeTrailingEmbedded, source, sourceLength, target, targetLength, status);
}
int vh_key_to_trailing_separate(const void* source, int32_t sourceLength, void* target,
                                int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeTrailingSeparate, source, sourceLength, target, targetLength, status);
}
// This code is in neither leading-sign list, so its sign byte is saved from and restored to the
// last position.
int vh_key_to_trailing_embedded2(const void* source, int32_t sourceLength, void* target,
                                 int32_t targetLength, ConversionStatus* status) {
  return keyToDecimal(kTypeTrailingEmbedded2, source, sourceLength, target, targetLength, status);
}

// targetEnd points one past the last target byte, and digits are filled from there leftwards.
// copiedNonZero is only ever set to 1, so the caller must clear it first.
int vh_copy_digits_right(const char* source, int32_t count, char* targetEnd, int32_t targetCount,
                         int* copiedNonZero, ConversionStatus* status) {
  int32_t from = count;
  int32_t to = 0;
  while (from > 0 && to < targetCount) {
    char digit = source[--from];
    if (digit != '0' && copiedNonZero != nullptr) *copiedNonZero = 1;
    targetEnd[-1 - to] = digit;
    ++to;
  }
  for (; to < targetCount; ++to) targetEnd[-1 - to] = '0';
  // Digits that found no room matter only if they are not zero: "0012" in 2 places gives "12" as a
  // success, while "0123" gives "23" with an overflow.
  for (int32_t i = 0; i < from; ++i) {
    if (source[i] != '0') return vh_conversion_result(kConversionDecimalOverflow, status);
  }
  return kConversionSuccess;
}
