// The hexadecimal floating-point writer; see vhhexflt.h.
#include "engine/conversions/vhhexflt.h"

#include <cmath>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvstat.h"

int vhdouble_to_hexfloat(double value, void* target, int32_t targetLength,
                         ConversionStatus* status) {
  if (targetLength != 4 && targetLength != 8) vhinterr("VHHEXFLT", 1);
  auto* out = static_cast<unsigned char*>(target);
  std::memset(out, 0, static_cast<size_t>(targetLength));
  // Zero must leave here, because the loop that scales small values up would never end for it. The
  // bytes are already cleared.
  if (value == 0 || std::isnan(value)) return kConversionSuccess;
  const unsigned char sign = value < 0 ? 0x80 : 0;
  double magnitude = std::fabs(value);
  int exponent = 64;
  // The magnitude is brought into the range from 1/16 up to but not including 1, counting powers
  // of 16. For 100.0, two divisions give 0.390625 and the exponent 66 (0x42).
  while (magnitude >= 1.0) {
    magnitude /= 16;
    ++exponent;
  }
  while (magnitude < 1.0 / 16) {
    magnitude *= 16;
    --exponent;
  }
  if (exponent > 127 || std::isinf(value)) {
    out[0] = static_cast<unsigned char>(sign | 0x7F);
    std::memset(out + 1, 0xFF, static_cast<size_t>(targetLength - 1));
    return vh_conversion_result(kConversionFloatOverflow, status);
  }
  if (exponent < 0) return vh_conversion_result(kConversionUnderflow, status);
  out[0] = static_cast<unsigned char>(sign | exponent);
  // Each turn moves the next eight fraction bits above the point and takes them off. 0.390625 *
  // 256 is exactly 100, so 100.0 in four bytes becomes 42 64 00 00.
  for (int32_t i = 1; i < targetLength; ++i) {
    magnitude *= 256;
    const double byte = std::floor(magnitude);
    out[i] = static_cast<unsigned char>(byte);
    magnitude -= byte;
  }
  return kConversionSuccess;
}
