// Packed decimal multiplication; see vhpackmul.h.
#include "engine/conversions/vhpackmul.h"

#include <cstring>

#include "engine/conversions/vhcvstat.h"

namespace {

// Multiplies packed decimals digit by digit, with no binary integer holding a whole operand or
// product. Both operands are split into digit arrays, the column products are summed and carried,
// and the digits are packed from the target's right end. An outer routine turns the 0 of a failed
// multiplication into a conversion code.
constexpr int kMaxDigits = 63;
constexpr int kMsgPackedOverflow = 29;  // PDOVF

// The digits of a packed decimal, most significant first; -1 for a bad half-byte.
int32_t unpack(const unsigned char* bytes, int32_t length, unsigned char* digits, bool* negative) {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int high = bytes[i] >> 4;
    const int low = bytes[i] & 0x0F;
    if (high > 9) return -1;
    digits[n++] = static_cast<unsigned char>(high);
    // The last byte's low half is the sign and is not checked as a digit, so length bytes yield 2
    // * length - 1 digits.
    if (i + 1 < length) {
      if (low > 9) return -1;
      digits[n++] = static_cast<unsigned char>(low);
    } else {
      *negative = low == 0x0D || low == 0x0B;
    }
  }
  return n;
}

}  // namespace

int vh_packed_multiply(const void* first, int32_t firstLength, const void* second,
                       int32_t secondLength, void* out, int32_t outLength) {
  auto* target = static_cast<unsigned char*>(out);
  if (outLength <= 0) return 0;
  std::memset(target, 0, static_cast<size_t>(outLength));
  // Positive zero is stored before the checks, so each later return of 0 leaves a valid number.
  target[outLength - 1] = 0x0C;
  // 32 bytes unpack to 63 digits, which is kMaxDigits; longer operands would overrun a and b.
  if (firstLength <= 0 || secondLength <= 0 || firstLength > 32 || secondLength > 32) return 0;
  unsigned char a[kMaxDigits + 1];
  unsigned char b[kMaxDigits + 1];
  bool negativeA = false;
  bool negativeB = false;
  const int32_t na = unpack(static_cast<const unsigned char*>(first), firstLength, a, &negativeA);
  const int32_t nb = unpack(static_cast<const unsigned char*>(second), secondLength, b, &negativeB);
  if (na < 0 || nb < 0) return 0;
  // Schoolbook product, least significant digit at index 0.
  unsigned int product[2 * kMaxDigits + 2] = {};
  for (int32_t i = 0; i < na; ++i) {
    for (int32_t j = 0; j < nb; ++j) product[(na - 1 - i) + (nb - 1 - j)] += a[i] * b[j];
  }
  const int32_t width = na + nb;
  for (int32_t k = 0; k < width; ++k) {
    product[k + 1] += product[k] / 10;
    product[k] %= 10;
  }
  const int32_t room = 2 * outLength - 1;
  // Leading zeros may exceed the room; only a nonzero digit there is an overflow.
  for (int32_t k = room; k < width; ++k) {
    if (product[k] != 0) return 0;
  }
  bool zero = true;
  for (int32_t k = 0; k < room && k < width; ++k) {
    if (product[k] != 0) zero = false;
    // Digit k sits in half-byte (room - 1 - k) counted from the left.
    const int32_t half = room - 1 - k;
    // With outLength 2, room is 3: digit 0 goes to half 2, the high half of byte 1, beside the
    // sign.
    const auto d = static_cast<unsigned char>(product[k]);
    target[half / 2] |= static_cast<unsigned char>((half % 2 == 0) ? d << 4 : d);
  }
  // A zero product takes 0x0C even when the operand signs differ.
  target[outLength - 1] = static_cast<unsigned char>((target[outLength - 1] & 0xF0) |
                                                     (!zero && negativeA != negativeB ? 0x0D : 0x0C));
  return 1;
}

int vhipdml(const void* first, int32_t firstLength, const void* second, int32_t secondLength,
            void* out, int32_t outLength, const ConversionStatus* status) {
  if (vh_packed_multiply(first, firstLength, second, secondLength, out, outLength) == 1) {
    return kConversionSuccess;
  }
  return vh_conversion_result(kMsgPackedOverflow, status);
}
