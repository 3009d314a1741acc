// Trailing pad characters and sign bytes; see vhtrim.h.
#include "engine/sort/vhtrim.h"

#include <array>
#include <cstring>

#include "engine/conversions/vhgtssgn.h"

// Trims fields from the right and turns sign bytes into the characters to show. Both trims hand
// the new length back through trimmed and return 42 whatever they removed, whereas the sign
// lookup's return value tells recognised signs from other bytes.
int vh_trim_pad(const uint8_t* field, int32_t length, const TrimPad* pad, int32_t* trimmed) {
  if (pad->width <= 1) {
    if (pad->table != nullptr) {
      while (length > 0 && pad->table[field[length - 1]] != 0) --length;
    } else {
      while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t')) --length;
    }
  } else {
    const auto w = static_cast<size_t>(pad->width);
    // With width 2 and length 5, bytes 3-4 are compared, then 1-2; byte 0 is less than a whole
    // character and stays.
    while (length >= pad->width) {
      const uint8_t* last = field + length - pad->width;
      if (std::memcmp(last, pad->first, w) != 0 && std::memcmp(last, pad->second, w) != 0) break;
      length -= pad->width;
    }
  }
  *trimmed = length;
  return 42;
}

int vh_sign_char(uint8_t character, char* out, const SignCharTable* table) {
  // The translated byte serves classification only; a byte shown as itself is the untranslated
  // one.
  const uint8_t byte = table->translation != nullptr ? table->translation[character] : character;
  switch (vhgtssgn(byte, 8, table->level)) {
    case 0:
      *out = table->minus;
      return 0;
    case 1:
      *out = table->plus;
      return 0;
    default:
      *out = table->othersArePlus == 1 ? table->plus : static_cast<char>(character);
      return table->othersAnswer1 == 1 ? 1 : 0;
  }
}

int vh_trim_class(const uint8_t* field, int32_t length, int32_t keepLast, uint8_t* work,
                  const uint8_t** result, int32_t* trimmed) {
  static constexpr auto kTrimClass = [] {
    std::array<uint8_t, 256> table{};
    table[' '] = 1;
    table['\t'] = 1;
    return table;
  }();
  const int32_t kept = keepLast != 0 && length > 0 ? 1 : 0;
  int32_t text = length - kept;
  while (text > 0 && kTrimClass[field[text - 1]] != 0) --text;
  *result = field;
  // With keepLast, "ab  -" gives text 2, below 4, so work receives "ab-" and trimmed is 3; "ab-"
  // has no gap and is returned in place.
  if (kept != 0 && text < length - 1) {
    // The kept character no longer follows the text: both go to the work area.
    std::memcpy(work, field, static_cast<size_t>(text));
    work[text] = field[length - 1];
    *result = work;
  }
  *trimmed = text + kept;
  return 42;
}
