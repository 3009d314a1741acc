// Small character tables shared by the field scanning of the engine and the text functions: a
// 256-entry table marks the bytes that end or separate something.
#pragma once

#include <cstdint>

// Two characters of one width with the table that marks their first bytes.
struct CharacterSetDescriptor {
  int32_t width;
  const char* first;
  const char* second;
  const unsigned char* table;
};

// Clears the table and marks blank (32) and tab (9).
void markBlankAndTab(unsigned char table[256]);
// Writes blank (32) and tab (9).
void setBlankAndTab(char pair[2]);
// Clears the table and marks the first two bytes of characters.
void markTwoCharacters(const char* characters, unsigned char table[256]);
// The descriptor of two characters of width bytes each, one after the other at characters.
void initCharacterSetDescriptor(int32_t width, const char* characters,
                                const unsigned char* table, CharacterSetDescriptor* descriptor);
