// Bit ranges of the fields of a record layout: where a positional or bit field lies, counted in
// bits from the record's start, and whether two such fields share a bit.
#pragma once

#include <cstdint>

struct FieldDefinition;

// The first and last bit of a layout field that has a place in the record: for a bit field
// (bytes and bits counted from 1) first = (byte - 1) x 8 + bit - 1 and last = first + bit count
// - 1; for a positional field first = (start - 1) x 8 and last = first + length x 8 - 1. 1 with
// the range; 0 (both -1) for any other field (delimited, a value field, none).
int vhfield_bit_range(const FieldDefinition* field, int64_t* first, int64_t* last);

// 1 when two layout fields with a place in the record have a bit in common; any other pair
// (a delimited field, a value field) does not overlap: 0.
int vhfields_overlap(const FieldDefinition* a, const FieldDefinition* b);
