// The sign position of a signed plain decimal (ASCII digits with the sign in the first or last
// byte): a separate sign byte, or a digit and the sign overpunched into one byte in one of two
// forms. Decoding is one table lookup, encoding one lookup in a ten-entry table.
#pragma once

#include <array>
#include <cstdint>

#include "common/Generic/Utilities/InternalError.h"

// '+', '-' or a blank (read as '+') in a byte of its own.
struct PlainDecimalSeparateSignByte {
  static constexpr bool kOverpunched = false;
  // False when byte is not a sign byte.
  static bool decodeSignByte(unsigned char byte, char& sign) {
    if (byte == '+' || byte == ' ') {
      sign = '+';
      return true;
    }
    if (byte == '-') {
      sign = '-';
      return true;
    }
    return false;
  }
  static unsigned char encodeSignByte(char sign) { return static_cast<unsigned char>(sign); }
};

// Form 0 writes "{}AJBKCLDMENFOGPHQIR" (positive/negative by digit) and also reads plain digits,
// "?[" as +0 and "!:]" as -0; form 1 writes "0p1q2r3s4t5u6v7w8x9y".
enum class OverpunchedForm { Form0 = 0, Form1 = 1 };

template <OverpunchedForm Form>
struct PlainDecimalOverpunchedSignByte {
  static constexpr bool kOverpunched = true;
  static constexpr const char* kEncodeTable =
      Form == OverpunchedForm::Form0 ? "{}AJBKCLDMENFOGPHQIR" : "0p1q2r3s4t5u6v7w8x9y";

  // Each entry: sign ('+', '-', or 0 when the byte is not a sign byte) and the digit carried.
  struct Entry {
    char sign;
    char digit;
  };
  static constexpr std::array<Entry, 256> makeDecodeTable() {
    std::array<Entry, 256> table{};
    for (int d = 0; d < 10; ++d) {
      const char digit = static_cast<char>('0' + d);
      table[static_cast<unsigned char>(kEncodeTable[2 * d])] = {'+', digit};
      table[static_cast<unsigned char>(kEncodeTable[2 * d + 1])] = {'-', digit};
      table[static_cast<unsigned char>('0' + d)] = {'+', digit};
    }
    if (Form == OverpunchedForm::Form0) {
      for (unsigned char b : {'?', '['}) table[b] = {'+', '0'};
      for (unsigned char b : {'!', ':', ']'}) table[b] = {'-', '0'};
    }
    return table;
  }
  static constexpr std::array<Entry, 256> kDecodeTable = makeDecodeTable();

  // False when byte is not a sign byte of the form.
  static bool decodeSignByte(unsigned char byte, char& sign, char& digit) {
    const Entry& entry = kDecodeTable[byte];
    if (entry.sign == 0) return false;
    sign = entry.sign;
    digit = entry.digit;
    return true;
  }
  // Turns the digit in *position into its signed byte.
  static void encodeSignByte(char sign, unsigned char* position) {
    const int d = *position - '0';
    if (sign == '+') {
      *position = static_cast<unsigned char>(kEncodeTable[2 * d]);
    } else if (sign == '-') {
      *position = static_cast<unsigned char>(kEncodeTable[2 * d + 1]);
    } else {
      reportInternalError("ValueHandling/implementation/PlainDecimalOverpunchedSignByte", 363);
    }
  }
};
