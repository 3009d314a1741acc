// Task texts built from the by-address entries' arguments: the "/fields" and "/keys" texts
// of an encoded key list and the text that describes a caller's file.
//
// Encoded key (64-bit): bits 0-7 the length, bits 12-23 the position minus 1, bit 24 set for
// ascending, bits 25-30 the type (0 character; 1, 4 integer of 4 and 5 of 8 bytes; 2, 6 float;
// 3, 7 double float; 9, 10, 11 packed decimal of 4, 8, 16 bytes; 12 packed decimal of the given
// length). The texts are built in std::string, so a failure to allocate throws and raises no
// engine message (the by-address entries turn it into their failure completion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Builds both key texts from keys[0] = n and the n encoded keys after it. Returns 0, or -1 (texts
// untouched) when the key count is negative.
int vhkey_text_build(const int64_t* keys, std::string* fieldsText, std::string* keysText);

// The unit descriptor a caller of the array sort calls passes for a file (read only; the words
// between the named ones are the caller's own).
struct UnitDescriptor {
  int64_t reserved0;
  int64_t unitFlags;         // 0x20: the unit holds records, not lines; 0x10: fixed length
  int64_t reserved1[3];
  int32_t unitNumber;        // the open file descriptor
  int32_t reserved2;
  int64_t unitRecordLength;
};
static_assert(offsetof(UnitDescriptor, unitFlags) == 8);
static_assert(offsetof(UnitDescriptor, unitNumber) == 40);
static_assert(offsetof(UnitDescriptor, unitRecordLength) == 48);

// The text that describes a caller's file: the unit number, "open" and the record form chosen by
// the flags (without 0x20 "stlf" and the unit's length twice with 0x10, else the given length;
// with both "fixed" and the unit's length; with 0x20 alone "variable" and the given length).
// The descriptor may lie at any alignment.
std::string vhfile_description_text(const void* description, int64_t recordLength);
