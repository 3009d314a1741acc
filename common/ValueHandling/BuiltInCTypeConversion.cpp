// The wrap-around of out-of-range float to integer conversions.
#include "common/ValueHandling/BuiltInCTypeConversion.h"

// Rounds and reduces the magnitude first and negates last, so -300.0 becomes 2^64 - 300, whose low
// byte is D4.
uint64_t roundAndWrap(double x) {
  double a = std::fabs(x);
  double i = std::trunc(a);
  if (a - i >= 0.5) i += 1;
  constexpr double twoTo64 = 18446744073709551616.0;
  if (i >= twoTo64) i = i - std::floor(i / twoTo64) * twoTo64;
  uint64_t u = std::isnan(i) || std::isinf(i) ? 0x8000000000000000u : static_cast<uint64_t>(i);
  if (x < 0) u = ~u + 1;
  return u;
}
