// Condition, value-field and field-availability checks before a run.
//
// vhckboo checks a condition tree (compatible types, sequences and encodings of comparisons; the
// rules of CT/NC and MT/NM; a value used as a condition; circular references to named
// conditions). vhckclf checks a value field: its value, edit, precision and sequence, and keeps
// the answer in the field. vhckregx compiles regular expressions once to report pattern errors.
// The availability checks tell whether every field a condition or value reaches is in a list of
// available fields; they report nothing.
#pragma once

#include <cstdint>
#include <vector>

struct ArithmeticNode;
struct ConditionNode;
struct ConditionalValue;
struct FieldDefinition;
struct FieldEdit;
struct FieldResolutionContext;
struct NamedCondition;
struct ReferenceSet;
struct RegexOperand;
struct SubfieldFormat;
struct TextPosition;
struct ValueAttributes;
struct ValueSpec;

// Checks a condition tree; *verdict 1 valid, 0 invalid. conditionName names the enclosing named
// condition (message 2700). Returns 1 when a circular reference was met.
int vhckboo(ConditionNode* node, void* reference, const char* conditionName,
            int32_t conditionNameLength, FieldResolutionContext* context,
            ReferenceSet* references, int* verdict);

// Checks a named condition's tree once (its checkState keeps the verdict); later calls return 0.
int vhckboo_check_cached(NamedCondition* condition, FieldResolutionContext* context,
                         ReferenceSet* references);

// Checks one comparison operand by its form (valueFlags); *isValue is set for an ordinary value.
int vhckcmpv(ValueSpec* operand, const TextPosition* location, FieldResolutionContext* context,
             ReferenceSet* references, int* isValue, ValueAttributes* result);

// Checks a value field once; returns 1 when its definition is circular (the caller reports 287).
int vhckclf(FieldDefinition* field, FieldResolutionContext* context, ReferenceSet* references,
            ValueAttributes* result);

// Checks and applies an edit to the value of a field of the given type, format and length.
void vhckedt(FieldEdit* edit, int32_t fieldType, void* fieldFormat, int32_t fieldLength,
             const TextPosition* location, FieldResolutionContext* context,
             ValueAttributes* editInput, ValueAttributes* result);

// 1 when digits and decimals fit the length (559) or, without a length, the largest edited
// numeric (562); 0 after reporting. Digits of -1 are always valid.
int vh_check_precision(int32_t length, int32_t digits, int32_t decimals,
                       const TextPosition* location);

// Compiles the expression once; 1 valid, else 969 with the compiler's reason at the column of
// the fault, and 0.
int vhckregx(RegexOperand* operand);

// 1 when every sub-field number the format names is a group of its expression, else 163 and 0.
int vh_check_subfield_numbers(SubfieldFormat* format);

// Field availability: 1 when every field reached is among the available fields (a null-ended
// array of field definitions), else 0. An unnamed layout field is bound to an available field at
// the same position.
int vh_check_condition_fields(ConditionNode* node, FieldDefinition** available);
// Whether a condition refers only to fields of a range (a null-ended array of field
// definitions), as vh_check_condition_fields decides it.
bool condition_within_range(ConditionNode* condition, FieldDefinition** range);
int vh_check_operand_fields(ValueSpec* operand, FieldDefinition** available);
// The named layout fields a condition compares, computes or chooses from (each once, in the
// order met), added to fields.
void vh_condition_layout_fields(const ConditionNode* node, std::vector<FieldDefinition*>* fields);
int vhckaeo(ArithmeticNode* node, FieldDefinition** available);
int vhckflo(void** reference, FieldDefinition** available, FieldDefinition* field);
int vh_check_if_fields(ConditionalValue* choice, FieldDefinition** available);
int vhckago(FieldDefinition* aggregate, FieldDefinition** available, FieldDefinition* field);
int vh_check_value_field_fields(FieldDefinition* field, FieldDefinition** available);
