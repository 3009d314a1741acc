// Tests over token lists; see TokenListTests.h.
#include "common/FieldHandling/TokenListTests.h"

namespace {

// Compares text with a token list and classifies the list as all letters or all digits, using
// plain byte ranges so that no locale matters. matchTokenAt folds both sides through this
// function; the two list tests stop at the first byte that does not qualify.
unsigned char foldAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The first match wins, not the longest: with "MA" before "MAY", the text "May" gives 2.
void matchTokenAt(const char* position, const char* end, const int32_t* lengths,
                  const char* const* tokens, int32_t count, int32_t* length) {
  const auto room = static_cast<int32_t>(end - position);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t n = lengths[t];
    if (n > room) continue;
    int32_t i = 0;
    while (i < n && foldAscii(static_cast<unsigned char>(tokens[t][i])) ==
                        foldAscii(static_cast<unsigned char>(position[i]))) {
      ++i;
    }
    if (i == n) {
      *length = n;
      return;
    }
  }
  *length = 0;
}

int tokensAreAlphabetic(const char* const* tokens, const int32_t* lengths, int32_t count) {
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t i = 0; i < lengths[t]; ++i) {
      if (!isAsciiLetter(static_cast<unsigned char>(tokens[t][i]))) return 0;
    }
  }
  return 1;
}

// The caller must set the three results beforehand, since they are only ever narrowed or widened
// from there. Tokens before a failing one have already changed them.
int tokensAreNumeric(const char* const* tokens, const int32_t* lengths, int32_t count,
                     int32_t* shortest, uint64_t* smallest, uint64_t* largest) {
  for (int32_t t = 0; t < count; ++t) {
    uint64_t packed = 0;
    for (int32_t i = 0; i < lengths[t]; ++i) {
      const auto c = static_cast<unsigned char>(tokens[t][i]);
      if (!isAsciiDigit(c)) return 0;
      packed = packed << 8 | c;
    }
    if (packed < *smallest) *smallest = packed;
    if (packed > *largest) *largest = packed;
    if (lengths[t] < *shortest) *shortest = lengths[t];
  }
  return 1;
}
