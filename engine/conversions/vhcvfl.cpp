// Floating-point conversions; see vhcvfl.h.
#include "engine/conversions/vhcvfl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/ValueHandling/vhConvertDoubleFloatToEn.h"
#include "common/ValueHandling/vhConvertToSn.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhdtypes.h"

// Carries floating-point values between native bytes, an order-preserving key form, text forms and
// integer words. The key routines take the native bytes as least significant first and reverse
// them, so that a plain byte comparison of keys follows numeric order. vhcflven formats the text
// for the edited numeric form, for the integer text behind vh_convert_float_via_en and for the
// numeric text routine; the separate sign and scientific forms do their own formatting. Where a
// conversion needs a second step, that step reports to a private status, so the caller's status
// does not see its intermediate outcome.
int vh_float_to_key(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t n = sourceLength;
  unsigned char bytes[16];
  // Working on a local copy lets source and target be the same buffer. The length must be 1 to 16:
  // bytes[n - 1] is read next, and the copy holds no more than 16.
  std::memcpy(bytes, in, static_cast<size_t>(n));
  if ((bytes[n - 1] & 0x80) != 0) {
    bool minusZero = bytes[n - 1] == 0x80;
    for (int32_t i = 0; i < n - 1 && minusZero; ++i) minusZero = bytes[i] == 0;
    // Plain inversion would turn a single minus zero into 7F FF FF FF, which sorts below plus zero
    // although the two compare equal. Both get the key 80 00 00 00 instead.
    if (minusZero) {
      std::memset(bytes, 0, static_cast<size_t>(n));
      bytes[n - 1] = 0x80;
    } else {
      // Inverting makes a larger negative magnitude sort lower: single -1.0 (BF 80 00 00 from the
      // top) becomes 40 7F FF FF, and -2.0 (C0 00 00 00) becomes 3F FF FF FF.
      for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
    }
  } else {
    // The set top bit puts non-negative keys above the negative ones, whose top bit is clear after
    // inversion: 1.0 (3F 80 00 00) becomes BF 80 00 00.
    bytes[n - 1] |= 0x80;
  }
  for (int32_t i = 0; i < n; ++i) out[i] = bytes[n - 1 - i];
  return kConversionSuccess;
}

// Undoes vh_float_to_key by reading the top bit of the first key byte: set means a non-negative
// value, clear means every byte was inverted. A value that was minus zero comes back as plus zero.
int vh_key_to_float(const void* source, int32_t sourceLength, void* target, int32_t,
                    ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  const int32_t n = sourceLength;
  unsigned char bytes[16];
  std::memcpy(bytes, in, static_cast<size_t>(n));
  if ((bytes[0] & 0x80) != 0) {
    bytes[0] &= 0x7F;
  } else {
    for (int32_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(~bytes[i]);
  }
  for (int32_t i = 0; i < n; ++i) out[i] = bytes[n - 1 - i];
  return kConversionSuccess;
}

// Reverses the key bytes and flips the top bit of the first one, which turns the key's offset
// order back into two's complement. For four bytes, 80 00 00 05 gives 5 and 7F FF FF FF gives -1.
// The target is written while the source is still being read, so the two must not overlap.
int vh_key_to_signed_integer(const void* source, int32_t sourceLength, void* target, int32_t,
                             ConversionStatus*) {
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < sourceLength; ++i) {
    unsigned char b = in[i];
    if (i == 0) b ^= 0x80;
    out[sourceLength - 1 - i] = b;
  }
  return kConversionSuccess;
}

int vh_double_to_float(const void* source, int32_t, void* target, int32_t,
                       ConversionStatus* status) {
  double value;
  std::memcpy(&value, source, 8);
  float single;
  int code = kConversionSuccess;
  double magnitude = std::fabs(value);
  // Infinity and NaN have single counterparts and pass through as a success. Tested later, an
  // infinity would be taken for an overflow.
  if (std::isinf(value) || std::isnan(value)) {
    // The range tests below come before the cast because C++ leaves the conversion of a double
    // outside the single range undefined. For example, 1e39 is replaced by the largest single and
    // reported as an overflow.
    single = static_cast<float>(value);
  } else if (magnitude > 3.4028234663852886e38) {
    single = value < 0 ? -3.4028235e38f : 3.4028235e38f;
    code = kConversionFloatOverflow;
  } else if (magnitude > 0 && magnitude < 1.1754943508222875e-38) {
    // The bound is the smallest normal single, so results that would be subnormal singles are
    // dropped too: 1e-40 and -1e-40 both give plus 0.0 with the underflow code.
    single = 0.0f;
    code = kConversionUnderflow;
  } else {
    single = value == 0 ? 0.0f : static_cast<float>(value);  // no minus zero
  }
  std::memcpy(target, &single, 4);
  return vh_conversion_result(code, status);
}

int vh_float_to_double(const void* source, int32_t, void* target, int32_t, ConversionStatus*) {
  float single;
  std::memcpy(&single, source, 4);
  double value = single == 0 ? 0.0 : single;  // no minus zero
  std::memcpy(target, &value, 8);
  return kConversionSuccess;
}

namespace {

constexpr int kSpecialValue = 2720;          // SVCONV
constexpr int kScientificOverflow = 2709;    // CVSOF
constexpr int32_t kTextSize = 400;           // sign, 326 digits, the point and a zero byte

// The returned text comes with its length, may be longer than one byte and still belongs to the
// locale conventions, so callers must not free it. A missing or empty locale entry falls back to a
// period.
const char* decimalPoint(int32_t* length) {
  const LocaleConventions* c = vhlocale_conventions();
  if (c != nullptr && c->decimalPoint != nullptr && c->decimalPointLength > 0) {
    *length = c->decimalPointLength;
    return c->decimalPoint;
  }
  *length = 1;
  return ".";
}

// Every length other than 4 is read as 8 bytes, so callers must reject other lengths first. The
// memcpy is needed because the source may not be aligned for a float or double.
double loadValue(const void* source, int32_t sourceLength) {
  if (sourceLength == 4) {
    float single;
    std::memcpy(&single, source, 4);
    return single;
  }
  double value;
  std::memcpy(&value, source, 8);
  return value;
}

}  // namespace

int vhcflven(const void* source, int32_t sourceLength, char* work, int32_t* fractionDigits,
             char** text, int32_t* textLength, ConversionStatus* status) {
  int32_t significant;
  int32_t cap;
  if (sourceLength == 4) {
    significant = 6;
    cap = 43;
  } else if (sourceLength == 8) {
    significant = 15;
    cap = 322;
  } else {
    vhinterr("VHCFLVEN", 1);
  }
  // The request is narrowed in turn by zero, by the cap of the source length and by the digit
  // limit, where -1 means no limit. For a single, a request of 50 becomes 43, and a digit limit of
  // 10 then lowers it to 10.
  int32_t request = *fractionDigits < 0 ? 0 : *fractionDigits;
  if (request > cap) request = cap;
  if (status != nullptr && status->digitLimit != -1 && status->digitLimit < request) {
    request = status->digitLimit < 0 ? 0 : status->digitLimit;
  }
  int32_t pointLength = 1;
  const char* point = decimalPoint(&pointLength);
  int32_t length = 0;
  // request goes in as the maximum and comes back as the number of fraction digits written, which
  // is why it is copied to *fractionDigits only after this call.
  int written = vhConvertDoubleFloatToEn(&request, significant, work, point, pointLength, &length,
                                         loadValue(source, sourceLength));
  if (length < 1) reportInternalError("vhcflven", __LINE__);
  *fractionDigits = request;
  *text = work;
  *textLength = length;
  // The outputs are already set here, so a caller that gets a code other than success still has a
  // text it can place.
  if (written != kNumberTextOk) return vh_conversion_result(kSpecialValue, status);
  return kConversionSuccess;
}

int vh_float_numeric_text(const void* source, int32_t sourceLength, char* work, int32_t* scale,
                          char** text, int32_t* textLength, ConversionStatus* status) {
  return vhcflven(source, sourceLength, work, scale, text, textLength, status);
}

int vhcflen(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status) {
  char work[kTextSize];
  char* text = nullptr;
  int32_t length = 0;
  // With the point, targetLength - 1 fraction digits already fill the target, so asking for more
  // could not help.
  int32_t request = targetLength - 1;
  int code = vhcflven(source, sourceLength, work, &request, &text, &length, status);
  // A text that fits is right-aligned: "-1.5" in 8 bytes is four blanks and then the text. This
  // also happens when the formatter reported a problem, and its code is returned with the text in
  // place.
  if (length <= targetLength) {
    auto* out = static_cast<char*>(target);
    std::memset(out, ' ', static_cast<size_t>(targetLength - length));
    std::memcpy(out + targetLength - length, text, static_cast<size_t>(length));
    return code;
  }
  // A target shorter than the text: the text is fitted as an edited numeric (status 561).
  ConversionStatus inner = vh_private_conversion_status();
  int fitted = vhcenen(text, length, target, targetLength, &inner);
  // The formatter's code takes precedence over the outcome of the fitting, because vhcflven has
  // already passed it through the caller's status.
  if (code != kConversionSuccess) return code;
  return vh_conversion_result(fitted, status);
}

int vhcflls(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
            ConversionStatus* status) {
  if (sourceLength != 4 && sourceLength != 8) vhinterr("VHCFLLS", 1);
  double value = loadValue(source, sourceLength);
  int code = kConversionSuccess;
  // The value is replaced before printing because printf would write letters such as "inf" into a
  // field meant for a sign and digits.
  if (!std::isfinite(value)) {
    value = 0;
    code = vh_conversion_result(kSpecialValue, status);
  }
  char printed[kTextSize];
  // The width makes the library pad with zeros after the sign: 12.3 in 5 bytes prints as "+0012".
  // The width is a minimum, so a larger value prints longer than the target.
  int length = std::snprintf(printed, sizeof printed, "%+0*.0f", static_cast<int>(targetLength),
                             value);
  if (length <= 0) return vh_conversion_result(kConversionInvalid, status);
  // A value that prints as zero (-0.0, -0.4) takes the plus sign: no minus zero.
  bool zero = true;
  // Starts at 1 to skip the sign, which %+ always prints.
  for (int i = 1; i < length && zero; ++i) zero = printed[i] == '0';
  if (zero) printed[0] = '+';
  // An overlong text keeps its leading characters, not its low-order digits: 123456 in 4 bytes
  // leaves "+123" along with the overflow code.
  int32_t copied = length < targetLength ? length : targetLength;
  std::memcpy(target, printed, static_cast<size_t>(copied));
  if (length > targetLength) return vh_conversion_result(kConversionDecimalOverflow, status);
  return code;
}

int vhcfsn(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
           ConversionStatus* status) {
  int32_t significant;
  if (sourceLength == 4) {
    significant = 6;
  } else if (sourceLength == 8) {
    significant = 15;
  } else {
    vhinterr("VHCFSN", 1);
  }
  // A digit limit in the status replaces the default of 332; -1 or no status at all means the
  // default applies.
  int32_t budget = status != nullptr && status->digitLimit != -1 ? status->digitLimit : 332;
  int32_t pointLength = 1;
  const char* point = decimalPoint(&pointLength);
  char text[kTextSize];
  int32_t length = writeScientificNotation(budget, significant, text, point, pointLength,
                                           loadValue(source, sourceLength));
  // The text is first written in full to the local buffer and then fitted, so the target receives
  // only the fitted form.
  if (fitScientificNotation(text, length, static_cast<char*>(target), targetLength, point,
                            pointLength) != kNumberTextOk) {
    return vh_conversion_result(kScientificOverflow, status);
  }
  return kConversionSuccess;
}

int vh_convert_float_via_en(int32_t targetCode, const void* source, int32_t sourceLength,
                            void* target, int32_t targetLength, ConversionStatus* status) {
  char work[kTextSize];
  char* text = nullptr;
  int32_t length = 0;
  // Asking for no fraction digits makes the formatter round to an integer, so 2.5 reaches the
  // second step as "3".
  int32_t request = 0;
  // Both steps report to this private status, and the caller's status is touched only by
  // vh_conversion_compose. Passing the caller's status to either step could report one conversion
  // twice.
  ConversionStatus inner = vh_private_conversion_status();
  int first = vhcflven(source, sourceLength, work, &request, &text, &length, &inner);
  int second;
  switch (targetCode) {
    case kTypeUnsignedDecimal:
      second = vh_convert_en_to_unsigned_decimal(text, length, target, targetLength, &inner);
      break;
    case kTypeSignedInteger:
      second = vh_convert_en_to_signed_integer(text, length, target, targetLength, &inner);
      break;
    case kTypeUnsignedInteger:
      second = vh_convert_en_to_unsigned_integer(text, length, target, targetLength, &inner);
      break;
    default:  // 3, 4, 5, 6, 7, 18
      second = vh_convert_en_via_separate_sign(targetCode, text, length, target, targetLength,
                                               &inner);
      break;
  }
  return vh_conversion_compose(first, second, inner, status);
}

int vh_double_to_uint64(double value, uint32_t* low, uint32_t* high) {
  // Minus zero is not less than zero, so it passes this test and gives 0 as a success, while -0.5
  // counts as negative.
  if (value < 0) {
    *low = 0;
    *high = 0;
    return vh_conversion_result(kConversionNegativeUnsigned, nullptr);
  }
  // The bound is exactly 2^64. Casting the upper half of such a value to 32 bits would be
  // undefined, so it is caught before the split.
  if (value >= 18446744073709551616.0) {
    *low = 0xFFFFFFFFu;
    *high = 0xFFFFFFFFu;
    return vh_conversion_result(kConversionIntegerOverflow, nullptr);
  }
  if (value <= 4294967295.0) {
    *low = static_cast<uint32_t>(value);
    *high = 0;
    return kConversionSuccess;
  }
  // Dividing by 2^32 is exact in binary floating point, so truncation gives the true upper word:
  // 4294967301 splits into high 1 and low 5. The cast of the remainder drops any fraction.
  double upper = std::trunc(value / 4294967296.0);
  *high = static_cast<uint32_t>(upper);
  *low = static_cast<uint32_t>(value - upper * 4294967296.0);
  return kConversionSuccess;
}

// From here to the end of the list, no routine reads its arguments or writes a target. They need
// no return statement because vhinterr stops the process, and each passes its own name in capitals
// so that the error shows which one was reached.
int vhcashf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCASHF", 1); }
int vhchfas(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFAS", 1); }
int vhcdfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFGF", 1); }
int vhcdfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFHF", 1); }
int vhcgfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFDF", 1); }
int vhcgfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFHF", 1); }
int vhcgfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFFF", 1); }
int vhchfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFDF", 1); }
int vhchfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFGF", 1); }
int vhchfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFFF", 1); }
int vhcffgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFGF", 1); }
int vhcffhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFHF", 1); }
int vhcdfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFSF", 1); }
int vhcdftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCDFTF", 1); }
int vhcgfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFSF", 1); }
int vhcgftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCGFTF", 1); }
int vhchfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFSF", 1); }
int vhcffsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFSF", 1); }
int vhcfftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCFFTF", 1); }
int vhcsbsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSBSF", 1); }
int vhcsbtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSBTF", 1); }
int vhcubsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUBSF", 1); }
int vhcubtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUBTF", 1); }
int vhcsfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFDF", 1); }
int vhcsfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFGF", 1); }
int vhcsfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFHF", 1); }
int vhcsfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFFF", 1); }
int vhctfdf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFDF", 1); }
int vhctfgf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFGF", 1); }
int vhctfhf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFHF", 1); }
int vhctfff(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFFF", 1); }
int vhctfsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCTFSF", 1); }
int vhcafen(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCAFEN", 1); }
int vhchftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCHFTF", 1); }
int vhcsftf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSFTF", 1); }
int vhcswsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSWSF", 1); }
int vhcswtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSWTF", 1); }
int vhcslsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSLSF", 1); }
int vhcsltf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCSLTF", 1); }
int vhcuwsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUWSF", 1); }
int vhcuwtf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCUWTF", 1); }
int vhculsf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCULSF", 1); }
int vhcultf(const void*, int32_t, void*, int32_t, ConversionStatus*) { vhinterr("VHCULTF", 1); }
