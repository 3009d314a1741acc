// Comparison by data type; see vhcmptyp.h.
#include "engine/conversions/vhcmptyp.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/definitions/vhkeyrtn.h"
#include "talvane/vhutil.h"

namespace {

// memcmp promises only the sign of its result, so it is reduced to the -1, 0, 1 that callers are
// told to expect.
int sign(int difference) { return difference < 0 ? -1 : difference > 0 ? 1 : 0; }

// Builds the number from the last byte down, as the least significant byte comes first: bytes 01
// 02 give 0x0201, or 513. The length may be at most 8, or high bytes would be shifted out.
uint64_t cmpLoadUnsigned(const void* value, int32_t length) {
  const auto* in = static_cast<const unsigned char*>(value);
  uint64_t result = 0;
  for (int32_t i = length - 1; i >= 0; --i) result = (result << 8) | in[i];
  return result;
}

// Uses only the less-than operator, so two floating-point operands of which one is not a number
// fail both tests and come out as equal.
template <class T>
int compareOrdered(T a, T b) {
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

}  // namespace

int vh_compare_bytes(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  const int32_t common = aLength < bLength ? aLength : bLength;
  if (common > 0) {
    int result = std::memcmp(a, b, static_cast<size_t>(common));
    if (result != 0) return sign(result);
  }
  // Reached when the common part is equal or empty: "AB" against "ABC" gives -1, two empty strings
  // give 0.
  return compareOrdered(aLength, bLength);
}

int vh_compare_padded(const void* a, int32_t aLength, const void* b, int32_t bLength,
                      unsigned char pad, int32_t* unexamined) {
  const int32_t common = aLength < bLength ? aLength : bLength;
  if (unexamined != nullptr) *unexamined = 0;
  if (common > 0) {
    int result = std::memcmp(a, b, static_cast<size_t>(common));
    if (result != 0) {
      // The difference lay in the common part, so the whole tail of the longer string went unread.
      if (unexamined != nullptr) *unexamined = (aLength > bLength ? aLength : bLength) - common;
      return sign(result);
    }
  }
  const bool aLonger = aLength > bLength;
  const auto* tail = static_cast<const unsigned char*>(aLonger ? a : b);
  const int32_t longer = aLonger ? aLength : bLength;
  for (int32_t i = common; i < longer; ++i) {
    if (tail[i] == pad) continue;
    // With a longer length of 6 and the deciding byte at index 4, one byte is left unread.
    if (unexamined != nullptr) *unexamined = longer - i - 1;
    int longerIsHigher = tail[i] > pad ? 1 : -1;
    // The tail result is stated for the longer string, so it is turned round when that string is
    // b.
    return aLonger ? longerIsHigher : -longerIsHigher;
  }
  return 0;
}

// After equal signs, one byte comparison orders the magnitudes: the big-endian digit count comes
// first, so more integer digits rank higher, then the digits follow. This needs integer parts
// without leading zeros. Padding with '0' makes 1.5 and 1.50 equal.
int vh_compare_xen(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  if (x[0] != y[0]) return x[0] < y[0] ? -1 : 1;
  int result = vh_compare_padded(a, aLength, b, bLength, '0', nullptr);
  // Of two negative values the one with the larger magnitude is lower.
  return x[0] == 0 ? -result : result;
}

// The digits are compared over a's length, so b must be at least as long. Signs decide before
// digits, which ranks a minus zero below a plus zero.
int vh_compare_separate_sign(const void* a, int32_t aLength, const void* b, int32_t) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  if (x[0] != y[0]) return x[0] == '+' ? 1 : y[0] == '+' ? -1 : sign(x[0] - y[0]);
  int result = aLength > 1 ? sign(std::memcmp(x + 1, y + 1, static_cast<size_t>(aLength - 1))) : 0;
  return x[0] == '-' ? -result : result;
}

// b must have at least a's length; its own length is not consulted.
int vh_compare_digit_strings(const void* a, int32_t aLength, const void* b, int32_t) {
  return aLength > 0 ? sign(std::memcmp(a, b, static_cast<size_t>(aLength))) : 0;
}

int vh_compare_packed(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  return vhcmppdd(static_cast<const unsigned char*>(a), aLength,
                  static_cast<const unsigned char*>(b), bLength);
}

// In two's complement, values with the same sign bit order like unsigned numbers: in one byte, -1
// is FF and -2 is FE, and FF is higher. Only differing signs need a decision here.
int vhcmpsi(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  if (aLength > 8) vhinterr("VHCMPSI", 1);
  // The sign bit sits in the last byte. b's is looked up at a's length, so both values must share
  // one length.
  const unsigned char aTop = static_cast<const unsigned char*>(a)[aLength - 1] & 0x80;
  const unsigned char bTop = static_cast<const unsigned char*>(b)[aLength - 1] & 0x80;
  if (aTop == bTop) return vhcmpui(a, aLength, b, bLength);
  return aTop != 0 ? -1 : 1;
}

// b's length is only checked against the limit of 8; the load of b uses a's length.
int vhcmpui(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  if (aLength > 8 || bLength > 8) vhinterr("VHCMPUI", 2);
  if (aLength == 0) vhinterr("VHCMPUI", 1);
  // Both values have a's length; as numbers they order as their most significant bytes first.
  return compareOrdered(cmpLoadUnsigned(a, aLength), cmpLoadUnsigned(b, aLength));
}

int vh_compare_float(const void* a, int32_t, const void* b, int32_t) {
  float x, y;
  // Copied instead of dereferenced, because a field in a record need not be aligned.
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return compareOrdered(x, y);
}

int vh_compare_double(const void* a, int32_t, const void* b, int32_t) {
  double x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return compareOrdered(x, y);
}

// These four let vhcmfpt hand out a routine for such a type; the error comes only when two values
// are actually compared.
int vhcmpgf(const void*, int32_t, const void*, int32_t) { vhinterr("VHCMPGF", 1); }
int vhcmphf(const void*, int32_t, const void*, int32_t) { vhinterr("VHCMPHF", 1); }
int vhcmpsf(const void*, int32_t, const void*, int32_t) { vhinterr("VHCMPSF", 1); }
int vhcmptf(const void*, int32_t, const void*, int32_t) { vhinterr("VHCMPTF", 1); }

int vh_compare_bit_values(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  return vh_compare_bits(static_cast<const unsigned char*>(a), aLength,
                         static_cast<const unsigned char*>(b), bLength, 0);
}
