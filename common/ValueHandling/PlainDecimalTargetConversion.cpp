// Plain decimal targets from machine numbers; see PlainDecimalTargetConversion.h.
#include "common/ValueHandling/PlainDecimalTargetConversion.h"

#include "common/ValueHandling/EditedNumericWriting.h"

// Turns numbers into decimal digit characters, with or without a sign byte in front. A float is
// rounded to a 64-bit integer, split into sign and magnitude and passed to
// writeLeadingSignDecimal, which sets the sign byte beside the digits from
// writePlainDecimalDigits; NaN and values outside the 64-bit range go to writeLargeFloatDigits
// instead. The magnitude is unsigned so that -2^63 has one too.
ConversionStatus writePlainDecimalDigits(uint64_t v, unsigned char* area, uint32_t m) {
  uint32_t p = m;
  while (p > 0) {
    area[--p] = static_cast<unsigned char>('0' + v % 10);
    v /= 10;
    if (v == 0) break;
  }
  std::memset(area, '0', p);
  return v != 0 ? ConversionOverflow : ConversionOk;
}

ConversionStatus writeLeadingSignDecimal(bool negative, uint64_t magnitude, unsigned char* target,
                                         uint32_t n) {
  if (n == 0) return magnitude == 0 ? ConversionOk : ConversionOverflow;
  // The digits first fill the whole field, so a nonzero digit in the sign byte reveals an
  // overflow: 123 in 3 bytes gives "123", then "+23" with ConversionOverflow.
  if (!negative) {
    ConversionStatus status = writePlainDecimalDigits(magnitude, target, n);
    if (target[0] != '0') status = ConversionOverflow;
    target[0] = '+';
    return status;
  }
  if (n == 1) {
    target[0] = '+';
    return ConversionOverflow;
  }
  const ConversionStatus status = writePlainDecimalDigits(magnitude, target + 1, n - 1);
  // Digits cut down to zero must not carry a minus: -1000 in 4 bytes becomes "+000" with
  // ConversionOverflow.
  bool allZero = true;
  for (uint32_t k = 1; k < n; ++k) allZero = allZero && target[k] == '0';
  target[0] = allZero ? '+' : '-';
  return status;
}

template <class F>
ConversionStatus BuiltInCFloatTypeToDecimalLSConversionImp<F>::convert(
    const void* source, uint32_t&, void* target, uint32_t& targetLength,
    ValueFormatConversionInfo*) {
  F stored;
  std::memcpy(&stored, source, sizeof stored);
  const double x = stored;
  auto* out = static_cast<unsigned char*>(target);
  if (std::isnan(x) || !(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) {
    if (targetLength == 0) return ConversionOverflow;
    return writeLargeFloatDigits(sizeof(F) == 8 ? 15 : 6, reinterpret_cast<char*>(out),
                                 targetLength, x);
  }
  // Halves round away from zero: -2.5 has cut -2 and rest -0.5, which gives -3.
  const double cut = std::trunc(x);
  int64_t c = static_cast<int64_t>(cut);
  const double rest = x - cut;
  if (rest >= 0.5) ++c;
  if (rest <= -0.5) --c;
  const bool negative = c < 0;
  uint64_t magnitude = static_cast<uint64_t>(c);
  if (negative) magnitude = ~magnitude + 1;
  // -2^63 + -0.5 cannot occur: the value is then -2^63 exactly.
  return writeLeadingSignDecimal(negative, magnitude, out, targetLength);
}

// The body of convert is in this .cpp, so another F would not link without its own line here.
template struct BuiltInCFloatTypeToDecimalLSConversionImp<float>;
template struct BuiltInCFloatTypeToDecimalLSConversionImp<double>;
