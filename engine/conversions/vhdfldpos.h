// Start positions of the fields of a structured layout: a list of layout fields (linked by
// nextLayoutField) whose position parts carry nesting levels, a group being followed by its
// members one level deeper.
#pragma once

#include <cstdint>

struct FieldDefinition;

// Assigns byte and bit positions to the positional (byte) and bit fields at `level` from `first`
// on, starting at byte `byte` and bit `bit` (both 1-based); members of a group start where the
// group starts. Returns the first field after the list (a field at a lower level, or null). A
// field of another part kind is internal error "VHDFLDPN" 2, a level jump of more than one
// "VHDFLDPN" 1.
FieldDefinition* vhdfldpn(FieldDefinition* first, int32_t level, int32_t byte, int32_t bit);

// Assigns field numbers to the delimited fields at `level` from `first` on, the first taking
// `start`: a field takes the running number and ends at start + fieldCount - 1 (0 when it counts
// no fields); the number advances by max(occurrences, 1) x fieldCount; members of a group are
// numbered from the group's start. Returns the first field after the list. A level jump of more
// than one is internal error "VHDFLDNS" 1.
FieldDefinition* vhdfldns(FieldDefinition* first, int32_t level, int32_t start);

// Links every field of a structured layout from `first` on (levels from 1) to the group it is a
// direct member of (layout.parent): the nearest field before it one level higher; fields at
// level 1 get none. A level jump of more than one is internal error "VHDFLDPR" 1.
void vh_link_layout_parents(FieldDefinition* first);
