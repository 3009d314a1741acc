// Value descriptors that the task control makes for the field and value set-up: constants,
// counters, record numbers and negated constants, and two length answers (the longest field of
// a data type and the printed length of a numeric edit mask).
//
// Descriptors come from the invocation's general area and live as long as the run's other
// descriptors. A constant is shared by every worker (its clone is itself); descriptors with
// per-record buffers give each worker its own copy of them.
#pragma once

#include <cstdint>

struct FieldProcessingInfo;
struct MaskHolder;
struct ProcessingDescriptor;

// The longest field of a data type: 31 for 1, 3, 5, 7 and 18; 32 for 2 and 4; 16 for 6; 8 for 8,
// 9 and 11; 4 for 10; 255 for 21; 65535 for 0, 15, 19, 22 and for 16 (256 under the
// invocation's conversion settings). Any other type is internal error "VHGMAXLN" 1.
int32_t vhgmaxln(int32_t dataType);

// The precision (digits) and scale (decimals) a field was given, -1 each when none: a layout
// field's from its position part (none for a bit field), a value field's own pair. Another
// position form is internal error "VHGETPRC" 2, another field kind "VHGETPRC" 1.
struct FieldDefinition;
void vhgetprc(const FieldDefinition* field, int32_t* precision, int32_t* scale);

// The printed length of a numeric edit mask: the summed lengths of its pieces (a sign, one "S"
// and the decimal point take one position each). A mask whose length was kept already (its
// second word is not negative) answers that length.
int32_t vhnmask_total_length(const MaskHolder* mask);

// A constant value descriptor (kind 4) over the bytes: slot 1 the bytes, slot 2 the bit flag,
// slot 3 the length. The bytes are not copied.
ProcessingDescriptor* vh_new_value_descriptor(void* bytes, int32_t bitFlag, int32_t length);

// The constant-negation step: for the information of a constant (a kind-4 descriptor) a new
// constant descriptor and information holding the negated bytes, their type and length; none
// when the constant cannot be negated.
FieldProcessingInfo* vh_negate_constant_value(const FieldProcessingInfo* constant);

// A word descriptor (kind 17): slot 1 its own zeroed 4-byte value, slot 2 that length (4). A
// worker's clone copies the value area, its release frees it.
ProcessingDescriptor* vh_new_word_descriptor();

// A record-number descriptor (kind 18): slot 1 an 8-byte value, slot 2 the count of targets,
// slot 3 one 32-bit counter per target, all 0.
ProcessingDescriptor* vh_new_record_number_descriptor(int32_t targetCount);
