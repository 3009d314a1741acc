// Binary floating point written in the hexadecimal floating-point form of mainframes.
#include "engine/conversions/vhhexflt.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/conversions/vhcvstat.h"

namespace TALVANE_UNITY_ID {

TEST(HexadecimalFloatTest, ValuesTakeTheirMainframeBytes) {
  struct Case {
    double value;
    int32_t length;
    std::vector<unsigned char> bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {1.0, 4, {0x41, 0x10, 0x00, 0x00}, kConversionSuccess},
      {1.0, 8, {0x41, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kConversionSuccess},
      {0.5, 4, {0x40, 0x80, 0x00, 0x00}, kConversionSuccess},
      {-1.0, 4, {0xC1, 0x10, 0x00, 0x00}, kConversionSuccess},
      {0.0, 4, {0x00, 0x00, 0x00, 0x00}, kConversionSuccess},
      // 16^63 and beyond cannot be held; nor can values below 16^-65.
      {1e80, 4, {0x7F, 0xFF, 0xFF, 0xFF}, kConversionFloatOverflow},
      {1e-80, 4, {0x00, 0x00, 0x00, 0x00}, kConversionUnderflow},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out(static_cast<size_t>(c.length), 0xEE);
    ConversionStatus quiet{0, -1, -1};  // results answered, not raised
    EXPECT_EQ(vhdouble_to_hexfloat(c.value, out.data(), c.length, &quiet), c.status) << c.value;
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

}  // namespace TALVANE_UNITY_ID
