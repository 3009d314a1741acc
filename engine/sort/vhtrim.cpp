// Trailing pad characters and sign bytes; see vhtrim.h.
#include "engine/sort/vhtrim.h"

#include <cstring>

#include "engine/definitions/vhgtssgn.h"

int vh_trim_pad(const uint8_t* field, int32_t length, const TrimPad* pad, int32_t* trimmed) {
  if (pad->width <= 1) {
    if (pad->table != nullptr) {
      while (length > 0 && pad->table[field[length - 1]] != 0) --length;
    } else {
      while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\t')) --length;
    }
  } else {
    const auto w = static_cast<size_t>(pad->width);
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
