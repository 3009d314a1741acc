// The sign of a zoned decimal overpunched into a digit, in two forms:
//   form 0: "+" gives "{" "A".."I", "-" gives "}" "J".."R"; reading also accepts "?" "[" for +0
//           and "!" ":" "]" for -0;
//   form 1: "+" leaves the digit, "-" gives "p".."y".
// A plain digit in the sign position reads as positive in both forms.
#pragma once

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"

class ValueFormatDesignator;

template <int OverpunchedForm>
struct PlainDecimalOverpunchedSignByte {
  // The signed form of a digit character; a sign other than '+' or '-' is a broken invariant.
  static unsigned char overpunch(char sign, unsigned char digit) {
    static const char kForm0Plus[] = "{ABCDEFGHI";
    static const char kForm0Minus[] = "}JKLMNOPQR";
    int value = digit - '0';
    if (sign != '+' && sign != '-') reportInternalError("PlainDecimalOverpunchedSignByte", 363);
    if (OverpunchedForm == 0) return sign == '+' ? kForm0Plus[value] : kForm0Minus[value];
    return sign == '+' ? digit : static_cast<unsigned char>('p' + value);
  }
  // Reads a sign position: false for a byte that may not stand there.
  static bool decode(unsigned char byte, char& sign, int& digit) {
    sign = '+';
    if (byte >= '0' && byte <= '9') {
      digit = byte - '0';
      return true;
    }
    if (OverpunchedForm == 1) {
      if (byte < 'p' || byte > 'y') return false;
      sign = '-';
      digit = byte - 'p';
      return true;
    }
    if (byte >= 'A' && byte <= 'I') {
      digit = byte - 'A' + 1;
      return true;
    }
    if (byte >= 'J' && byte <= 'R') {
      sign = '-';
      digit = byte - 'J' + 1;
      return true;
    }
    digit = 0;
    switch (byte) {
      case '{': case '?': case '[': return true;
      case '}': case '!': case ':': case ']': sign = '-'; return true;
      default: return false;
    }
  }
  // Writes the sign "+" into the sign position of a zero digit.
  static void writePositiveZero(unsigned char& position) { position = overpunch('+', '0'); }
  // The designator argument for this form: 1 for form 0, 0 for form 1.
  static int designatorSignForm() { return OverpunchedForm == 0 ? 1 : 0; }
  static constexpr bool kSeparate = false;
};
