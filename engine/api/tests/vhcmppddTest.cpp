// Packed-decimal comparison, checked against the decimal values the bytes stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "talvane/vhutil.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Packs value into length bytes with the given sign nibble (digits right-aligned).
Bytes pack(long long value, int length, int signNibble) {
  // The length must be at least 1, and the value must fit in 2 * length - 1 digits, because higher
  // digits are dropped without notice.
  Bytes out(length, 0);
  // Negated as an unsigned number, so that even the lowest long long has a valid magnitude.
  unsigned long long magnitude = value < 0 ? -static_cast<unsigned long long>(value) : value;
  // The last byte holds the units digit above the sign. For -123 in two bytes with sign D this
  // gives 0x3D and leaves 12 for the loop.
  out[length - 1] = static_cast<unsigned char>(((magnitude % 10) << 4) | signNibble);
  magnitude /= 10;
  for (int i = length - 2; i >= 0; --i) {
    // Digits come off from the right, so the low half of a byte is filled before the high half: 12
    // gives 2, then 1, and the byte is 0x12.
    out[i] = static_cast<unsigned char>(magnitude % 10);
    magnitude /= 10;
    out[i] |= static_cast<unsigned char>((magnitude % 10) << 4);
    magnitude /= 10;
  }
  return out;
}

int compare(const Bytes& a, const Bytes& b) {
  return vhcmppdd(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

TEST(PackedDecimalCompare, SignsAndZeros) {
  struct Case {
    Bytes first;
    Bytes second;
    int expected;
  };
  const Case cases[] = {
      {{0x0C}, {0x0D}, 0},                 // +0 and -0
      {{0x00, 0x0D}, {0x00, 0x0F}, 0},     // -0 and unsigned 0
      {{0x5D}, {0x3D}, -1},                // -5 < -3
      {{0x5C}, {0x3C}, 1},                 // 5 > 3
      {{0x1D}, {0x0C}, -1},                // -1 < 0
      {{0x0C}, {0x1B}, 1},                 // 0 > -1 (B is negative)
      {{0x01, 0x0D}, {0x00, 0x9C}, -1},    // -10 < 9
      {{0x12, 0x3F}, {0x12, 0x3C}, 0},     // F and C are both positive
      {{0x12, 0x3A}, {0x12, 0x3E}, 0},     // so are A and E
      {{0x99, 0x9D}, {0x00, 0x1D}, -1},    // -999 < -1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare(c.first, c.second), c.expected)
        << static_cast<int>(c.first.back()) << " vs " << static_cast<int>(c.second.back());
    // Swapping the operands must turn the answer round, which catches a comparison that treats its
    // two sides differently.
    EXPECT_EQ(compare(c.second, c.first), -c.expected);
  }
}

TEST(PackedDecimalCompare, OrdersAsTheDecimalValues) {
  // A fixed seed, so that a failing pair comes up again on the next run.
  std::mt19937_64 random(7);
  const int positive[] = {0x0A, 0x0C, 0x0E, 0x0F};
  const int negative[] = {0x0B, 0x0D};
  for (int length : {1, 2, 5, 8}) {
    long long limit = 1;
    // The limit is ten to the number of digits. Two bytes hold three digits, so values run from
    // -999 to 999; eight bytes hold fifteen, which still fits a long long.
    for (int i = 0; i < 2 * length - 1; ++i) limit *= 10;
    std::uniform_int_distribution<long long> value(-(limit - 1), limit - 1);
    for (int i = 0; i < 2000; ++i) {
      long long a = value(random);
      // Every fourth pair has equal magnitudes and opposite signs, so the sign alone must decide.
      long long b = i % 4 == 0 ? -a : value(random);
      // The sign nibble is picked at random among those of the same meaning, so equal values with
      // different bytes must still compare equal. Zero takes a positive one here.
      int signA = a < 0 ? negative[random() % 2] : positive[random() % 4];
      int signB = b < 0 ? negative[random() % 2] : positive[random() % 4];
      int expected = a < b ? -1 : (a > b ? 1 : 0);
      ASSERT_EQ(compare(pack(a, length, signA), pack(b, length, signB)), expected)
          << a << " vs " << b << " in " << length << " bytes";
    }
  }
}

// Numbers of two lengths: the shorter is read within its own bytes and compares by its value.
TEST(PackedDecimalCompare, NumbersOfTwoLengthsCompareByValueWithinTheirBytes) {
  std::mt19937_64 random(11);
  // The shorter number appears on either side, so both directions of the length difference are
  // covered.
  const int lengths[][2] = {{1, 3}, {3, 1}, {2, 8}, {8, 5}};
  for (const auto& pair : lengths) {
    for (int i = 0; i < 500; ++i) {
      long long limit[2];
      for (int side = 0; side < 2; ++side) {
        limit[side] = 1;
        for (int d = 0; d < 2 * pair[side] - 1; ++d) limit[side] *= 10;
      }
      long long a = static_cast<long long>(random() % limit[0]) * (random() % 2 ? 1 : -1);
      // Every third time the same value is used on both sides if it fits the second length, as
      // equal values would be rare by chance. For lengths 3 and 1 that means a value from -9 to 9.
      long long b = i % 3 == 0 && a < limit[1] && -a < limit[1]
                        ? a
                        : static_cast<long long>(random() % limit[1]) * (random() % 2 ? 1 : -1);
      // Each number in a block of exactly its own length, so a read past it is caught.
      Bytes packedA = pack(a, pair[0], a < 0 ? 0x0D : 0x0C);
      Bytes packedB = pack(b, pair[1], b < 0 ? 0x0D : 0x0C);
      std::unique_ptr<unsigned char[]> first(new unsigned char[packedA.size()]);
      std::unique_ptr<unsigned char[]> second(new unsigned char[packedB.size()]);
      std::copy(packedA.begin(), packedA.end(), first.get());
      std::copy(packedB.begin(), packedB.end(), second.get());
      const int expected = a < b ? -1 : (a > b ? 1 : 0);
      ASSERT_EQ(vhcmppdd(first.get(), pair[0], second.get(), pair[1]), expected)
          << a << " in " << pair[0] << " bytes vs " << b << " in " << pair[1];
    }
  }
}

// A missing or empty operand is not read: nothing to order.
TEST(PackedDecimalCompare, MissingOrEmptyOperandsCompareEqualWithoutBeingRead) {
  // Read in both its bytes this is +1, so treating a missing partner as zero would give a nonzero
  // answer and fail the check.
  const unsigned char z[] = {0x00, 0x1C};
  struct Case {
    const unsigned char* first;
    int firstLength;
    const unsigned char* second;
    int secondLength;
  };
  const Case cases[] = {
      {nullptr, 3, z, 1}, {z, 2, nullptr, 2}, {nullptr, 0, nullptr, 0},
      {z, 0, z, 2},       {z, 2, z, -4},      {nullptr, -1, z, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vhcmppdd(c.first, c.firstLength, c.second, c.secondLength), 0)
        << c.firstLength << " " << c.secondLength;
  }
}

}  // namespace
