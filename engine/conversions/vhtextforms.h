// Text forms of values that the expression functions hand out: the plain-number test of a text,
// the shortest readable text of an edited-numeric or scientific-notation value, an edited
// numeric fitted to a length, and a date/time text without its surrounding blanks.
//
// None of these allocates: results go to the caller's buffers or point into the input.
#pragma once

#include <cstdint>

struct LocaleConventions;

// True when the text is a number in plain notation: leading spaces and tabs, an optional sign,
// then digits and whole grouping strings up to an optional decimal string after which only
// digits follow. An empty text, or blanks and a sign only, counts as plain; an exponent,
// trailing blanks or a second decimal string do not.
bool vh_is_plain_number_text(const char* text, int32_t length,
                             const LocaleConventions* conventions);

// The shortest text of an edited-numeric value, written into work (length + 2 bytes suffice):
// blanks before it, a "+", leading zeros and grouping strings before the first significant
// digit, trailing zeros of the fraction and a decimal string with nothing after it are dropped;
// a "-" is kept, and a "0" goes before a leading decimal string when the input is longer than
// the result. "0" when nothing remains (negative zero included).
void vh_edited_numeric_shortest_text(const char* text, int32_t length, char* work,
                                     const char** out, int32_t* outLength);

// The shortest text of a scientific-notation value: mantissa and exponent (split at the first
// "E", else the first "e") each reduced as an edited numeric; an exponent that reduces to "0"
// is left out with its letter. A text without a letter is reduced as an edited numeric. work
// needs length + 4 bytes.
void vh_scientific_shortest_text(const char* text, int32_t length, char* work, const char** out,
                                 int32_t* outLength);

// Writes an edited-numeric text with fractionDigits fraction digits as an edited numeric of
// exactly targetLength bytes, right-aligned after blanks: trailing zeros of the fraction are
// dropped and the rest is rounded half up (carrying into the integer digits) to what the length
// leaves. Returns 42, or 561 when even the integer digits do not fit (the low-order ones are
// kept).
int vh_fit_edited_numeric(const char* text, int32_t length, int32_t fractionDigits, char* target,
                          int32_t targetLength);

// The date/time text without its leading and trailing blank characters (those of the
// invocation's character table): a pointer into the text and the remaining length.
void vh_datetime_display_text(const char* text, int32_t length, const char** out,
                              int32_t* outLength);
