// Arithmetic on field values; see vharith.h.
//
// Binary integers are added and multiplied within their own bytes (a 1- to 8-byte value is
// widened to 64 bits and the result checked against the range of its length), so no routine
// reads or writes past an operand. Decimal digit strings are added and multiplied from the
// right with a carry, and divided by the count digit by digit with the remainder carried.
#include "engine/conversions/vharith.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/conversions/vhcvbi.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// A DigitBuffer of up to this many characters stays inside the object, and a larger one goes to
// the heap. It sets where the digits live, not how long a value may be.
constexpr int32_t kLocalDigits = 640;

// Byte 0 is the least significant, whatever the byte order of the machine: the bytes 34 12 (hex)
// give 0x1234. The length must be at most 8, and the callers see to that.
uint64_t loadUnsigned(const void* value, int32_t length) {
  const auto* in = static_cast<const unsigned char*>(value);
  uint64_t result = 0;
  for (int32_t i = length - 1; i >= 0; --i) result = (result << 8) | in[i];
  return result;
}

// The left shift brings the value's own sign bit up to bit 63 and the arithmetic right shift
// copies it down again. The single byte 0xFF is shifted by 56 and comes back as -1. A length of 0
// would shift by 64, which is undefined, so the range 1 to 8 is checked before every call.
int64_t loadSigned(const void* value, int32_t length) {
  const int shift = 64 - 8 * length;
  return static_cast<int64_t>(loadUnsigned(value, length) << shift) >> shift;
}

// Bytes of the value above the length are dropped without a word, so a caller that must notice
// overflow tests the range itself.
void storeLittleEndian(uint64_t value, void* target, int32_t length) {
  auto* out = static_cast<unsigned char*>(target);
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(const char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!isDigit(digits[i])) return false;
  }
  return true;
}

// An empty string counts as zero, so a value that is only a sign byte is treated like any other
// zero.
bool allZeroDigits(const char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] != '0') return false;
  }
  return true;
}

// a += b over count digits from the right; true when a carry leaves the left.
bool addDigits(char* a, const char* b, int32_t count) {
  // Both strings must hold only digits. 7 + 8 with a carry of 1 makes 16, which writes '6' and
  // carries 1. When the last carry is lost, a already holds the shortened sum, so callers that
  // report overflow overwrite it.
  int carry = 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    int sum = (a[i] - '0') + (b[i] - '0') + carry;
    carry = sum >= 10 ? 1 : 0;
    a[i] = static_cast<char>('0' + sum - 10 * carry);
  }
  return carry != 0;
}

// out = larger - smaller over count digits (larger >= smaller as magnitudes).
void subtractDigits(const char* larger, const char* smaller, char* out, int32_t count) {
  // Both digits of a place are read before that place of out is written, so out may be either
  // operand, as the callers here rely on. 3 - 7 gives -4, which writes '6' and borrows 1 from the
  // next place.
  int borrow = 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    int difference = (larger[i] - '0') - (smaller[i] - '0') - borrow;
    borrow = difference < 0 ? 1 : 0;
    out[i] = static_cast<char>('0' + difference + 10 * borrow);
  }
}

// A digit work area on the stack, or on the heap for very long values.
class DigitBuffer {
 public:
  // data_ may point into the object's own array, so a buffer has to stay where it was constructed.
  // The characters start out uninitialized, and each user fills the places it later reads.
  explicit DigitBuffer(int32_t size) : data_(local_) {
    if (size > kLocalDigits) {
      large_.reset(new char[static_cast<size_t>(size)]);
      data_ = large_.get();
    }
  }
  char* data() { return data_; }

 private:
  char local_[kLocalDigits];
  std::unique_ptr<char[]> large_;
  char* data_;
};

// The signed sum of two separate-sign values (signs '+' or '-') into target; 42 or 73.
int addSignedDigits(char* target, char targetSign, const char* source, char sourceSign,
                    int32_t length) {
  // The length counts the sign byte, so a value of length 1 has no digits at all.
  const int32_t count = length - 1;
  char* digits = target + 1;
  if (targetSign == sourceSign) {
    if (addDigits(digits, source + 1, count)) {
      // addDigits has already changed the target in place, so on overflow the partial sum is
      // replaced by a plus zero.
      target[0] = '+';
      std::memset(digits, '0', static_cast<size_t>(count));
      return kConversionDecimalOverflow;
    }
    target[0] = targetSign;
  } else {
    // Digit strings of equal length order as bytes just as they do as numbers, so memcmp finds the
    // larger magnitude. The smaller is taken from it and the larger one's sign is kept: -5 + 7
    // goes to the second branch and gives +2.
    int order = count > 0 ? std::memcmp(digits, source + 1, static_cast<size_t>(count)) : 0;
    if (order >= 0) {
      subtractDigits(digits, source + 1, digits, count);
      target[0] = targetSign;
    } else {
      subtractDigits(source + 1, digits, digits, count);
      target[0] = sourceSign;
    }
  }
  // Equal magnitudes of opposite sign leave the target's sign in place, so -5 + 5 would end as a
  // minus zero without this line.
  if (allZeroDigits(digits, count)) target[0] = '+';
  return kConversionSuccess;
}

// A blank sign is accepted here, and a lone sign byte passes as well because allDigits holds for
// an empty string.
bool validSeparate(const char* value, int32_t length) {
  return length >= 1 && (value[0] == ' ' || value[0] == '+' || value[0] == '-') &&
         allDigits(value + 1, length - 1);
}

// Adds a value of an embedded or trailing sign code through the leading separate sign form.
int addThroughSeparate(int32_t code, void* target, const void* source, int32_t length,
                       ConversionStatus* status) {
  // A trailing separate sign already has a byte of its own, so moving it to the front keeps the
  // length. The other codes that come here share a byte between sign and digit and need one more:
  // 5 embedded bytes become a sign and 5 digits.
  const int32_t hubLength = code == kTypeTrailingSeparate ? length : length + 1;
  char targetHub[64];
  char sourceHub[64];
  // The two work areas are of fixed size, so this bounds the operands: 64 bytes with a trailing
  // separate sign, 63 bytes for the other codes. It has to come before the first conversion writes
  // into them.
  if (hubLength > static_cast<int32_t>(sizeof targetHub)) vhinterr("VHADDFLD", 1);
  // The conversions and the inner addition work with this status. The caller's own is used once,
  // for the final result, so a failure halfway is not passed to it a second time.
  ConversionStatus inner = vh_private_conversion_status();
  ConversionRoutine toHub = vhcvfix(code, length, kTypeLeadingSeparate, hubLength);
  ConversionRoutine fromHub = vhcvfix(kTypeLeadingSeparate, hubLength, code, length);
  // Both operands are converted before either result is looked at. When both fail, the target's
  // code is the one returned.
  int code1 = toHub(target, length, targetHub, hubLength, &inner);
  int code2 = toHub(source, length, sourceHub, hubLength, &inner);
  int result = code1 != kConversionSuccess ? code1 : code2;
  if (result == kConversionSuccess) {
    result = vh_add_separate_sign(targetHub, sourceHub, hubLength, &inner);
  }
  if (result == kConversionSuccess) result = fromHub(targetHub, hubLength, target, length, &inner);
  if (result != kConversionSuccess) {
    // The zero of the code: '0' digits with the plus sign where the code carries it.
    auto* out = static_cast<char*>(target);
    // This runs after any failure, including one in the conversion back, which may already have
    // written to the target. Three bytes of a trailing embedded sign become "00{", while the two
    // Embedded2 codes keep plain '0' digits throughout.
    std::memset(out, '0', static_cast<size_t>(length));
    if (code == kTypeLeadingEmbedded) out[0] = '{';
    if (code == kTypeTrailingEmbedded) out[length - 1] = '{';
    if (code == kTypeTrailingSeparate) out[length - 1] = '+';
  }
  return vh_conversion_result(result, status);
}

// 1 plus, 0 minus, -1 invalid.
int packedSign(unsigned char nibble) {
  // More signs are read than written: packDigits produces only C and D, so an operand signed F
  // comes back as C after an addition.
  switch (nibble) {
    case 0xA: case 0xC: case 0xE: case 0xF: return 1;
    case 0xB: case 0xD: return 0;
    default: return -1;
  }
}

// The digit half-bytes of a packed value as ASCII digits (2n - 1 of them); false when one is
// above 9.
bool unpackDigits(const unsigned char* packed, int32_t length, char* digits) {
  int32_t count = 0;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char high = packed[i] >> 4;
    unsigned char low = packed[i] & 0x0F;
    if (high > 9) return false;
    digits[count++] = static_cast<char>('0' + high);
    // The low half of the last byte is the sign and not a digit; it is left to packedSign. The
    // bytes 12 34 5C give the digits 12345.
    if (i < length - 1) {
      if (low > 9) return false;
      digits[count++] = static_cast<char>('0' + low);
    }
  }
  return true;
}

void packDigits(const char* digits, int32_t length, bool minus, unsigned char* packed) {
  // The reverse of unpackDigits, which takes 2 * length - 1 digits: 12345 with a minus becomes 12
  // 34 5D. The caller must pass false for a zero, since the sign is written as given.
  int32_t count = 0;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char high = static_cast<unsigned char>(digits[count++] - '0');
    unsigned char low = i < length - 1 ? static_cast<unsigned char>(digits[count++] - '0')
                                       : (minus ? 0x0D : 0x0C);
    packed[i] = static_cast<unsigned char>((high << 4) | low);
  }
}

// The count of a multiplication: a 4-byte unsigned integer.
uint32_t multiplierOf(const void* multiplier, int32_t multiplierLength) {
  // Such a count is at most 4294967295, a number of ten digits, which is why the product buffers
  // have room for ten digits more than the multiplicand.
  if (multiplierLength != 4) reportInternalError("vhMultiply", __LINE__);
  return static_cast<uint32_t>(loadUnsigned(multiplier, 4));
}

// digits x multiplier into out (room for count + 10 digits), right-aligned at out + room;
// returns the number of significant product digits (0 for a zero product).
int32_t multiplyDigits(const char* digits, int32_t count, uint32_t multiplier, char* out,
                       int32_t room) {
  // The carry stays below the 32-bit multiplier, so 64 bits hold every step. For "25" times 12, 5
  // * 12 = 60 writes '0' and carries 6, then 2 * 12 + 6 = 30 writes '0' and carries 3, and the
  // loop after it writes the '3' of 300.
  uint64_t carry = 0;
  int32_t written = 0;
  for (int32_t i = count - 1; i >= 0; --i) {
    uint64_t value = static_cast<uint64_t>(digits[i] - '0') * multiplier + carry;
    out[room - 1 - written++] = static_cast<char>('0' + value % 10);
    carry = value / 10;
  }
  while (carry != 0) {
    out[room - 1 - written++] = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  // At least count places have been written by now, and those further left are still
  // uninitialized. Leading zeros are only skipped, not removed: "005" times 2 leaves "010" and
  // returns 2.
  int32_t start = room - written;
  while (start < room && out[start] == '0') ++start;
  return room - start;
}

uint64_t divisorOf(const void* divisor, int32_t divisorLength) {
  // A divisor of zero passes this check, and each dividing routine deals with it in its own way.
  if (divisorLength < 1 || divisorLength > 8) vhinterr("VHDIVIDE", 1);
  return loadUnsigned(divisor, divisorLength);
}

// Whether a remainder rounds the quotient away from zero: twice it reaches the divisor (written
// so that no doubling overflows).
bool roundsUp(uint64_t remainder, uint64_t divisor) {
  // A remainder is below its divisor, so the subtraction cannot wrap. With a divisor of 7,
  // remainder 4 rounds up (4 >= 3) and 3 does not (3 < 4). An exact half, 4 of 8, rounds up too.
  return remainder != 0 && remainder >= divisor - remainder;
}

// digits / divisor, digit by digit: the quotient has count digits; returns the remainder. The
// running remainder is held in 128 bits, so any 64-bit divisor (a count of values) divides.
uint64_t vh_divide_long_digits(const char* digits, int32_t count, uint64_t divisor,
                               char* quotient) {
  // Before each step the remainder is below the divisor, so ten times it plus a digit is below ten
  // times the divisor and the quotient digit never passes 9. "100" by 7 gives "014" and remainder
  // 2. A zero divisor must be turned away before the call.
  unsigned __int128 remainder = 0;
  for (int32_t i = 0; i < count; ++i) {
    remainder = remainder * 10 + static_cast<unsigned>(digits[i] - '0');
    quotient[i] = static_cast<char>('0' + static_cast<int>(remainder / divisor));
    remainder %= divisor;
  }
  return static_cast<uint64_t>(remainder);
}

// Writes the count digits of value right-aligned into an output of length digits; false when a
// non-zero digit has no room.
bool writeRightAligned(const char* value, int32_t count, char* out, int32_t length) {
  // Only leading zeros may be dropped to make a value fit: "0042" goes into three places as "042",
  // while "1234" returns false with nothing written. A short value is filled up instead, "42" into
  // four places as "0042".
  int32_t from = 0;
  if (count > length) {
    if (!allZeroDigits(value, count - length)) return false;
    from = count - length;
  }
  std::memset(out, '0', static_cast<size_t>(length - (count - from)));
  std::memcpy(out + length - (count - from), value + from, static_cast<size_t>(count - from));
  return true;
}

// Increments a digit string; a carry out of the left gives a leading '1' (one digit more, the
// string moved right by one within a buffer that has room).
int32_t incrementDigitString(char* digits, int32_t count) {
  // Nines turn to '0' until some digit can take the carry: "199" becomes "200" and keeps its
  // length. With "99" the loop runs out, the digits move right and "100" is returned with a count
  // of 3.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    ++digits[i];
    return count;
  }
  std::memmove(digits + 1, digits, static_cast<size_t>(count));
  digits[0] = '1';
  return count + 1;
}

// A quotient of digit strings: truncated and rounded outputs, '0' filled with 73 on failure.
int divideIntoOutputs(const char* digits, int32_t count, uint64_t divisor, char* truncated,
                      int32_t truncatedLength, char* rounded, int32_t roundedLength) {
  // Both outputs are cleared whichever of them failed, so a truncated quotient already written
  // does not survive a rounded one that has no room.
  auto fail = [&]() {
    if (truncated != nullptr) std::memset(truncated, '0', static_cast<size_t>(truncatedLength));
    if (rounded != nullptr) std::memset(rounded, '0', static_cast<size_t>(roundedLength));
    return kConversionDecimalOverflow;
  };
  if (divisor == 0) return fail();
  int32_t start = 0;
  while (start < count && digits[start] == '0') ++start;
  // Leading zeros of the dividend are left out of the division. The quotient starts one place into
  // the buffer and has one spare place behind its last digit, where incrementDigitString could
  // move the string.
  DigitBuffer quotient(count - start + 2);
  char* q = quotient.data() + 1;
  const int32_t length = count - start;
  uint64_t remainder = vh_divide_long_digits(digits + start, length, divisor, q);
  // The truncated quotient has to be copied out first, because rounding changes the same digits in
  // place.
  if (truncated != nullptr && !writeRightAligned(q, length, truncated, truncatedLength)) {
    return fail();
  }
  if (rounded != nullptr) {
    int32_t roundedCount = length;
    char* r = q;
    if (roundsUp(remainder, divisor)) {
      roundedCount = incrementDigitString(q, length);
    }
    if (!writeRightAligned(r, roundedCount, rounded, roundedLength)) return fail();
  }
  return kConversionSuccess;
}

}  // namespace

// Callers must be ready for a null pointer, which stands for a code without an addition. A float
// code with a length not listed is an internal error instead. Those cases have no return after
// vhinterr and would run on into the next case if it came back.
AddRoutine vhadfix(int32_t code, int32_t length) {
  switch (code) {
    case kTypeFloat:
      if (length == 4) return vh_add_float;
      if (length == 8) return vhaddgf;
      if (length == 16) return vhaddhf;
      vhinterr("VHADFIX", 1);
    case kTypeAlternateFloat:
      if (length == 4) return vhaddsf;
      if (length == 8) return vhaddtf;
      vhinterr("VHADFIX", 4);
    case kTypeSignedInteger: return vhaddsi;
    case kTypeUnsignedInteger: return vhaddui;
    case kTypeUnsignedDecimal: return vh_add_unsigned_decimal;
    case kTypeLeadingSeparate: return vh_add_separate_sign;
    case kTypeLeadingEmbedded: return vh_add_leading_embedded;
    case kTypeTrailingSeparate: return vh_add_trailing_separate;
    case kTypeTrailingEmbedded: return vh_add_trailing_embedded;
    case kTypePacked: return vh_add_packed;
    case kTypeTrailingEmbedded2: return vh_add_trailing_embedded2;
    case kTypeLeadingEmbedded2: return vh_add_leading_embedded2;
    case kTypeDouble: return vh_add_double;
    default: return nullptr;  // 0, 12-15 have no addition; 16 adds exact decimals (vhaddxen)
  }
}

int vhaddsi(void* target, const void* source, int32_t length, ConversionStatus* status) {
  if (length < 1 || length > 8) vhinterr("VHADDSI", 1);
  // The sum is formed in 128 bits because two 8-byte values can exceed 64. For one byte the range
  // is -128 to 127, so 120 + 10 is reported as overflow. The target then keeps its old value,
  // unlike the decimal additions, which set it to zero.
  __int128 sum = static_cast<__int128>(loadSigned(target, length)) + loadSigned(source, length);
  const __int128 high = (static_cast<__int128>(1) << (8 * length - 1)) - 1;
  if (sum > high || sum < -high - 1) {
    return vh_conversion_result(kConversionIntegerOverflow, status);
  }
  storeLittleEndian(static_cast<uint64_t>(static_cast<int64_t>(sum)), target, length);
  return kConversionSuccess;
}

int vhaddui(void* target, const void* source, int32_t length, ConversionStatus* status) {
  if (length < 1 || length > 8) vhinterr("VHADDUI", 1);
  unsigned __int128 sum =
      static_cast<unsigned __int128>(loadUnsigned(target, length)) + loadUnsigned(source, length);
  // Any bit above the operand's length means overflow: 200 + 100 in one byte is 300, and 300 >> 8
  // is 1. The target is left as it was.
  if ((sum >> (8 * length)) != 0) return vh_conversion_result(kConversionIntegerOverflow, status);
  storeLittleEndian(static_cast<uint64_t>(sum), target, length);
  return kConversionSuccess;
}

int vh_add_float(void* target, const void* source, int32_t, ConversionStatus* status) {
  float a, b;
  std::memcpy(&a, target, 4);
  std::memcpy(&b, source, 4);
  // Added as doubles, the sum can be held against the largest finite float before it is narrowed.
  // On overflow the target is not touched.
  double sum = static_cast<double>(a) + b;
  if (sum > 3.4028234663852886e38 || sum < -3.4028234663852886e38) {
    return vh_conversion_result(kConversionFloatOverflow, status);
  }
  // Minus zero compares equal to zero, so this assignment changes only its sign.
  if (sum == 0) sum = 0.0;  // no minus zero
  auto single = static_cast<float>(sum);
  std::memcpy(target, &single, 4);
  return kConversionSuccess;
}

int vh_add_double(void* target, const void* source, int32_t, ConversionStatus* status) {
  double a, b;
  std::memcpy(&a, target, 8);
  std::memcpy(&b, source, 8);
  double sum = a + b;
  // An infinite sum and one that is not a number are both reported as overflow, and the target
  // keeps its value.
  if (!std::isfinite(sum)) return vh_conversion_result(kConversionFloatOverflow, status);
  if (sum == 0) sum = 0.0;  // no minus zero
  std::memcpy(target, &sum, 8);
  return kConversionSuccess;
}

int vh_add_unsigned_decimal(void* target, const void* source, int32_t length,
                            ConversionStatus* status) {
  char* a = static_cast<char*>(target);
  const char* b = static_cast<const char*>(source);
  int code = kConversionSuccess;
  // Both operands are checked before addDigits starts to change the target. A bad digit in either
  // one, or a carry out of the left, ends with the target all '0'.
  if (!allDigits(a, length) || !allDigits(b, length)) {
    code = kConversionInvalid;
  } else if (addDigits(a, b, length)) {
    code = kConversionDecimalOverflow;
  }
  if (code != kConversionSuccess) {
    std::memset(a, '0', static_cast<size_t>(length));
    return vh_conversion_result(code, status);
  }
  return kConversionSuccess;
}

int vh_add_separate_sign(void* target, const void* source, int32_t length,
                         ConversionStatus* status) {
  char* a = static_cast<char*>(target);
  const char* b = static_cast<const char*>(source);
  if (!validSeparate(a, length) || !validSeparate(b, length)) {
    a[0] = '+';
    std::memset(a + 1, '0', static_cast<size_t>(length - 1));
    return vh_conversion_result(kConversionInvalid, status);
  }
  // A blank sign counts as '+', and a minus zero as plus.
  char targetSign = a[0] == '-' && !allZeroDigits(a + 1, length - 1) ? '-' : '+';
  char sourceSign = b[0] == '-' && !allZeroDigits(b + 1, length - 1) ? '-' : '+';
  int code = addSignedDigits(a, targetSign, b, sourceSign, length);
  return code == kConversionSuccess ? code : vh_conversion_result(code, status);
}

// No digit is tested here, so the caller must know that both values hold only digits. Any sign
// other than '-' counts as plus, and a zero sum still comes out as plus through addSignedDigits.
int vh_add_separate_sign_unchecked(void* target, const void* source, int32_t length,
                                   ConversionStatus* status) {
  char* a = static_cast<char*>(target);
  const char* b = static_cast<const char*>(source);
  int code = addSignedDigits(a, a[0] == '-' ? '-' : '+', b, b[0] == '-' ? '-' : '+', length);
  return code == kConversionSuccess ? code : vh_conversion_result(code, status);
}

// This routine and the four after it differ only in the code they pass on. The limits on length
// and the zero left after a failure are those of addThroughSeparate.
int vh_add_leading_embedded(void* target, const void* source, int32_t length,
                            ConversionStatus* status) {
  return addThroughSeparate(kTypeLeadingEmbedded, target, source, length, status);
}
int vh_add_trailing_separate(void* target, const void* source, int32_t length,
                             ConversionStatus* status) {
  return addThroughSeparate(kTypeTrailingSeparate, target, source, length, status);
}
int vh_add_trailing_embedded(void* target, const void* source, int32_t length,
                             ConversionStatus* status) {
  return addThroughSeparate(kTypeTrailingEmbedded, target, source, length, status);
}
int vh_add_trailing_embedded2(void* target, const void* source, int32_t length,
                              ConversionStatus* status) {
  return addThroughSeparate(kTypeTrailingEmbedded2, target, source, length, status);
}
int vh_add_leading_embedded2(void* target, const void* source, int32_t length,
                             ConversionStatus* status) {
  return addThroughSeparate(kTypeLeadingEmbedded2, target, source, length, status);
}

int vh_add_packed(void* target, const void* source, int32_t length, ConversionStatus* status) {
  auto* a = static_cast<unsigned char*>(target);
  const auto* b = static_cast<const unsigned char*>(source);
  // Each byte holds two digits except the last, which holds one and the sign. The 32 bytes allowed
  // below give 63 digits, which fit the two 64-character work areas.
  const int32_t count = 2 * length - 1;
  char x[2 * 32];
  char y[2 * 32];
  if (length > 32) vhinterr("VHADDPK", 1);
  const int aSign = packedSign(a[length - 1] & 0x0F);
  const int bSign = packedSign(b[length - 1] & 0x0F);
  int code = kConversionSuccess;
  if (aSign < 0 || bSign < 0 || !unpackDigits(a, length, x) || !unpackDigits(b, length, y)) {
    code = kConversionInvalid;
  }
  bool minus = false;
  if (code == kConversionSuccess) {
    if (aSign == bSign) {
      if (addDigits(x, y, count)) code = kConversionDecimalOverflow;
      minus = aSign == 0;
    } else {
      // Both strings have count digits, so the byte order is the numeric order. 5D + 7C takes 5
      // from 7 and uses the second operand's sign, giving 2C.
      int order = std::memcmp(x, y, static_cast<size_t>(count));
      if (order >= 0) {
        subtractDigits(x, y, x, count);
        minus = aSign == 0;
      } else {
        subtractDigits(y, x, x, count);
        minus = bSign == 0;
      }
    }
  }
  // The operands were unpacked into x and y, so the target is unchanged until here. A failure
  // replaces it with a packed plus zero: zero bytes and a final 0C.
  if (code != kConversionSuccess) {
    std::memset(a, 0, static_cast<size_t>(length));
    a[length - 1] = 0x0C;
    return vh_conversion_result(code, status);
  }
  // Equal magnitudes of opposite sign leave minus set when the target was negative, so the sign is
  // dropped here if all the digits are zero.
  packDigits(x, length, minus && !allZeroDigits(x, count), a);
  return kConversionSuccess;
}

// vhadfix hands out these four for the 8- and 16-byte floats and for the alternate floats. Each
// only raises an internal error, so the refusal comes when the addition is called and not when the
// routine is chosen.
int vhaddgf(void*, const void*, int32_t, ConversionStatus*) { vhinterr("VHADDGF", 1); }
int vhaddhf(void*, const void*, int32_t, ConversionStatus*) { vhinterr("VHADDHF", 1); }
int vhaddsf(void*, const void*, int32_t, ConversionStatus*) { vhinterr("VHADDSF", 1); }
int vhaddtf(void*, const void*, int32_t, ConversionStatus*) { vhinterr("VHADDTF", 1); }

// An operand is a sign byte (1 plus, 0 minus), a two-byte count of integer digits with the high
// byte first, and then the digits as characters with no point stored. 12.34 is 1, 0, 2 and "1234";
// whatever follows the integer digits is fraction, here 7 - 3 - 2 = 2 digits.
int vhaddxen(const void* a, int32_t aLength, const void* b, int32_t bLength, void* result,
             int32_t capacity, int32_t* resultLength) {
  if (a == nullptr) vhinterr("VHADDXEN", 1);
  if (b == nullptr) vhinterr("VHADDXEN", 2);
  if (result == nullptr) vhinterr("VHADDXEN", 3);
  // Even an overflow writes the three header bytes, so the result must have room for them.
  if (capacity <= 2) vhinterr("VHADDXEN", 4);
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  auto* out = static_cast<unsigned char*>(result);
  const int32_t xInteger = (x[1] << 8) | x[2];
  const int32_t yInteger = (y[1] << 8) | y[2];
  const int32_t xFraction = aLength - 3 - xInteger;
  const int32_t yFraction = bLength - 3 - yInteger;
  unsigned char xSign = x[0];
  unsigned char ySign = y[0];
  // An operand without digits takes the other's sign.
  if (aLength <= 3) xSign = ySign;
  if (bLength <= 3) ySign = xSign;
  const int32_t integer = xInteger > yInteger ? xInteger : yInteger;
  const int32_t fraction = xFraction > yFraction ? xFraction : yFraction;
  const int32_t width = integer + fraction + 1;  // one more for a carry
  // For 12.5 + 3.75 there are 2 integer and 2 fraction digits, so the width is 5. The operands
  // become "01250" and "00375", and the sum "01625" is written as 16.25 with an integer count of
  // 2.
  DigitBuffer xBuffer(width), yBuffer(width);
  char* xd = xBuffer.data();
  char* yd = yBuffer.data();
  // Both operands aligned at the decimal point with zeros around.
  std::memset(xd, '0', static_cast<size_t>(width));
  std::memset(yd, '0', static_cast<size_t>(width));
  std::memcpy(xd + 1 + integer - xInteger, x + 3, static_cast<size_t>(aLength - 3));
  std::memcpy(yd + 1 + integer - yInteger, y + 3, static_cast<size_t>(bLength - 3));
  unsigned char sign = xSign;
  if (xSign == ySign) {
    // The carry returned can be ignored: both strings begin with a spare '0', which takes it.
    addDigits(xd, yd, width);
  } else {
    // The magnitudes compared aligned: an operand's integer digit count says nothing of its
    // size when it keeps a zero in front of the point (0.5 against .75).
    int order = std::memcmp(xd, yd, static_cast<size_t>(width));
    if (order >= 0) {
      subtractDigits(xd, yd, xd, width);
    } else {
      subtractDigits(yd, xd, xd, width);
      sign = ySign;
    }
    if (order == 0) sign = 1;
  }
  // Leading zeros of the integer part are not written.
  int32_t start = 0;
  while (start < 1 + integer && xd[start] == '0') ++start;
  // This may be 0, as for .25 + .50, whose result has no integer digits. Fraction digits are kept
  // even when they are zero.
  const int32_t integerDigits = 1 + integer - start;
  const int32_t digits = width - start;
  if (allZeroDigits(xd + start, digits)) sign = 1;
  // The size is tested before anything is written. A sum too long leaves a plus number without
  // digits, three bytes long, in place of a shortened one.
  if (3 + digits > capacity) {
    out[0] = 1;
    out[1] = 0;
    out[2] = 0;
    *resultLength = 3;
    return vh_conversion_result(kConversionDecimalOverflow, nullptr);
  }
  // The operands were copied to the work buffers and their signs saved, so result may be the same
  // storage as a or b.
  out[0] = sign;
  out[1] = static_cast<unsigned char>(integerDigits >> 8);
  out[2] = static_cast<unsigned char>(integerDigits & 0xFF);
  std::memcpy(out + 3, xd + start, static_cast<size_t>(digits));
  *resultLength = 3 + digits;
  return kConversionSuccess;
}

int vh_multiply_signed(const void* multiplicand, int32_t length, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status) {
  const uint32_t count = multiplierOf(multiplier, multiplierLength);
  if (length < 1 || length > 8) reportInternalError("vhMultiply", __LINE__);
  __int128 result = static_cast<__int128>(loadSigned(multiplicand, length)) * count;
  // The product is stored before it is tested, so after an overflow its low bytes are there: 100 *
  // 3 in one byte leaves 44 (300 - 256) along with the overflow code. The 128-bit product holds
  // any 64-bit value times the 32-bit count.
  const __int128 high = (static_cast<__int128>(1) << (8 * length - 1)) - 1;
  *productLength = length;
  storeLittleEndian(static_cast<uint64_t>(static_cast<int64_t>(result)), product, length);
  if (result > high || result < -high - 1) {
    return vh_conversion_result(kConversionIntegerOverflow, status);
  }
  return kConversionSuccess;
}

int vh_multiply_double(const void* multiplicand, int32_t, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status) {
  const uint32_t count = multiplierOf(multiplier, multiplierLength);
  double value;
  std::memcpy(&value, multiplicand, 8);
  double result = value * count;
  *productLength = 8;
  // On overflow the product is not written, though its length has already been set to 8.
  if (!std::isfinite(result)) return vh_conversion_result(kConversionFloatOverflow, status);
  if (result == 0) result = 0.0;  // no minus zero
  std::memcpy(product, &result, 8);
  return kConversionSuccess;
}

int vh_multiply_digits(const void* multiplicand, int32_t length, const void* multiplier,
                       int32_t multiplierLength, void* product, int32_t* productLength,
                       ConversionStatus* status) {
  const uint32_t count = multiplierOf(multiplier, multiplierLength);
  char* out = static_cast<char*>(product);
  const int32_t room = length + 10;
  DigitBuffer buffer(room);
  int32_t significant = multiplyDigits(static_cast<const char*>(multiplicand), length, count,
                                       buffer.data(), room);
  // The product length is an input here, the number of places to fill. If the product needs more,
  // its rightmost digits are still delivered: "999" times 2 into three places leaves "998" with
  // the overflow code.
  if (significant > *productLength) {
    std::memcpy(out, buffer.data() + room - *productLength, static_cast<size_t>(*productLength));
    return vh_conversion_result(kConversionDecimalOverflow, status);
  }
  std::memset(out, '0', static_cast<size_t>(*productLength - significant));
  std::memcpy(out + *productLength - significant, buffer.data() + room - significant,
              static_cast<size_t>(significant));
  return kConversionSuccess;
}

int vh_multiply_separate_sign(const void* multiplicand, int32_t length, const void* multiplier,
                              int32_t multiplierLength, void* product, int32_t* productLength,
                              ConversionStatus* status) {
  const char* in = static_cast<const char*>(multiplicand);
  char* out = static_cast<char*>(product);
  int32_t digits = *productLength - 1;
  int code = vh_multiply_digits(in + 1, length - 1, multiplier, multiplierLength, out + 1, &digits,
                                status);
  // The sign waits until the digits are known, since a minus goes only with a product that is not
  // zero. After an overflow it is judged by the digits that were kept.
  out[0] = in[0] == '-' && !allZeroDigits(out + 1, *productLength - 1) ? '-' : '+';
  return code;
}

int vh_multiply_xen(const void* multiplicand, int32_t length, const void* multiplier,
                    int32_t multiplierLength, void* product, int32_t* productLength,
                    ConversionStatus* status) {
  const uint32_t count = multiplierOf(multiplier, multiplierLength);
  const int32_t capacity = *productLength;
  if (capacity < 3) reportInternalError("vhMultiply", __LINE__);
  const auto* in = static_cast<const unsigned char*>(multiplicand);
  auto* out = static_cast<unsigned char*>(product);
  auto header = [&](unsigned char sign, int32_t integer, int32_t digits) {
    out[0] = sign;
    out[1] = static_cast<unsigned char>(integer >> 8);
    out[2] = static_cast<unsigned char>(integer & 0xFF);
    *productLength = 3 + digits;
  };
  // A multiplicand without digits is zero and gives a plus number without digits.
  if (length <= 3) {
    header(1, 0, 0);
    return kConversionSuccess;
  }
  const int32_t integer = (in[1] << 8) | in[2];
  const int32_t fraction = length - 3 - integer;
  const int32_t room = length - 3 + 10;
  DigitBuffer buffer(room);
  int32_t significant = multiplyDigits(reinterpret_cast<const char*>(in + 3), length - 3, count,
                                       buffer.data(), room);
  // The fraction keeps its length, so at least that many digits are copied: .05 times 1 has one
  // significant digit but is written as "05". The extra zeros do exist in the buffer, as
  // multiplyDigits writes at least as many places as the multiplicand has digits.
  const int32_t digits = significant > fraction ? significant : fraction;
  if (capacity - 3 < fraction || digits > capacity - 3) {
    header(1, 0, 0);
    return vh_conversion_result(kConversionDecimalOverflow, status);
  }
  // Padded on the left with '0' to the fraction digits when the product has fewer.
  std::memcpy(out + 3, buffer.data() + room - digits, static_cast<size_t>(digits));
  // What is left of the fraction is the integer part: 1.5 times 4 is "60" with one fraction digit,
  // so the integer count is 1 and the value 6.0.
  header(significant == 0 ? 1 : in[0], digits - fraction, digits);
  return kConversionSuccess;
}

int vhdvsiui(const void* dividend, int32_t length, const void* divisor, int32_t divisorLength,
             void* truncated, int32_t* truncatedLength, void* rounded, int32_t* roundedLength) {
  if (length < 1 || length > 8) vhinterr("VHDVSIUI", 1);
  const uint64_t d = divisorOf(divisor, divisorLength);
  // Both outputs are set to zero on any failure, also the truncated one when only the rounded
  // quotient could not be written.
  auto fail = [&]() {
    if (truncated != nullptr) std::memset(truncated, 0, static_cast<size_t>(*truncatedLength));
    if (rounded != nullptr) std::memset(rounded, 0, static_cast<size_t>(*roundedLength));
    return vh_conversion_result(kConversionIntegerOverflow, nullptr);
  };
  if (d == 0) return fail();
  const int64_t value = loadSigned(dividend, length);
  // In 128 bits: a divisor above the largest signed 64-bit value divides as well.
  const __int128 wide = value;
  // The division cuts toward zero and the remainder takes the dividend's sign, so its magnitude is
  // what roundsUp gets.
  const int64_t q = static_cast<int64_t>(wide / static_cast<__int128>(d));
  const __int128 r = wide % static_cast<__int128>(d);
  const auto magnitude = static_cast<uint64_t>(r < 0 ? -r : r);
  // The direction comes from the dividend because the quotient may be 0 and carry no sign: -1 / 2
  // has quotient 0 and rounds to -1. Likewise -7 / 2 gives -3 truncated and -4 rounded.
  const int64_t roundedValue = roundsUp(magnitude, d) ? q + (value < 0 ? -1 : 1) : q;
  ConversionStatus inner = vh_private_conversion_status();
  auto write = [&](int64_t quotient, void* out, int32_t outLength) {
    return vh_signed_resize(&quotient, 8, out, outLength, &inner) == kConversionSuccess;
  };
  bool ok = true;
  if (truncated != nullptr) ok = write(q, truncated, *truncatedLength);
  if (ok && rounded != nullptr) ok = write(roundedValue, rounded, *roundedLength);
  return ok ? kConversionSuccess : fail();
}

int vhdvuiui(const void* dividend, int32_t length, const void* divisor, int32_t divisorLength,
             void* truncated, int32_t* truncatedLength, void* rounded, int32_t* roundedLength) {
  if (length < 1 || length > 8) vhinterr("VHDVUIUI", 1);
  const uint64_t d = divisorOf(divisor, divisorLength);
  auto fail = [&]() {
    if (truncated != nullptr) std::memset(truncated, 0, static_cast<size_t>(*truncatedLength));
    if (rounded != nullptr) std::memset(rounded, 0, static_cast<size_t>(*roundedLength));
    return vh_conversion_result(kConversionIntegerOverflow, nullptr);
  };
  if (d == 0) return fail();
  const uint64_t value = loadUnsigned(dividend, length);
  const uint64_t q = value / d;
  const uint64_t r = value % d;
  // Adding 1 cannot wrap: a remainder needs a divisor of at least 2, so the quotient is then at
  // most half the 64-bit range. 7 / 2 gives 3 truncated and 4 rounded.
  const uint64_t roundedValue = roundsUp(r, d) ? q + 1 : q;
  ConversionStatus inner = vh_private_conversion_status();
  auto write = [&](uint64_t quotient, void* out, int32_t outLength) {
    return vh_uint_resize(&quotient, 8, out, outLength, &inner) == kConversionSuccess;
  };
  bool ok = true;
  if (truncated != nullptr) ok = write(q, truncated, *truncatedLength);
  if (ok && rounded != nullptr) ok = write(roundedValue, rounded, *roundedLength);
  return ok ? kConversionSuccess : fail();
}

int vh_divide_digits(const void* dividend, int32_t length, const void* divisor,
                     int32_t divisorLength, void* truncated, int32_t* truncatedLength,
                     void* rounded, int32_t* roundedLength) {
  // Either output may be null. Its length pointer is then not read, so it may be null as well.
  int code = divideIntoOutputs(static_cast<const char*>(dividend), length,
                               divisorOf(divisor, divisorLength), static_cast<char*>(truncated),
                               truncated != nullptr ? *truncatedLength : 0,
                               static_cast<char*>(rounded),
                               rounded != nullptr ? *roundedLength : 0);
  return vh_conversion_result(code, nullptr);
}

int vh_divide_separate_sign(const void* dividend, int32_t length, const void* divisor,
                            int32_t divisorLength, void* truncated, int32_t* truncatedLength,
                            void* rounded, int32_t* roundedLength) {
  const char* in = static_cast<const char*>(dividend);
  char* t = static_cast<char*>(truncated);
  char* r = static_cast<char*>(rounded);
  int code = divideIntoOutputs(in + 1, length - 1, divisorOf(divisor, divisorLength),
                               t != nullptr ? t + 1 : nullptr,
                               t != nullptr ? *truncatedLength - 1 : 0,
                               r != nullptr ? r + 1 : nullptr,
                               r != nullptr ? *roundedLength - 1 : 0);
  // Each output gets a sign for its own digits: -2 / 3 is +0 truncated and -1 rounded. After a
  // failure both hold zeros and a plus.
  auto signOf = [&](const char* out, int32_t outLength) {
    return code == kConversionSuccess && in[0] == '-' && !allZeroDigits(out + 1, outLength - 1)
               ? '-'
               : '+';
  };
  if (t != nullptr) t[0] = signOf(t, *truncatedLength);
  if (r != nullptr) r[0] = signOf(r, *roundedLength);
  return vh_conversion_result(code, nullptr);
}

int vh_divide_xen(const void* dividend, int32_t length, const void* divisor,
                  int32_t divisorLength, void* truncated, int32_t* truncatedLength, void* rounded,
                  int32_t* roundedLength) {
  const auto* in = static_cast<const unsigned char*>(dividend);
  const int32_t integer = (in[1] << 8) | in[2];
  const int32_t digits = length - 3;
  const uint64_t d = divisorOf(divisor, divisorLength);
  int code = kConversionSuccess;
  DigitBuffer t(digits + 1), r(digits + 2);
  if (d == 0) {
    code = kConversionDecimalOverflow;
  } else {
    uint64_t remainder =
        vh_divide_long_digits(reinterpret_cast<const char*>(in + 3), digits, d, t.data());
    std::memcpy(r.data() + 1, t.data(), static_cast<size_t>(digits));
    r.data()[0] = '0';
    // The rounding carry cannot run past the first digit. A remainder needs a divisor of at least
    // 2, which keeps the first quotient digit at 4 or less, so the digits are never all nines and
    // the count stays the same.
    if (roundsUp(remainder, d)) incrementDigitString(r.data() + 1, digits);
  }
  // Each quotient: the dividend's fraction digits, its integer digits less the leading zeros.
  auto place = [&](const char* q, int32_t qDigits, int32_t qInteger, void* out,
                   int32_t* outLength) {
    auto* o = static_cast<unsigned char*>(out);
    // 12.5 / 4 divides "125" into "031" with remainder 1. One leading integer zero is skipped and
    // "31" is written with an integer count of 1, which reads 3.1. The fraction never grows beyond
    // the dividend's.
    int32_t start = 0;
    while (start < qInteger && q[start] == '0') ++start;
    const int32_t kept = qDigits - start;
    // The failure is kept in code, which both calls share. A zero divisor, or a truncated quotient
    // that does not fit, therefore makes the rounded output a number without digits too.
    if (code != kConversionSuccess || 3 + kept > *outLength) {
      code = kConversionDecimalOverflow;
      o[0] = 1;
      o[1] = 0;
      o[2] = 0;
      *outLength = 3;
      return;
    }
    const int32_t count = qInteger - start;
    o[0] = in[0] == 0 && !allZeroDigits(q + start, kept) ? 0 : 1;
    o[1] = static_cast<unsigned char>(count >> 8);
    o[2] = static_cast<unsigned char>(count & 0xFF);
    std::memcpy(o + 3, q + start, static_cast<size_t>(kept));
    *outLength = 3 + kept;
  };
  if (truncated != nullptr) place(t.data(), digits, integer, truncated, truncatedLength);
  // The rounded string has an extra '0' in front, so it is passed with one more digit in all and
  // one more in the integer part. The point stays where it was and the zero is skipped.
  if (rounded != nullptr) place(r.data(), digits + 1, integer + 1, rounded, roundedLength);
  return vh_conversion_result(code, nullptr);
}

int vh_divide_double(const void* dividend, int32_t, const void* divisor, int32_t divisorLength,
                     void* truncated, int32_t*, void* rounded, int32_t*) {
  const uint64_t d = divisorOf(divisor, divisorLength);
  double value;
  std::memcpy(&value, dividend, 8);
  // There is no integer to cut or round to, so both outputs get the same quotient. A zero divisor
  // writes 0.0 to them and is reported as a float overflow.
  double quotient = d == 0 ? 0.0 : value / static_cast<double>(d);
  if (quotient == 0) quotient = 0.0;  // no minus zero
  if (truncated != nullptr) std::memcpy(truncated, &quotient, 8);
  if (rounded != nullptr) std::memcpy(rounded, &quotient, 8);
  return d == 0 ? vh_conversion_result(kConversionFloatOverflow, nullptr) : kConversionSuccess;
}
