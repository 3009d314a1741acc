// The definition of an alternate collating sequence (/COLLATINGSEQUENCE): its base order, the
// characters and ranges of an explicit base, and the change records (modifications, the null
// character, folding) in written order. The tables of the sequence are built from it later.
// Records come zeroed from the invocation's permanent area and live until it ends.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

// A character of a sequence item: kind 0 one byte, 1 a two-byte character, 2 a range of two
// single bytes (bytes[0] up to to).
struct SequenceCharacter {
  int32_t kind;
  unsigned char bytes[2];
  unsigned char to;
  TextPosition location;
  SequenceCharacter* next;
};

// One modification of a change record: a character related to another (0 EQ, 1 LT, 2 GT).
struct SequenceChangeElement {
  int32_t firstKind;  // 0 one byte, 1 two bytes
  unsigned char first[2];
  int32_t relation;
  int32_t secondTwoBytes;
  unsigned char second[2];
  TextPosition location;
  SequenceChangeElement* next;
};

// A change record: kind 0 modifications (elements), 1 the null character (characters, or code 1
// NONPRINTABLE, 2 NONDICTIONARY), 2 folding of lower to upper case.
struct CollatingChange {
  int32_t kind;
  int32_t nullCode;
  SequenceChangeElement* elements;
  SequenceCharacter* characters;
  CollatingChange* next;
};

struct AlternateSequence {
  int32_t baseCode;                   // 0 none, 1 ASCII, 2 EBCDIC, 3 multinational, 4 locale
  SequenceCharacter* baseCharacters;  // an explicit base, in written order
  CollatingChange* changes;            // kept as a ring by its last record while parsed
  int32_t highLow;                    // 0 not given, 1 HIGH, 2 LOW
  int32_t nameLength;                 // 0 for DEFAULT or an invalid name
  const char* name;
  TextPosition location;
  AlternateSequence* next;
  CollatingSequenceDescriptor* descriptor;  // made on first use by keys and fields
};

AlternateSequence* vh_new_alternate_sequence();
SequenceCharacter* vh_new_sequence_character();
SequenceChangeElement* vh_new_sequence_change_element();
// A new change record of kind 0, 1 or 2 (permanent area) for the caller to fill; another kind
// is an internal error ("VHISQCHG"). With a ring (addressed by its last record) the record is
// appended to it and becomes its last; without one it stands alone.
CollatingChange* vhisqchg(CollatingChange** ring, int32_t kind);

struct SpecialKey;

// Kinds of the descriptor a task names a sequence by (its `descriptorKind`): 0 a definition of
// /COLLATINGSEQUENCE (checked before the run), 1 a sequence the caller defined.
constexpr int32_t kSequenceDescriptorDefined = 0;
constexpr int32_t kSequenceDescriptorCaller = 1;

// The descriptor that keys, fields and the task name a /COLLATINGSEQUENCE definition by: the
// base kind, the explicit base entries and the modification groups as the sequence check reads
// them, and the definition itself in `extra` for building its weight tables. Made once per
// definition (the symbol table and the task keep the same record).
CollatingSequenceDescriptor* vh_alternate_sequence_descriptor(AlternateSequence* definition);
// Sequence type of a caller's sequence given as its own compare routine (a
// varn_compare_routine over the two values).
constexpr int32_t kCallerCompareRoutine = 0;
// Sequence type of a caller's sequence given as a table of 256 one-byte weights.
constexpr int32_t kCallerTranslationTable = 2;

// The descriptor of a sequence the caller defined: kind 1, `words[1]` its sequence type
// (0, 1 or 2), the special key in `extra`; for a translation table a copy of its 256 weights in
// `pointers[0]`.
CollatingSequenceDescriptor* vh_special_key_descriptor(SpecialKey* key);
