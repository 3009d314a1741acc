// Small character tables; see CharacterTables.h.
#include "common/FieldHandling/CharacterTables.h"

#include <cstring>

// Fills tables, pairs and descriptors that the caller supplies, in place and without allocating
// memory.
void markBlankAndTab(unsigned char table[256]) {
  std::memset(table, 0, 256);
  table[' '] = 1;
  table['\t'] = 1;
}

void setBlankAndTab(char pair[2]) {
  pair[0] = ' ';
  pair[1] = '\t';
}

void markTwoCharacters(const char* characters, unsigned char table[256]) {
  std::memset(table, 0, 256);
  // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
  table[static_cast<unsigned char>(characters[0])] = 1;
  table[static_cast<unsigned char>(characters[1])] = 1;
}

void initCharacterSetDescriptor(int32_t width, const char* characters,
                                const unsigned char* table, CharacterSetDescriptor* descriptor) {
  descriptor->width = width;
  descriptor->first = characters;
  // Only pointers are kept, so characters and table must outlive the descriptor.
  descriptor->second = characters + width;
  descriptor->table = table;
}
