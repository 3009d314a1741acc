// Hexadecimal literal texts and record-dump sizing.
#include "engine/api/vhhexfmt.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/InvocationFixture.h"

namespace {

// Runs the literal text and the dump sizing over tables of byte strings. Both functions hand back
// a buffer through a pointer argument, and its block size is checked against the length they
// report.
class HexForms : public InvocationTest {};

TEST_F(HexForms, LiteralTextHasTwoUpperCaseDigitsPerByteAndNoTerminator) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The explicit lengths keep zero bytes in the data; without one, the last string would end
  // before its first byte.
  const Case cases[] = {{std::string("\x01\xAB", 2), "X'01AB'"},
                        {"", "X''"},
                        {std::string("\x00\xff\x10", 3), "X'00FF10'"}};
  for (const Case& c : cases) {
    char* text = nullptr;
    int length = -1;
    vhhex_literal_text(c.bytes.data(), static_cast<int>(c.bytes.size()), &text, &length);
    // Two digits per byte plus the X and two quotes: 3 bytes give 9, none gives 3.
    ASSERT_EQ(length, static_cast<int>(c.bytes.size() * 2 + 3));
    EXPECT_EQ(std::string(text, length), c.text);
    EXPECT_EQ(vhmem_block_size(text), length) << "exactly length * 2 + 3 bytes are taken";
  }
}

TEST_F(HexForms, DumpSizeIsTheLengthForPrintableBytesElseWholeLines) {
  struct Case {
    std::string data;
    int size;
    int hex;
  };
  // A line of 79 covers up to 24 bytes, so 25 bytes need 2 * 79 = 158. One unprintable byte, even
  // the last, turns the whole record to hexadecimal.
  const Case cases[] = {
      {"hello ~", 7, 0},
      {std::string(25, '\x01'), 158, 1},
      {std::string(24, 'a') + '\x7f', 158, 1},
      {std::string(24, '\x1f'), 79, 1},
      {std::string("\x80"), 79, 1},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    char given[8];
    char* buffer = given;
    int size = sizeof given;
    int hex = -1;
    vhhex_dump_size(c.data.data(), static_cast<int>(c.data.size()), &buffer, &size, &hex);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(hex, c.hex);
    if (c.size <= static_cast<int>(sizeof given)) {
      EXPECT_EQ(buffer, given) << "a large enough buffer is kept";
    } else {
      ASSERT_NE(buffer, given);
      EXPECT_GE(vhmem_block_size(buffer), c.size);
    }
  }
}

}  // namespace
