// Values of expressions at run set-up: the FieldProcessingInfo whose descriptor yields a
// ValueSpec's value for the current record, by the value's kind, with unary and binary
// arithmetic and the negation of constants.
#pragma once

#include <cstdint>

struct ArithmeticNode;
struct FieldProcessingInfo;
struct ProcessingContext;
struct ProcessingDescriptor;
struct ValueSpec;

// The information of a value by its kind: 0 the referenced field's entry in the context; 1 a
// constant; 2 arithmetic (vhaeini); 4 the page number (unsigned 4-byte counter); 5 the record
// number (unsigned 8 bytes, one counter per target of the current task); 7 the two-byte input
// indicator; 8 null (type 20, length 0, not fixed). Join-record values (6) and function calls
// (9) are not built yet: message 1402. Choices (3) and other kinds give defaultInfo back.
FieldProcessingInfo* create_value_for_operand(ProcessingContext* context, ValueSpec* value,
                                              FieldProcessingInfo* defaultInfo);

// The information of an arithmetic node. A binary node combines its operands through the
// arithmetic builder; a unary node other than negation (5) is its operand; a negated constant
// is the negated constant when it can be negated, any other negation the operand times the
// double -1.0. An arity other than 0 or 1 is internal error "vhaeini" 1.
FieldProcessingInfo* vhaeini(ProcessingContext* context, ArithmeticNode* node);

// Negates a constant of type 8 (4 bytes), 6 (packed decimal), 16 (edited numeric text) or 11
// (8 bytes) into new bytes from the general area. Returns 1 when negated, 0 when the constant
// cannot be (another type or length, format settings given, an invalid packed sign, or the
// smallest 4-byte integer). *outSettings is always null.
int vh_negate_constant(const void* bytes, int32_t dataType, const void* formatSettings,
                       int32_t length, void** outBytes, int32_t* outType, void** outSettings,
                       int32_t* outLength);

// The input-indicator descriptor (kind 19): a 2-byte value buffer of length 2. Each worker gets
// its own copy of the descriptor and of the buffer.
ProcessingDescriptor* vh_new_indicator_descriptor();
