// Edit descriptors: the value descriptors (kind 7, or 21 while input enclosing characters are
// defined) that find a field of a delimited record by its field numbers and offsets.
//
// An edit descriptor owns its null indication; a worker's copy owns a copy of it.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// Slots of an edit descriptor (0-based): the six position words first.
constexpr int kEditSlotStartField = 0;    // 0-based delimited field where the value starts
constexpr int kEditSlotStartOffset = 1;   // 0-based byte offset in that field
constexpr int kEditSlotStartNoBlank = 2;  // 1: leading blanks of the field are kept
constexpr int kEditSlotEndField = 3;      // 0-based field where it ends, -1 open
constexpr int kEditSlotEndOffset = 4;     // 0-based last byte in that field, -1 to its end
constexpr int kEditSlotEndNoBlank = 5;
constexpr int kEditSlotSign = 6;          // the sign word (the fill byte of the side)
// The buffer a value of the field is built in when bytes must be added to it (a piece of an
// enclosed field, a field the record ends inside), made on first use; each copy has its own.
constexpr int kEditSlotRangeBuffer = 7;
// The repeat count of descriptors of repeated values (kinds 7, 21 and 22); 0 when not set.
constexpr int kDescRepeatCountSlot = 7;

// A new edit descriptor over the six position words, with the fill byte as its sign word, the
// data type and format, and a null indication: the blank test of the type and format when
// emptyIsNull is set, else never null; its pad text is the space of the type's encoding. Its
// record-error handler is the engine's default.
ProcessingDescriptor* vh_new_edit_descriptor(const int32_t position[6], int32_t signWord,
                                             int32_t dataType, void* format, int32_t emptyIsNull);

// Whether the descriptor is an edit descriptor of the alternate (enclosed) kind 21.
bool vh_is_alternate_edit_descriptor(const ProcessingDescriptor* descriptor);
// An alternate edit descriptor wrapped in a new kind-22 descriptor that holds it and the
// routine; any other descriptor (or none) is returned as it is.
ProcessingDescriptor* vh_wrap_alternate_edit_descriptor(
    ProcessingDescriptor* descriptor, int (*routine)(ProcessingDescriptor*, int message));

// The engine's default record-error handler for a value descriptor: hands the pending error to
// the current record's value-error handling; 1 when it took the error.
// Frees a delimited field descriptor's range buffer (kEditSlotRangeBuffer), when it has one.
void vh_free_range_buffer(ProcessingDescriptor* descriptor);

int vh_descriptor_default_record_error(ProcessingDescriptor* descriptor, int message);
