// Task texts built from the by-address entries' arguments: the "/fields" and "/keys" texts
// of an encoded key list and the text that describes a caller's file.
//
// Encoded key (64-bit): bits 0-7 the length, bits 12-23 the position minus 1, bit 24 set for
// ascending, bits 25-30 the type (0 character; 1, 4 integer of 4 and 5 of 8 bytes; 2, 6 float;
// 3, 7 double float; 9, 10, 11 packed decimal of 4, 8, 16 bytes; 12 packed decimal of the given
// length). The texts are built in std::string, so a failure to allocate throws and raises no
// engine message (the by-address entries turn it into their failure completion).
#pragma once

#include <cstdint>
#include <string>

// Builds both key texts from keys[0] = n and the n encoded keys after it. Returns 0, or -1 (texts
// untouched) when the key count is negative.
int vhkey_text_build(const int64_t* keys, std::string* fieldsText, std::string* keysText);

// The text that describes a caller's file: the descriptor number (int32 at byte offset 40),
// "open" and the record form chosen by the flags (64-bit at offset 8: 0x20 fixed or variable
// format, 0x10 a length is given; the length field is 64-bit at offset 48).
std::string vhfile_description_text(const void* description, int64_t recordLength);
