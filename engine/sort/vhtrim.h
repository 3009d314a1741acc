// Field helpers of the sort core reached through routine tables: the length of a field without
// its trailing pad characters, and the sign character a separate sign byte stands for.
#pragma once

#include <cstdint>

// The pad characters of a field: one byte wide (a 256-entry table of the pad bytes, or none for
// blank and tab), or width bytes wide (two patterns, either of which is a pad character).
struct TrimPad {
  int32_t width;
  const uint8_t* table;
  const uint8_t* first;
  const uint8_t* second;
};

// *trimmed = the field's length without its trailing pad characters (whole characters only).
// Status 42.
int vh_trim_pad(const uint8_t* field, int32_t length, const TrimPad* pad, int32_t* trimmed);

// How sign bytes are read and shown: a translation of the byte (none: as it is), the strictness
// level of the sign classification, the "+" and "-" to show, and the two flags below.
struct SignCharTable {
  const uint8_t* translation;
  int32_t level;
  char plus;
  char minus;
  int32_t othersArePlus;   // 1: a byte that is no sign shows as "+"; 0: as itself
  int32_t othersAnswer1;   // 1: a byte that is no sign answers 1
};

// The sign the byte stands for: "-" for a negative sign byte, "+" for a positive one (answer 0);
// any other byte gives "+" or itself and answers 1 or 0 by the table's flags.
int vh_sign_char(uint8_t character, char* out, const SignCharTable* table);

// Drops the trailing blanks and tabs (the trim class) of a field. With keepLast the field's last
// character is not trimmed but kept after the trimmed text: *result is then the field itself when
// nothing was trimmed, else work (length bytes at least) holding the text and that character.
// *trimmed is the length of *result. Status 42.
int vh_trim_class(const uint8_t* field, int32_t length, int32_t keepLast, uint8_t* work,
                  const uint8_t** result, int32_t* trimmed);
