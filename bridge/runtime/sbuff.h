// String buffers over caller-owned character arrays and the quoted-string form of the string
// tree's values: an input buffer that reads a quoted string with backslash escapes, an output
// buffer that appends while keeping its text zero-ended, and the runtime's case-insensitive
// comparison. Statuses: 0 success; 40 no room; 41 no memory; 42 no well-formed quoted string.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// A window of the text's n characters and its terminating zero; the text is the caller's.
struct isbuff {
  const char* start;
  const char* cursor;
  const char* end;
};
// An array of size n: at most n - 1 characters, always followed by a zero.
struct osbuff {
  char* start;
  char* cursor;
  char* end;
};

TESS_EXPORT isbuff* isbuff_new(const char* text, int length);
TESS_EXPORT int isbuff_delete(isbuff* buffer);
TESS_EXPORT int isbuff_get_len(const isbuff* buffer);
// Reads a quoted string after blanks and tabs into out (at most capacity characters, no zero
// added); on 0 its length.
TESS_EXPORT short isbuff_get_qstr(isbuff* buffer, char* out, int capacity, int* length);
TESS_EXPORT osbuff* osbuff_new(char* array, int size);
TESS_EXPORT int osbuff_delete(osbuff* buffer);
TESS_EXPORT int osbuff_get_len(const osbuff* buffer);
TESS_EXPORT short osbuff_put_char(osbuff* buffer, char c);
TESS_EXPORT short osbuff_put_strn(osbuff* buffer, const char* text, int length);
// Writes data (which may hold zeros) as a quoted string with escapes.
TESS_EXPORT short osbuff_put_qstr(osbuff* buffer, const char* data, int length);
TESS_EXPORT short buff_get_qstr(const char* text, int text_length, char* out, int capacity, int* length);
TESS_EXPORT short buff_put_qstr(char* array, int size, const char* data, int length);
// 0 when a and b are equal ignoring case.
TESS_EXPORT int cistrcmp(const char* a, const char* b);
}
