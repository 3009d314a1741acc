// The hundred two-digit texts "00" to "99" side by side: a number of two decimal digits is
// written by one two-byte copy from kDigitPairs.text[2 * value].
#pragma once

struct DigitPairs {
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
  char text[200];
};

inline constexpr DigitPairs kDigitPairs;
