// The check of a task's own collating sequence (/COLLATINGSEQUENCE) before a run: every character
// of an explicit base appears once, a modification refers only to characters that have a
// position, and no character or pair is repositioned twice.
//
// The words of a CollatingSequenceDescriptor as this check reads them: `descriptorKind` is the
// first word (not zero: the descriptor is not checked at all), `descriptorFlags` the check state
// (0 not checked, 1 checked, 2 invalid), `sequenceKind` the base kind (0 explicit list, 1 ASCII,
// 2 EBCDIC, 3 MULTINATIONAL, 4 LOCALE), `pointers[0]` the explicit base list
// (CollatingBaseEntry), `pointers[1]` the modification groups (CollatingModificationGroup) and
// `words[0]` the comparison class (0 until set; 1 multinational, 2 any other base).
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

// One entry of an explicit base: kind 0 one character, 2 a range from first to second (one byte
// each), any other kind a pair of two characters.
struct CollatingBaseEntry {
  int32_t kind;
  unsigned char first;
  unsigned char second;
  TextPosition location;
  CollatingBaseEntry* next;
};

// One modification: the moved item (a character, or a pair when movedIsPair is set) is put at a
// position relative to the reference (a character, or a pair when referenceIsPair is set).
struct CollatingModification {
  int32_t movedIsPair;
  unsigned char moved[2];
  int32_t referenceIsPair;
  unsigned char reference[2];
  int32_t relation;  // 1 EQ, 5 GT, 6 LT
  TextPosition location;
  CollatingModification* next;
};

// A group of modifications; only groups of kind 0 hold modifications.
struct CollatingModificationGroup {
  int32_t kind;
  CollatingModification* modifications;
  CollatingModificationGroup* next;
};

// Messages of the check.
constexpr int kMsgBaseCharacterTwice = 293;   // DCOO
constexpr int kMsgReferenceNotPlaced = 122;   // PNOCH
constexpr int kMsgMovedTwice = 312;           // MCOO
constexpr int kMsgTokenTooLong = 208;         // MLIMT

// Checks the descriptor once and leaves the verdict in its check state; a descriptor already
// checked only gets its comparison class filled in. 293 and 312 are warnings in run modes 3 and
// 6, errors otherwise; 122 is an error. 312 makes the sequence invalid even as a warning.
void vh_check_alternate_sequence(CollatingSequenceDescriptor* descriptor);
