// The invocation's numeric character table, the number-literal scanner, the digit counter of a
// numeric text, bit strings from '0'/'1' texts, and the canonical texts of values: the text that
// equal values of one type share.
#pragma once

#include <cstdint>

struct NumericCharTable {
  unsigned char digitFlags[256];      // 1 for '0'-'9'
  const unsigned char* charTable;     // the invocation's character table (blank and tab flagged)
  char decimalCharacter;              // first character of the locale's decimal point
  char groupingCharacter;             // first character of its thousands separator, or '0'
  const char* separatorRest;          // the separator after its first character, or null
  int32_t reserved[2];                // both 0
};

// A new copy of the invocation's table from the general memory area (the caller frees it with
// vhfrmef). The table itself is built on the invocation's first call and kept.
NumericCharTable* vh_get_digit_table();

// Reads a number literal (mantissa, optional '.', optional exponent after 'E') into *value with
// the digit-string reader; *status is 42, or 74 when the value exceeds the double range.
void vh_scan_number_literal(const char* text, int32_t length, double* value, int32_t* status);

// After leading blanks and one sign: the run of integer digits, and the characters from the next
// digit after it to the end as fraction digits.
void vh_count_number_digits(const char* text, int32_t length, int32_t* integerDigits,
                            int32_t* fractionDigits);

// Sets bitLength bits from the most significant bit of target from a text of '0' and '1'; bits of
// the last byte beyond the bit length keep their values; a shorter text clears the rest. 42.
int vh_bits_from_text(const char* text, int32_t textLength, unsigned char* target,
                      int32_t bitLength);

// Canonical texts: *text points into the value, or into work (at least length + 2 bytes) when
// characters must be added; always 42.
// Character values without their leading and trailing padding (bytes flagged in the character
// table).
int vh_canonical_character(const char* value, int32_t length, const void* attributes, char* work,
                           const char** text, int32_t* textLength);
// Leading separate sign working values: sign and leading zeros dropped, '-' kept when non-zero,
// "0" for zero.
int vh_canonical_separate_sign(const char* value, int32_t length, char* work, const char** text,
                               int32_t* textLength);
// Edited numerics: leading blanks, '+', leading zeros and grouping texts, trailing fraction zeros
// and a bare decimal character dropped; '0' before a leading decimal character when the value
// had room for it; "0" for zero.
int vh_canonical_edited_numeric(const char* value, int32_t length, char* work, const char** text,
                                int32_t* textLength);
// Scientific notation: mantissa and exponent each as an edited numeric, joined by the value's own
// exponent letter; the mantissa alone when the exponent is 0.
int vh_canonical_scientific(const char* value, int32_t length, char* work, const char** text,
                            int32_t* textLength);
