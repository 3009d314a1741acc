// The two-to-two weight table behind the width-4 collating transform: per first byte a weight
// of up to 8 bytes and a list of contractions (pairs of bytes with a weight of their own).
// Weights are big-endian 2-byte numbers; a 4-byte weight is two of them.
#pragma once

#include <cstdint>

constexpr uint8_t k2to2LengthMask = 0x3F;
constexpr uint8_t k2to2Contraction = 0x80;  // the pair is a contraction
constexpr uint8_t k2to2Removal = 0x40;      // the entry is to be dropped

// The contractions that start with one byte: parallel arrays grown 16 entries at a time.
struct ContractionList {
  int32_t count;
  uint8_t* second;
  uint8_t* lengths;
  uint8_t (*weights)[4];
};

struct TwoToTwoEntry {
  ContractionList* list;
  uint8_t weight[8];
};

struct TwoToTwoTable {
  TwoToTwoEntry entries[256];
  uint8_t lengths[256];  // bits 0-5 the weight length of the byte alone, 0x80 and 0x40 marks
};

// A zeroed table from the general area.
TwoToTwoTable* vh_2to2_new();
// Frees the table and its lists.
void vh_2to2_free(TwoToTwoTable* table);

// Stores the weight of one byte (removing every contraction that starts or ends with it) or of a
// pair (with the contraction mark when asked).
void vh_2to2_put(TwoToTwoTable* table, const uint8_t* key, int32_t keyLength,
                 const uint8_t* weight, int32_t weightLength, int contraction);
// Drops the entries marked for removal; a list left empty is freed (the entry's list cleared).
void vh_2to2_compact(ContractionList** list);
// The weight of one byte or a pair. An unlisted pair weighs as its two bytes; longer than 4
// bytes stops the run with message 397.
void vh_2to2_get(const TwoToTwoTable* table, const uint8_t* key, int32_t keyLength, uint8_t* weight,
                 int32_t* weightLength, int* mark);
// Mode 2: every 2-byte weight at or above w (high, low) moves up by one to make room for w.
// Other modes: room for contractions after the pair weight (w1, w2). Passing 0xFFFF stops the
// run with message 177.
void vh_2to2_renumber(TwoToTwoTable* table, uint16_t w1, uint16_t w2, int mode);
// Clears the marks of every contraction-list entry.
void vh_2to2_clear_marks(TwoToTwoTable* table);
