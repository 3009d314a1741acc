// Conversions from trailing embedded sign, form 2; see vhcvcode7.h.
#include "engine/conversions/vhcvcode7.h"

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/sort/vhchrtbl.h"

namespace {

// The hub text of a member: at most a sign and the digits of the longest decimal field, or 21
// characters for a binary integer target.
constexpr int32_t kHubCapacity = 512;

// Limits a hub length to the array. The sign takes one byte, so at most 511 digits pass through
// the hub.
int32_t capped(int32_t length) { return length < kHubCapacity ? length : kHubCapacity; }

}  // namespace

// Splits the last byte into sign and digit, then places the other digits before it. For example
// "12q" into 4 bytes: 'q' gives '-' and 1, "12" goes to positions 1 and 2, and the result is
// "-121". The target needs at least 2 bytes, one for the sign and one for the last digit.
int vh_code7_to_separate_sign(const void* source, int32_t sourceLength, void* target,
                              int32_t targetLength, ConversionStatus* status) {
  const auto* bytes = static_cast<const unsigned char*>(source);
  char* out = static_cast<char*>(target);
  char sign = '+';
  char digit = '0';
  if (sourceLength < 1 ||
      vh_decode_sign_form2(bytes[sourceLength - 1], bytes, sourceLength - 1, &sign, &digit) == 0) {
    vhdterrh(source, sourceLength, target, targetLength, kTypeLeadingSeparate, status);
    return vh_conversion_result(kConversionInvalid, status);
  }
  out[0] = sign;
  int code = vh_copy_digits_right(reinterpret_cast<const char*>(bytes), sourceLength - 1,
                                  out + targetLength - 1, targetLength - 2, nullptr, status);
  out[targetLength - 1] = digit;
  bool zero = true;
  // Looks at the digits that were kept, so a value whose non-zero digits were all cut off also
  // gets '+', whatever its code.
  for (int32_t i = 1; i < targetLength && zero; ++i) zero = out[i] == '0';
  if (zero) out[0] = '+';
  return code;
}

int vh_code7_convert(int32_t targetCode, const void* source, int32_t sourceLength, void* target,
                     int32_t targetLength, ConversionStatus* status) {
  switch (targetCode) {
    case kTypeLeadingSeparate:
    case kTypeEditedNumeric:
      return vh_code7_to_separate_sign(source, sourceLength, target, targetLength, status);
    case kTypeCharacter:
      return vh_decimal_to_key(kTypeTrailingEmbedded2, source, sourceLength, target,
                               targetLength, status);
    default:
      break;
  }
  char hub[kHubCapacity];
  // The first step already fits the digits to an unsigned decimal target, with one more byte for
  // the sign. A signed integer gets the sign and 20 digits, more than the 19 of the largest 64-bit
  // magnitude. Otherwise the hub holds the whole source and its sign.
  int32_t hubLength;
  switch (targetCode) {
    case kTypeUnsignedDecimal: hubLength = capped(targetLength + 1); break;
    case kTypeSignedInteger: hubLength = 21; break;
    default: hubLength = capped(sourceLength + 1); break;
  }
  ConversionStatus inner = vh_private_conversion_status();
  // The second step runs even when this one fails, because the hub then holds a zero that gives
  // the target a defined value.
  int first = vh_code7_to_separate_sign(source, sourceLength, hub, hubLength, &inner);
  int second;
  switch (targetCode) {
    case kTypeFloat:
    case kTypeDouble:
      // A sign followed by digits is also a valid edited numeric text, so the edited numeric
      // readers take the hub as it is.
      second = vhcenfl(hub, hubLength, target, targetLength, &inner);
      break;
    case kTypeUnsignedInteger:
      second = vh_convert_en_to_unsigned_integer(hub, hubLength, target, targetLength, &inner);
      break;
    case kTypeScientific: {
      // The floating-point member into a double, then the double in scientific notation.
      double value = 0;
      second = vhcenfl(hub, hubLength, &value, 8, &inner);
      int third = vhcfsn(&value, 8, target, targetLength, &inner);
      // A failure in reading the double takes precedence over one in writing it.
      if (second == kConversionSuccess) second = third;
      break;
    }
    default:  // 1, 3, 4, 5, 6, 7, 8, 18 from the leading separate sign form
      second = vh_sign_decimal_convert(kTypeLeadingSeparate, targetCode, hub, hubLength, target,
                                       targetLength, &inner);
      break;
  }
  return vh_conversion_compose(first, second, inner, status);
}

// The returned text points into work, so it lives only as long as that buffer.
int vh_code7_numeric_text(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                          char** text, int32_t* textLength, ConversionStatus* status) {
  const int32_t length = sourceLength + 1;
  int code = vh_code7_to_separate_sign(source, sourceLength, work, length, status);
  const unsigned char* ignorable = vh_get_char_table();
  char* end = work + length;
  char* p = work;
  while (p < end && ignorable[static_cast<unsigned char>(*p)] != 0) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  while (p < end && *p == '0') ++p;
  // Stepping back one byte stays inside work, because a sign or a zero has been skipped before p.
  // For example "-001" leaves p at '1', and the '-' replaces the zero before it to give "-1".
  if (p == end) {
    *--p = '0';
  } else if (negative) {
    *--p = '-';
  }
  *scale = 0;
  *text = p;
  *textLength = static_cast<int32_t>(end - p);
  return code;
}
