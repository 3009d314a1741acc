// The sign of a zoned decimal as a character of its own: "+" or "-"; reading, a blank is "+".
#pragma once

struct PlainDecimalSeparateSignByte {
  static unsigned char write(char sign) { return static_cast<unsigned char>(sign); }
  // Reads the sign character: false for a byte other than blank, "+" or "-".
  static bool decode(unsigned char byte, char& sign) {
    if (byte == ' ' || byte == '+') {
      sign = '+';
      return true;
    }
    if (byte == '-') {
      sign = '-';
      return true;
    }
    return false;
  }
  static void writePositiveZero(unsigned char& position) { position = '+'; }
  static constexpr bool kSeparate = true;
};
