// Values the engine makes itself, without task text: constants, the null value, references to
// fields and anonymous value fields over function nodes (enclose, reduce, compress, encode
// enclosed), for reformats with enclosing characters, compressed values, database parameters,
// comparison nodes and layouts. Records come from the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct ConditionOperand;
struct FieldDefinition;
struct TaskDefinition;
struct ValueNode;
struct ValueSpec;

// A value of kind 0 whose value node holds the target (a field, a value field, a line item or a
// name reference) with its reference kind (1 a definition, 0 a name); no location. The further
// word is kept for the callers that pass one and must be 0.
ValueSpec* vh_make_field_value(void* target, int32_t referenceKind, int32_t further);

// A reference to a field (reference kind 1); a null field is an internal error ("vhgvnfld").
ValueSpec* vhgvnfld(FieldDefinition* field, const TextPosition* position);

// Wraps the value at *cursor into an anonymous value field over an enclose (kind 1: the pair's
// one-character opening and closing texts and its encoding) or reduce (kind 2) function, and
// replaces *cursor by a reference to that field. Other kinds do nothing. A missing pair, or one
// whose length is not 1, is an internal error of VHValueNodeHelper.
void vhvaluenode_make_function_field(int32_t kind, const TextListNode* enclosingPair,
                                     const void* argument, const void* name, ValueSpec** cursor);
// The same for the one-byte opening and closing characters of a reformat, in ASCII.
void vh_make_enclosed_value_field(char opening, char closing, ValueSpec** cursor);
// The same with a compress-value function of the element mode (its values compressed one by one
// with 1), and with a reduce-value function without a name.
void vhvaluenode_make_compress_field(int32_t elementMode, ValueSpec** cursor);
void vh_make_reduced_value_field(const void* argument, ValueSpec** cursor);

// A text constant of one blank (length 1) or none (length 0); a negative length is an internal
// error of VHValueNodeHelper.
ValueSpec* vh_make_blank_constant(int32_t length, ConditionOperand** outConstant);
// A reference to an anonymous value field whose value is that constant.
ValueSpec* vh_make_blank_value_field(int32_t length);
// A reference to an anonymous value field whose value is a character literal: a copy of the
// length bytes, in the encoding given.
ValueSpec* vh_new_literal_field(const char* bytes, int32_t length, int32_t encoding);
// A bit-string constant "0" repeated `count` times.
ValueSpec* vh_make_zero_bits_constant(int32_t count, ConditionOperand** outConstant);
// A value holding a constant of n zero bits (the fillers that align bit fields).
inline ValueSpec* vh_zero_bits_value(int32_t n) { return vh_make_zero_bits_constant(n, nullptr); }
// A reference to the field a name value (a word) names, with its join side; null when the value
// is not a name.
ValueSpec* vh_make_side_field_reference(const void* nameValue, int32_t joinSide,
                                        const TextPosition& location, ValueNode** outNode);
// A function value over an encode-enclosed node with the value as its argument: the encodings of
// the enclosing characters and of the data before and after, whether the enclosing characters
// change encoding too, and the element mode.
ValueSpec* vh_make_encode_enclosed_value(ValueSpec* value, int32_t enclosingSource,
                                         int32_t dataSource, int32_t enclosingTarget,
                                         int32_t dataTarget, int32_t convertEnclosing,
                                         int32_t elementMode);
// A constant holding the 8 bytes of a double (engine type 11, length 8).
ValueSpec* vh_make_double_constant(double value);
// A new value operand of kind 8: the null value.
ValueSpec* valuespec_new_function();
// A new value field (vh_new_value_field) whose value is the null value.
FieldDefinition* valuefield_new_null();
// A bit-string constant holding a NUL-terminated copy of the text.
ValueSpec* vh_make_bit_text_constant(const char* text, int32_t repeatCount,
                                     ConditionOperand** outConstant);
// A reference to an anonymous datetime value field (a substring from 1 to the end) whose value is
// a copy of the text, with the date format.
ValueSpec* vh_make_datetime_text_field(const char* text, int32_t length, void* dateFormat);
// A value field whose value is a reference to the field, appended to the task's value fields.
FieldDefinition* vh_new_named_value_field(FieldDefinition* field, TaskDefinition* task);
