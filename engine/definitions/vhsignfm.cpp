// Embedded signs of the zoned decimal codes; see vhsignfm.h.
#include "engine/definitions/vhsignfm.h"

namespace {

// A count of zero or less gives true without reading digits, so a number made of the sign byte
// alone is accepted.
bool allDigits(const unsigned char* digits, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
  }
  return true;
}

bool decodeForm1(unsigned char b, char* sign, char* digit) {
  if (b >= '0' && b <= '9') { *sign = '+'; *digit = static_cast<char>(b); return true; }
  if (b == '{' || b == '?' || b == '[') { *sign = '+'; *digit = '0'; return true; }
  // 'A' stands for 1, as zero has its own characters: 'C' lies 2 past 'A' and gives '3'.
  if (b >= 'A' && b <= 'I') { *sign = '+'; *digit = static_cast<char>('1' + (b - 'A')); return true; }
  if (b == '}' || b == '!' || b == ':' || b == ']') { *sign = '-'; *digit = '0'; return true; }
  if (b >= 'J' && b <= 'R') { *sign = '-'; *digit = static_cast<char>('1' + (b - 'J')); return true; }
  return false;
}

bool decodeForm2(unsigned char b, char* sign, char* digit) {
  if (b >= '0' && b <= '9') { *sign = '+'; *digit = static_cast<char>(b); return true; }
  // Here the run starts at zero, unlike the letters of form 1: 's' lies 3 past 'p' and gives '3'
  // with sign '-'.
  if (b >= 'p' && b <= 'y') { *sign = '-'; *digit = static_cast<char>('0' + (b - 'p')); return true; }
  return false;
}

}  // namespace

int vh_decode_sign_form1(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit) {
  // The sign byte is decoded first, so sign and digit may already be written when another byte
  // turns out to be no digit; use them only after an answer of 1.
  return decodeForm1(signByte, sign, digit) && allDigits(digits, count) ? 1 : 0;
}

int vh_decode_sign_form2(unsigned char signByte, const unsigned char* digits, int32_t count,
                         char* sign, char* digit) {
  return decodeForm2(signByte, sign, digit) && allDigits(digits, count) ? 1 : 0;
}

int vh_encode_sign_form1(char sign, char digit, unsigned char* out) {
  // The digit must be '0' to '9', because d indexes the ten-character strings below: '3' with '-'
  // gives 'L'.
  int d = digit - '0';
  if (sign == ' ' || sign == '+') { *out = static_cast<unsigned char>("{ABCDEFGHI"[d]); return 1; }
  if (sign == '-') { *out = static_cast<unsigned char>("}JKLMNOPQR"[d]); return 1; }
  return 0;
}

int vh_encode_sign_form2(char sign, char digit, unsigned char* out) {
  int d = digit - '0';
  if (sign == ' ' || sign == '+') { *out = static_cast<unsigned char>(digit); return 1; }
  if (sign == '-') { *out = static_cast<unsigned char>("pqrstuvwxy"[d]); return 1; }
  return 0;
}
