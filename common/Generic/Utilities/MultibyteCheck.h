// Whether a byte string is valid multibyte text in the current locale.
#pragma once

// Walks the bytes with mblen (a NUL counts as one byte): 0 with the count of bytes walked when
// every character is valid, 2 at the first invalid sequence with the count so far. A length of
// 0 or less gives 0 with count 0.
int check_multibyte_text(const char* bytes, long length, long* count);
