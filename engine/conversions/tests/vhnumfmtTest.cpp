// The native data attributes of this machine.
#include "engine/conversions/vhnumfmt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// Compares the machine's default number format with a fixed list of 17 words, and the
// floating-point form for types 10 and 11, with process death for others.
TEST(NativeAttributes, DefaultRecordHoldsTheSeventeenWordsInOrder) {
  NumberFormatRecord record;
  // The fill pattern makes a word that was never written stand out, which zeros would hide since
  // some expected words are 0.
  std::memset(&record, 0x7F, sizeof record);
  vh_default_number_format(&record);
  const int hostOrder = std::endian::native == std::endian::little ? 2 : 1;
  const int expected[17] = {1, 1, 1, 2, 0, 1, 1, 2, 3, 1, hostOrder, 1, 1, 2, 2, 1, 0};
  int words[17];
  std::memcpy(words, &record, sizeof words);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
  EXPECT_EQ(record.byteOrder, hostOrder);
  EXPECT_EQ(record.signConvention, 1);
}

TEST(NativeAttributes, FloatingPointFormsByType) {
  EXPECT_EQ(dcgetflt(10), 1);
  EXPECT_EQ(dcgetflt(11), 2);
}

TEST(NativeAttributesDeathTest, OtherTypesHaveNoFloatingPointForm) {
  // Types 9 and 12 are the direct neighbours of the accepted pair, so both edges are covered.
  for (int type : {0, 9, 12, 17}) {
    EXPECT_DEATH(dcgetflt(type), "\\(1 in DCGETFLT\\)") << type;
  }
}

}  // namespace
