// Hexadecimal forms of bytes in messages: the X'...' literal of a byte insert and the size a
// record dump needs.
#pragma once

// Writes X, an apostrophe, two upper-case hexadecimal digits per byte and an apostrophe into a
// new general-area block of length * 2 + 3 bytes (no terminating zero); *textLength receives that
// size. A negative length counts as 0. Allocation failure raises.
void vhhex_literal_text(const void* bytes, int length, char** text, int* textLength);

// Sizes the buffer for showing a record: length bytes when all lie in 32..126 (*hex = 0), else a
// hexadecimal dump of 79-character lines of 24 bytes, (length + 23) / 24 * 79 (*hex = 1). When
// *size is smaller than that a new general-area block replaces *buffer; *size receives the need.
void vhhex_dump_size(const void* data, int length, char** buffer, int* size, int* hex);
