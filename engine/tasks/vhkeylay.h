// The layout of a key's fixed part: slots of the parts copied into the key, the null-state area,
// the group-number area and the variable parts' slots.
#pragma once

#include <cstdint>

struct KeyNode;

struct KeyLayout {
  int32_t nullStateLength;   // one byte per part of nullKind 2, rounded up to even
  int32_t groupArea;         // 4 bytes of group number (and padding) with several groups
  int32_t slotLength;        // bytes of the fixed slots
  int32_t variableSlots;     // number of 8-byte variable slots
  int32_t variableMaximum;   // largest variable-section length
};

// Lays out one part list: parts whose slotLength is -1 get the natural alignment of their key
// length (1 byte: none; 2, 4, 8, 16 bytes: the slot starts at a multiple of the length; other
// lengths: the slot is the next multiple of the length); variable parts (kinds 10-12) get the
// next 8-byte slot (their position) and add their longest value (kind 10 one more byte for its
// terminator). groups > 1 adds the group-number area.
void vh_layout_key_parts(KeyNode* list, int32_t groups, KeyLayout* layout);
