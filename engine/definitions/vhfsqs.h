// Collating-sequence names of fields and the setters of value attributes.
//
// A field's collating sequence is a sequence number (0 none, 1 ASCII, 2 EBCDIC, 3 Folded_ASCII,
// 4 Folded_EBCDIC, 5 Multinational), a descriptor of the locale's sequence, or a name reference
// to an alternate sequence of /COLLATINGSEQUENCE resolved later. The kind recorded with it is 1
// when a descriptor is given and 2 when a name is.
#pragma once

#include <cstdint>

struct NameReference;
struct SequenceItem;
struct ValueAttributes;

// Token kinds of what a field specification wrote as its sequence.
constexpr int kSequenceWrittenNumber = 0;
constexpr int kSequenceWrittenWord = 7;
constexpr int kSequenceWrittenNothing = 9;

// The sequence written in a field specification: a word gives a name reference (kind 2), a
// number other than 0 gives that number; 1 when a sequence was given, 0 for 0 or nothing.
int vhfsqspr(int32_t* outNumber, NameReference** outReference, int32_t* outKind, int tokenKind,
             int64_t number, int32_t wordLength, const char* wordText);

// Resolves a sequence name: the standard names (any ASCII case) give their number, "Locale" a
// new locale descriptor with kind 1, any other name stays a reference (kind 2).
void vhfsqssg(int32_t* outNumber, void** outSequence, int32_t* outKind, NameReference* reference);

// Sets the data type (and format) of value attributes; an undefined type turns an integer
// literal into unsigned decimal or leading separate sign of its digit count.
void vhfscdty(int32_t dataType, void* encodingDescriptor, ValueAttributes* attributes);

// Sets length and precision of value attributes.
void vhfsclpr(int32_t dataType, int32_t length, int32_t digits, int32_t decimals,
              ValueAttributes* attributes);

// Sets the format kind (layout attribute) of value attributes.
void vh_set_format_kind(int32_t formatKind, ValueAttributes* attributes);

// Takes the first item off a /COLLATINGSEQUENCE item list and clears its link; null when empty.
SequenceItem* vh_sequence_items_take_first(SequenceItem** list);
