// Collating sequences as weight transforms: a value's bytes are replaced by weight strings that
// compare byte by byte, so the sort kernels keep comparing bytes. The weight tables of the
// standard sequences and of alternate sequences (a base order with modifications), the three
// transform routines, the multi-level composite, and the per-field collation descriptors.
#pragma once

#include <cstdint>

struct AlternateSequence;
struct TwoToTwoTable;
struct FieldDefinition;
struct TaskDefinition;
struct CollationTable;

// A transform: (table, input, input length, output, fill byte) -> output length.
using WeightTransform = int32_t (*)(const CollationTable* table, const uint8_t* input,
                                    int32_t length, uint8_t* output, uint8_t fill);

// One level of weights. Width 1: 256 weights; width 2: 512 (two per byte); width 4: a two-to-two
// table. A composite holds up to three levels applied in turn, their outputs appended.
struct CollationTable {
  int32_t width;            // weight bytes per input byte (the sum of the levels for a composite)
  const uint8_t* weights;
  const uint8_t* lengths;   // 256 bytes: 0 ignored, else the weight bytes the byte yields
  TwoToTwoTable* twoToTwo;
  WeightTransform transform;
  int32_t levelCount;       // a composite's levels, 0 for a single level
  const CollationTable* levels[3];
};

// How values of one (field, sequence) pair collate.
struct CollationDescriptor {
  const FieldDefinition* field;
  int32_t sequenceNumber;   // 0 for the field's own alternate sequence
  int32_t tableBased;       // 1 weights, 0 a routine
  const CollationTable* table;   // none: plain byte order
  int32_t (*routine)(const void* data, const uint8_t* a, int32_t aLength, const uint8_t* b,
                     int32_t bLength);
  void* routineData;
  int32_t width;
  int32_t folded;           // 1 for a locale base
  CollationDescriptor* next;
};

// A per-use instance: two work buffers for the transformed values.
struct CollationInstance {
  const CollationDescriptor* descriptor;
  uint8_t* first;
  uint8_t* second;
  int32_t capacity;
};

// The three single-level transforms (one-to-one, one-to-two, two-to-two) and the composite.
int32_t vh_weight_1to1(const uint8_t* weights, const uint8_t* lengths, const uint8_t* input,
                       int32_t length, uint8_t* output, uint8_t fill);
int32_t vh_weight_1to2(const uint8_t* weights, const uint8_t* lengths, const uint8_t* input,
                       int32_t length, uint8_t* output, uint8_t fill);
int32_t vh_weight_2to2(const TwoToTwoTable* table, const uint8_t* input, int32_t length,
                       uint8_t* output, uint8_t fill);
// Applies every level of a composite in turn and appends the outputs. A level of another width
// is internal error "VHATBRK" 1.
int32_t vhatbrk(const CollationTable* table, const uint8_t* input, int32_t length, uint8_t* output,
                uint8_t fill);
// Applies a collation table of any kind; output has room for width x length bytes.
int32_t vh_collation_transform(const CollationTable* table, const uint8_t* input, int32_t length,
                               uint8_t* output, uint8_t fill);

// The bytes the NONPRINTABLE (option 1) or NONDICTIONARY (2) option of a sequence of the base
// (4 the locale) names: the bytes that are not printable, or neither letters, digits nor, outside
// a native locale's order, blank and tab (LC_CTYPE classes). Mode 2 sets each named byte's entry
// of the 256-entry table to 1, another mode clears it. Another option names nothing; under the
// locale base in a locale of multibyte characters the run is warned (508) and nothing is named.
void vh_mark_dictionary_characters(int32_t option, int32_t base, int32_t mode, uint8_t* table);

// 1 when keys under the descriptor cannot be weighed byte for byte in place: either key flag set,
// a routine or a transform other than one-to-one, or a one-to-one table that ignores a byte.
int vh_collation_not_bytewise(const CollationDescriptor* descriptor, int flag1, int flag2);

// The standard sequences 1-5 as collation tables (none for 1, plain byte order); another number
// is internal error "VHSTDSQ" 1.
const CollationTable* vh_standard_collation(int32_t number);

// The width class of an alternate sequence: 0 one weight byte per byte, 1 up to two, 2 two-byte
// weights with contractions.
int32_t vh_collation_width_class(const AlternateSequence* definition);
// The weight tables of a definition at a level (1: built again without ignoring), by its width
// class: *table, *twoCharacter (1 when pairs have weights) and *width. Modifications that cannot
// be built stop the run: 514 (an equate on the locale base), 397 (multi-character equates), 177
// (too many weights).
void vhastbl(const AlternateSequence* definition, int32_t level, const CollationTable** table,
             int32_t* twoCharacter, int32_t* width);
// The collation descriptor of an alternate sequence: width 0 (no table) for an ASCII or locale
// base without modifications.
CollationDescriptor* vhasini(const AlternateSequence* definition);
// A one-to-one transform over a translation table given by the task; a kind other than 2 is
// internal error "VHTRINI" 7.
CollationDescriptor* vhtrini(int32_t kind, const uint8_t* table);

// The descriptor of the (field, sequence number) pair of the task, made on first use: a standard
// sequence by number, else the alternate sequence given.
CollationDescriptor* vh_collation_get_or_add(TaskDefinition* task, const FieldDefinition* field,
                                             int32_t sequenceNumber,
                                             const AlternateSequence* alternate);
// An instance for values of up to length bytes.
CollationInstance* vh_collation_instance(const CollationDescriptor* descriptor, int32_t length);
// Compares two values through the instance: <0, 0 or >0.
int vh_collation_compare(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength,
                         CollationInstance* instance);
