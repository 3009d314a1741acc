// Literals converted into the form of the fields they meet, unsigned resizing, key type
// numbers and the invocation's pointer stack.
#include <cstring>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhicvdt.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

// Checks that a literal is accepted for a field only when the field's type can hold it, with
// vhicvdt answering 1 or 0 and its last argument turning a failure into a stop of the process.
// Unsigned resizing, the key type numbers and the pointer stack are checked separately, each by
// direct calls.
class LiteralConversionTest : public DefinitionsTest {};

TEST_F(LiteralConversionTest, FourByteFloatTakesOnlyExactLiterals) {
  struct Case {
    int32_t value;
    // A single has 24 significant bits, so 2^24 = 16777216 fits, while 16777217 needs a 25th bit
    // and is refused.
    int ok;
  } cases[] = {{16777216, 1}, {16777217, 0}, {-16777216, 1}, {-16777217, 0}, {3, 1}};
  for (const auto& c : cases) {
    unsigned char target[4] = {};
    EXPECT_EQ(vhicvdt(8, nullptr, &c.value, 4, 10, nullptr, target, 4, 0), c.ok) << c.value;
  }
  const int32_t exact = 16777216;
  unsigned char target[4] = {};
  ASSERT_EQ(vhicvdt(8, nullptr, &exact, 4, 10, nullptr, target, 4, 0), 1);
  // These are the bytes of 0x4B800000, low byte first: exponent 151 - 127 = 24 and an empty
  // fraction, which is 2^24. The expected order assumes a little-endian machine.
  EXPECT_EQ(Bytes(target, target + 4), (Bytes{0x00, 0x00, 0x80, 0x4B}));

  const double tooLarge = 1.0e39;
  EXPECT_EQ(vhicvdt(11, nullptr, &tooLarge, 8, 10, nullptr, target, 4, 0), 0);
  const double tenth = 0.1;  // no float holds it exactly
  EXPECT_EQ(vhicvdt(11, nullptr, &tenth, 8, 10, nullptr, target, 4, 0), 0);
  const double half = 0.5;
  EXPECT_EQ(vhicvdt(11, nullptr, &half, 8, 10, nullptr, target, 4, 0), 1);
}

TEST_F(LiteralConversionTest, OverflowFailsQuietlyAndStopsWhenAsked) {
  const int32_t big = 70000;
  unsigned char two[2];
  int result = -1;
  // Running inside call() also captures any numbered error, so the test can tell a plain refusal
  // from a raised message.
  CallOutcome outcome =
      call([&](StateRecord*) { result = vhicvdt(8, nullptr, &big, 4, 8, nullptr, two, 2, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(outcome.result.errorNumber, 0);
  const int32_t small = 300;
  EXPECT_EQ(vhicvdt(8, nullptr, &small, 4, 9, nullptr, two, 2, 0), 1);
  uint16_t v = 0;
  std::memcpy(&v, two, 2);
  EXPECT_EQ(v, 300);
  EXPECT_DEATH(vhicvdt(8, nullptr, &big, 4, 8, nullptr, two, 2, 1), "VHICVDT");
}

TEST_F(LiteralConversionTest, UnsignedResizeKeepsLowBytesOrSaturates) {
  const uint32_t fits = 0x0000FFFF;
  const uint32_t wide = 0x00010000;
  uint16_t out = 0;
  ConversionStatus quiet{0, -1, -1};
  EXPECT_EQ(vh_uint_resize(&fits, 4, &out, 2, &quiet), 42);
  EXPECT_EQ(out, 0xFFFF);
  // The previous result was also 0xFFFF, so without this reset an untouched target would pass.
  out = 0;
  EXPECT_EQ(vh_uint_resize(&wide, 4, &out, 2, &quiet), 72);
  // The low two bytes of 0x00010000 are zero, so 0xFFFF shows the value was capped and not cut.
  EXPECT_EQ(out, 0xFFFF);
  // Starting from all ones shows that widening clears the upper bytes.
  uint64_t longer = ~0ull;
  EXPECT_EQ(vh_uint_resize(&wide, 4, &longer, 8, &quiet), 42);
  EXPECT_EQ(longer, 0x00010000ull);
}

TEST_F(LiteralConversionTest, KeyTypesByCodeAndLength) {
  struct Case {
    int32_t code, length, type;
  } cases[] = {{0, 10, 0},  {1, 5, 0},  {20, 0, 0},  {6, 4, 1},   {8, 1, 2},   {8, 8, 5},
               {8, 16, 6},  {9, 2, 8},  {9, 4, 9},   {10, 4, 12}, {10, 8, 14}, {11, 8, 13},
               {19, 3, 25}};
  for (const auto& c : cases) EXPECT_EQ(vh_key_type(c.code, c.length), c.type) << c.code;
  // Types 8 to 11 map by length as well as code, and an integer length with no key type, such as
  // 3, stops the process.
  EXPECT_DEATH(vh_key_type(8, 3), "VHIKTYP");
  EXPECT_EQ(vh_int_key_narrowable(8, 2), 1);
  EXPECT_EQ(vh_int_key_narrowable(9, 1), 0);
  EXPECT_EQ(vh_int_key_narrowable(6, 4), 0);
}

TEST_F(LiteralConversionTest, PointerStackGrowsAndEmpties) {
  // The vector gets its full size at once, so the addresses pushed stay valid until they are
  // popped in reverse order.
  std::vector<int> items(40);
  EXPECT_EQ(vh_descriptor_stack_top(), nullptr);
  for (auto& i : items) vh_descriptor_stack_push(&i);
  EXPECT_EQ(vh_descriptor_stack_top(), &items.back());
  for (auto it = items.rbegin(); it != items.rend(); ++it) EXPECT_EQ(vh_descriptor_stack_pop(), &*it);
  // Popping an empty stack gives null and does not stop.
  EXPECT_EQ(vh_descriptor_stack_pop(), nullptr);
}

}  // namespace TALVANE_UNITY_ID
