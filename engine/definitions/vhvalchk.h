// Value checks of expressions before a run.
//
// vhvalvl validates a value of the task language by its value kind: a field named in an
// expression (vh_check_value_by_name), a constant (vhvalctv), an arithmetic expression
// (vhvalaen, folding constant arithmetic), a choice (vhvalif), the page or the record number.
// Each check fills a ValueAttributes with the value's type, length, precision, constant and
// usage, reports what is wrong once at its place, and may hand back a replacement for the value.
// Each returns 1 when a circular definition was met below it, else 0; the verdict is `valid`.
#pragma once

#include <cstdint>

struct ArithmeticNode;
struct ConditionOperand;
struct ConditionalValue;
struct FieldEdit;
struct FieldResolutionContext;
struct LocaleConventions;
struct ReferenceSet;
struct TextPosition;
struct ValueAttributes;
struct ValueNode;
struct ValueSpec;

// Validates a value by its kind (0 by name, 1 constant, 2 arithmetic, 3 choice, 4 page number,
// 5 record number, 6 join record, 7 indicator, 8 null, 9 function call).
int vhvalvl(ValueSpec* value, const TextPosition* location, FieldResolutionContext* context,
            ReferenceSet* references, ValueAttributes* result);

// Value kind 0: a field named in an expression, under the join side it names.
int vh_check_value_by_name(ValueNode* node, FieldResolutionContext* context,
                           ReferenceSet* references, ValueAttributes* result);

// Value kind 1: a constant.
void vhvalctv(ConditionOperand* constant, const TextPosition* location,
              FieldResolutionContext* context, ValueAttributes* result);

// Makes the result a 4-byte integer constant of the magnitude, with its digits; the sign is the
// caller's.
void vh_value_integer_constant(uint32_t magnitude, ValueAttributes* result);

// Value kind 2: an arithmetic expression; a constant result replaces the expression by a
// constant operand.
int vhvalaen(ValueSpec* value, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result);
int vhvalbop(ArithmeticNode* node, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result);
int vhvaluop(ArithmeticNode* node, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, ValueAttributes* result);

// Value kind 3: IF condition THEN value ELSE value.
int vhvalif(ConditionalValue* choice, const TextPosition* location,
            FieldResolutionContext* context, ReferenceSet* references, ValueAttributes* result);

// A copy of a choice (permanent area) that replaced branches can be put into.
ConditionalValue* vh_copy_conditional_value(const ConditionalValue* choice);

// Value kinds 4 and 5.
void vh_value_page_number(ValueAttributes* result);
void vh_value_record_number(ValueAttributes* result);

// Checks an edit against the data type of the value it edits; a useless edit function is
// dropped with warning 669, any other misfit drops the edit and makes the value invalid.
void vhvlfedt(FieldEdit* edit, ValueAttributes* result, const TextPosition* location);

// Whether a value of the data type can have a sub-field extracted or a sub-string taken: 1 for
// character, numeric and datetime values; else 812 (SUBFIELDEDITIV, severity 32) at the location
// and 2.
int vh_check_subfield_type(uint32_t dataType, const TextPosition* location);

// 1 when the text is a number under the locale's grouping and decimal-point strings (leading
// blanks skipped; an empty text counts as a number), else 0.
int vh_numeric_text_length(const char* text, int32_t length,
                           const LocaleConventions* conventions);

// Fills the buffer with '#' when the invocation asks for hash-filled values.
void vh_fill_hash_marks(char* buffer, int32_t length);

// Whether the invocation asks for hash-filled values (0 until that setting exists).
extern int32_t vhHashFillSetting;
