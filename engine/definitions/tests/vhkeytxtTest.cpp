// Key texts and file description texts built from the by-address entries' arguments.
#include "engine/definitions/vhkeytxt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace TALVANE_UNITY_ID {

// An encoded key: length, 1-based position, type, ascending.
int64_t key(int length, int position, int type, bool ascending) {
  // The length fills bits 0-11 and the position less one bits 12-23, so 4096 (stored as 4095) is
  // the largest position that stays clear of the ascending flag in bit 24; the second case below
  // uses it. The type starts at bit 25.
  return static_cast<int64_t>(length) | (static_cast<int64_t>(position - 1) << 12) |
         (ascending ? int64_t{1} << 24 : 0) | (static_cast<int64_t>(type) << 25);
}

TEST(KeyTexts, EachTypeGetsItsWordAndLength) {
  struct Case {
    // Element 0 is the count; the encoded keys follow it.
    std::vector<int64_t> keys;
    const char* fields;
    const char* order;
  };
  // Only some types take their length from the key: type 6 with length 99 still gives "float 4",
  // while type 12 with length 7 gives "pd 7". Type 20 has no word, so its position is followed by
  // the bare length.
  const Case cases[] = {
      {{1, key(10, 1, 0, true)}, "/fields f0 1 character 10 ", "/padkey X\"00\" /keys f0 "},
      {{2, key(0, 5, 1, true), key(0, 4096, 5, false)},
       "/fields f0 5 integer 4 , f1 4096 integer 8 ",
       "/padkey X\"00\" /keys f0 , f1 descending "},
      {{3, key(99, 2, 6, false), key(1, 3, 7, true), key(0, 1, 11, true)},
       "/fields f0 2 float 4 , f1 3 dfloat 8 , f2 1 pd 16 ",
       "/padkey X\"00\" /keys f0 descending , f1 , f2 "},
      {{2, key(7, 1, 12, true), key(3, 9, 20, true)}, "/fields f0 1 pd 7 , f1 9 3 ",
       "/padkey X\"00\" /keys f0 , f1 "},
      {{0}, "/fields ", "/padkey X\"00\" /keys "},
  };
  for (const auto& c : cases) {
    std::string fields, order;
    ASSERT_EQ(vhkey_text_build(c.keys.data(), &fields, &order), 0);
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(order, c.order);
  }
}

TEST(KeyTexts, ANegativeCountBuildsNothing) {
  int64_t keys[] = {-1};
  std::string fields = "kept", order = "kept";
  EXPECT_EQ(vhkey_text_build(keys, &fields, &order), -1);
  EXPECT_EQ(fields, "kept");
  EXPECT_EQ(order, "kept");
}

TEST(FileDescriptionText, TheFlagsChooseTheRecordForm) {
  struct Case {
    int64_t flags;
    int32_t descriptor;
    int64_t lengthField;
    int64_t recordLength;
    const char* text;
  };
  // Bit 0x10 selects the block's length field over the record length passed in, so 0x20 writes 80
  // although the field holds 100. Cut to 32 bits, 4294967396 would read 100.
  const Case cases[] = {
      {0x00, 3, 0, 80, "3 open stlf 80 "},
      {0x10, 4, 120, 80, "4 open stlf 120 120 "},
      {0x30, 5, 100, 80, "5 open fixed 100 "},
      {0x20, 6, 100, 80, "6 open variable 80 "},
      // A length field beyond 32 bits is written as the 64-bit value it is.
      {0x30, 7, 4294967396LL, 80, "7 open fixed 4294967396 "},
  };
  for (const auto& c : cases) {
    unsigned char block[64] = {};
    std::memcpy(block + 8, &c.flags, 8);
    std::memcpy(block + 40, &c.descriptor, 4);
    std::memcpy(block + 48, &c.lengthField, 8);
    EXPECT_EQ(vhfile_description_text(block, c.recordLength), c.text);
  }
}

}  // namespace TALVANE_UNITY_ID
