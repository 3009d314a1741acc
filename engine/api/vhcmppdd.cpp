// Packed-decimal comparison of the key compare: two numbers of one length, digits two to a byte,
// the sign in the low nibble of the last byte. Nibbles B and D (and 3, 5 with them) are negative;
// a negative zero compares equal to a positive one.
#include "talvane/vhutil.h"

namespace {

// Sign class by the low three bits of the sign nibble: 0 negative, 1 positive.
constexpr int kSignClass[8] = {1, 1, 1, 0, 1, 0, 1, 1};

int signClass(const unsigned char* number, int length) {
  const unsigned char last = number[length - 1];
  int sign = kSignClass[last & 7];
  if (sign == 0 && (last & 0xF0) == 0) {
    int i = 0;
    while (i < length - 1 && number[i] == 0) ++i;
    if (i == length - 1) sign = 1;  // -0 is 0
  }
  return sign;
}

}  // namespace

int vhcmppdd(const unsigned char* first, int first_length, const unsigned char* second,
             int second_length) {
  // A caller's empty or missing number has no sign byte: nothing to order, nothing read.
  if (first == nullptr || second == nullptr || first_length < 1 || second_length < 1) return 0;
  const int firstSign = signClass(first, first_length);
  const int secondSign = signClass(second, second_length);
  if (firstSign != secondSign) return firstSign == 0 ? -1 : 1;
  // The digit bytes before the sign bytes, aligned on the right. A caller that gives two lengths
  // has the shorter number read as if padded with leading zeros, never past its end.
  const int longest = first_length > second_length ? first_length : second_length;
  auto digitByte = [longest](const unsigned char* number, int length, int i) {
    const int at = i - (longest - length);
    return at < 0 ? 0 : static_cast<int>(number[at]);
  };
  int result = 0;
  for (int i = 0; i < longest - 1 && result == 0; ++i) {
    const int a = digitByte(first, first_length, i), b = digitByte(second, second_length, i);
    if (a != b) result = a < b ? -1 : 1;
  }
  if (result == 0) {
    const int a = first[first_length - 1] >> 4;
    const int b = second[second_length - 1] >> 4;
    if (a != b) result = a < b ? -1 : 1;
  }
  return firstSign == 0 ? -result : result;
}
