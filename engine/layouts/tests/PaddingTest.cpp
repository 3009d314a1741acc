// The pad character in a target's encoding and buffers filled with it.
#include "engine/layouts/Padding.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/tests/InvocationFixture.h"

namespace TALVANE_UNITY_ID {

class Padding : public InvocationTest {};

TEST_F(Padding, ThePadCharacterIsTakenIntoTheTargetsEncoding) {
  struct Case {
    int32_t encoding;
    std::string bytes;  // empty: none, the byte itself is ASCII
  };
  const Case cases[] = {
      {8, ""},
      {kEncodingEbcdic, std::string("\x40", 1)},
      {kEncodingUtf16BE, std::string("\0 ", 2)},
      {kEncodingUtf16LE, std::string(" \0", 2)},
  };
  for (const Case& c : cases) {
    const char* bytes = nullptr;
    // Starting at -1 shows that the call sets the length even when it gives no bytes: left at -1,
    // the cast to size_t would ask for a huge string and the constructor would throw.
    int32_t length = -1;
    padding_character_in_encoding(' ', c.encoding, &bytes, &length);
    EXPECT_EQ(std::string(bytes != nullptr ? bytes : "", static_cast<size_t>(length)), c.bytes)
        << c.encoding;
  }
  const char* bytes = nullptr;
  int32_t length = 0;
  // The death runs in a child process, and its error output has to match "Padding".
  EXPECT_DEATH(padding_character_in_encoding(' ', 9, &bytes, &length), "Padding");
}

TEST_F(Padding, APatternRepeatsWithItsLastCopyCutAndAFillByteOtherwise) {
  char buffer[7];
  // Seven bytes take three copies of "ab" and the first byte of a fourth; the fill byte '*' goes
  // unused while there is a pattern.
  padding_fill_with('*', "ab", 2, buffer, 7);
  EXPECT_EQ(std::string(buffer, 7), "abababa");
  // Only five bytes are filled, so the "ba" at the end is left from the call before and shows that
  // nothing is written past the given length.
  padding_fill_with('*', nullptr, 0, buffer, 5);
  EXPECT_EQ(std::string(buffer, 7), "*****ba");
}

}  // namespace TALVANE_UNITY_ID
