// Short copies: every length a branch of the copy takes, at every alignment of both areas, gives
// what memcpy gives and writes nothing beside the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "common/Generic/Utilities/ShortByteCopy.h"

namespace TALVANE_UNITY_ID {

// Each case runs all lengths from 0 to its longest with 8 source and 8 target offsets, 64
// placements per length. Length 0 must leave the target untouched.
TEST(ShortByteCopy, EveryLengthCopiesWhatMemcpyCopiesAndNothingBeside) {
  using Copy = void (*)(unsigned char*, const unsigned char*, uint32_t);
  struct Case {
    const char* name;
    Copy copy;
    uint32_t longest;
  };
  const Case cases[] = {
      {"copyShortBytes", &copyShortBytes, 48},
      {"copyBytesUpTo32 without a call", &copyBytesUpTo32<false>, 32},
      {"copyBytesOfKind",
       [](unsigned char* to, const unsigned char* from, uint32_t n) {
         copyBytesOfKind<true>(to, from, n, shortCopyKind(n));
       },
       48},
      {"copyBytesOfKind without a call",
       [](unsigned char* to, const unsigned char* from, uint32_t n) {
         copyBytesOfKind<false>(to, from, n, shortCopyKind(n));
       },
       32},
  };
  unsigned char source[96];
  // Since 7 is odd, the 96 values taken modulo 256 are all distinct, and none equals the 0xEE
  // fill. A byte taken from the wrong place or written outside the target therefore shows up.
  for (unsigned i = 0; i < sizeof source; ++i) source[i] = static_cast<unsigned char>(7 * i + 1);
  for (const Case& c : cases) {
    for (uint32_t n = 0; n <= c.longest; ++n) {
      for (uint32_t from = 0; from < 8; ++from) {
        for (uint32_t to = 0; to < 8; ++to) {
          unsigned char copied[96];
          unsigned char wanted[96];
          std::memset(copied, 0xEE, sizeof copied);
          std::memset(wanted, 0xEE, sizeof wanted);
          // The copy starts 16 to 23 bytes in and ends at byte 71 at the latest, which leaves
          // filled margins on both sides for the full-array comparison to check.
          c.copy(copied + 16 + to, source + from, n);
          std::memcpy(wanted + 16 + to, source + from, n);
          ASSERT_EQ(std::memcmp(copied, wanted, sizeof copied), 0)
              << c.name << ": length " << n << ", from " << from << ", to " << to;
        }
      }
    }
  }
}

}  // namespace TALVANE_UNITY_ID
