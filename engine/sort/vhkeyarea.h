// Keys built into an area before the record: the key parts over delimited fields are located
// once, when a record is stored, instead of in every comparison.
//
// Stored record form of a run with a key area (memory loads, sortwork strings and the merge's
// slots alike): the 8-byte sequence number, the key area, the 2-byte length of a variable record,
// the data. The area holds one slot of two host-order int32 numbers per located part: where the
// field's value starts (counted as the sort core's located kinds count, see
// vh_key_located_value) and its length. A located part compares as kind 20 (kKeyRoutine32) over
// its slot, with the routine that compares two values of its field. The record's data address
// stays its key address, so the phases that move records by their prefix carry the area along;
// whoever rebuilds a stored record's data builds its area again (vh_build_key_area).
#pragma once

#include <cstdint>

struct KeyCompareContext;

// One located part: its field's locator (the parameter of its routine) and the slot's offset
// within the area.
struct KeyAreaSlot {
  const void* locator;
  int32_t slot;
};

// What a run needs to build the area of each stored record.
struct KeyAreaPlan {
  int32_t length;        // bytes of the area: 8 per located part
  int32_t slotCount;
  int32_t valueShift;    // added to a value's offset from the data: the located kinds' base
  KeyAreaSlot* slots;
};

// Bytes of one part's slot in the area.
constexpr int32_t kKeyAreaSlotBytes = 8;

// Turns the parts of the context (a run's, with its hidden sequence part last) that compare a
// delimited field by finding it in each record into parts over slots of a key area, and moves
// the hidden part in front of the area. variable: records carry the 2-byte length. Answers the
// plan, or none (the context unchanged) when no part can be located: fields read with enclosing
// characters and every other kind of part stay as they are.
KeyAreaPlan* vh_plan_key_area(KeyCompareContext* context, int variable);

// Builds the area of a record whose data (length bytes) is given: area is where the area
// starts. Allocates nothing.
void vh_build_key_area(const KeyAreaPlan* plan, unsigned char* area, const unsigned char* data,
                       int32_t length);
