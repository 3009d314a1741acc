// Text of two- or four-byte characters (UTF-16 or UTF-32, either byte order) read as the
// LC_COLLATE locale's own characters, so that the locale collates and weighs the characters
// rather than the bytes that encode them: "Ab" before "ac" under en_US.UTF-8, as strcoll orders
// the same text in the locale's own encoding. Nothing is allocated: the caller gives the room.
#pragma once

#include <climits>
#include <cstdint>

struct CollationTable;

// How a text of such characters is read: bytes a character (2 or 4), its byte order, and whether
// the locale's characters are UTF-8 (written here directly) or another multibyte form (written by
// the C library's wcrtomb, a character the locale's set lacks as its UTF-8 bytes). changes: the
// task's changes to the locale's order, which weigh a byte at a time: a character the locale
// writes as one byte is written as that byte's weight, or left out where the changes ignore the
// byte; none: the characters as they stand.
// codePage: for text of an EBCDIC code page (width 1), the table that reads each byte as its
// ISO 8859-1 character, and fromLatin1 the one back (a pad byte given as such a character is
// written in the code page); none for UTF-16 and UTF-32.
struct WideLocaleForm {
  int32_t width;
  int32_t bigEndian;
  int32_t localeUtf8;
  const CollationTable* changes;
  const unsigned char* codePage;
  const unsigned char* fromLatin1;
};

// The form for text of width bytes a character whose blank is the bytes given (the byte order is
// where the blank's ' ' lies), under the calling thread's LC_CTYPE locale.
WideLocaleForm vh_wide_locale_form(int32_t width, const uint8_t* blank);

// The form for text of the EBCDIC code page encoding (an EncodingEnum id 10-20), one byte a
// character, under the calling thread's LC_CTYPE locale.
WideLocaleForm vh_code_page_locale_form(int32_t encoding);

// The form for text of ISO 8859-1 read as its characters (a code page's text converted into
// one byte a character), one byte a character, under the calling thread's LC_CTYPE locale.
WideLocaleForm vh_latin1_locale_form();

// True when form reads text as characters other than the locale's bytes: two- or four-byte
// characters, or those of an EBCDIC code page.
inline bool vh_wide_locale_reads(const WideLocaleForm& form) {
  return form.width > 1 || form.codePage != nullptr;
}

// The most bytes vh_wide_locale_text writes for a text of length bytes (and a NUL behind them).
inline int32_t vh_wide_locale_room(int32_t length, int32_t width) {
  return (length / (width > 1 ? width : 1) + 1) * MB_LEN_MAX + 1;
}

// Writes the characters of the length bytes at value as the locale's characters into out (room
// for vh_wide_locale_room bytes), changed as form says, a NUL behind them; a character cut short
// at the text's end is
// left out, a surrogate of UTF-16 without its partner and a unit beyond U+10FFFF read as the
// number it holds. A character U+0000 is written as a 0 byte, so that the locale's compares see
// the parts of the text between them as they see those of a one-byte text. Answers the bytes
// written before the NUL.
int32_t vh_wide_locale_text(const WideLocaleForm& form, const unsigned char* value,
                            int32_t length, char* out);
