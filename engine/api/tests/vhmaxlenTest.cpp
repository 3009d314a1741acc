// Engine length limits by data type, record format and packed-decimal form.
#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmaxlen.h"
#include "engine/tasks/vhvalset.h"

namespace {

using LengthLimits = InvocationTest;

TEST_F(LengthLimits, FieldLengthsFollowTheExtendedLimits) {
  struct Case {
    int type;
    int normal;
    int extended;
  };
  const Case cases[] = {{0, 65535, 32767}, {1, 31, 256},  {2, 32, 256},     {6, 16, 256},
                        {13, 65535, 32767}, {16, 65535, 256}, {18, 31, 31},  {8, 8, 8},
                        {10, 4, 4},        {21, 255, 255}, {22, 65535, 65535}};
  static int settings = 0;
  for (const Case& c : cases) {
    // A null conversionSettings selects the normal limit, a set pointer the extended one. Type 1
    // goes up from 31 to 256, while type 0 goes down from 65535 to 32767, so extended does not
    // always mean longer.
    vhctx()->conversionSettings = nullptr;
    EXPECT_EQ(vhgmaxln(c.type), c.normal) << c.type;
    vhctx()->conversionSettings = &settings;
    EXPECT_EQ(vhgmaxln(c.type), c.extended) << c.type;
  }
  vhctx()->conversionSettings = nullptr;
}

TEST_F(LengthLimits, RecordLengthsByLayout) {
  EXPECT_EQ(vhmaxrl(nullptr, 0, 2, 1, 1), 32767);
  EXPECT_EQ(vhmaxrl(nullptr, 0, 2, 1, 9), 65526);
  EXPECT_EQ(vhmaxrl(nullptr, 0, 2, 2, 0), 32511);
  EXPECT_EQ(vhmaxrl(nullptr, 1, 0, 0, 1), 32756);
  // From here on only the last argument changes, and it alone lowers the limit from 65535 to 63488
  // and then 32756.
  EXPECT_EQ(vhmaxrl(nullptr, 0, 0, 0, 1), 65535);
  EXPECT_EQ(vhmaxrl(nullptr, 0, 0, 0, 12), 63488);
  EXPECT_EQ(vhmaxrl(nullptr, 0, 0, 0, 16), 32756);
}

TEST_F(LengthLimits, PackedDecimalLengths) {
  EXPECT_EQ(vhpdlen(1, 7), 4);   // 7 digits
  EXPECT_EQ(vhpdlen(2, 7), 4);   // 6 digits and a separate sign
  EXPECT_EQ(vhpdlen(6, 5), 5);   // already packed
  // Indexed by the byte count of a binary value. Two bytes hold up to 65535: five digits and a
  // sign make six half-bytes, so 3 bytes. Four bytes need ten digits and a sign, eleven
  // half-bytes, rounded up to 6.
  const int byBytes[] = {0, 2, 3, 5, 6};
  for (int bytes = 0; bytes <= 4; ++bytes) EXPECT_EQ(vhpdlen(8, bytes), byBytes[bytes]) << bytes;
  EXPECT_EQ(vhpdlen(9, 8), 11);  // 20 digits of the largest 8-byte value, and the sign
  EXPECT_EQ(vh_tape_block_max(1), 32760);
  EXPECT_EQ(vh_tape_block_max(0), 2147483647);
}

}  // namespace
