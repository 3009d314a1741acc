// Default attributes of a value by the kind of its edit format: what data type, type
// information and length a computed or reformatted value takes when the task does not say, and
// a few small attribute queries kept with them.
#pragma once

#include <cstdint>

struct DateMaskRecord;
struct FieldDefinition;
struct InputEntry;
struct MaskHolder;
struct TaskDefinition;

// An edit format as the default attributes read it. Kinds: 0 none, 1 edit function (sub-kinds
// 1 and 2), 3 numeric edit mask, 4 date edit mask, 5 constant texts, 6 datetime with a mask,
// 7 other.
struct EditFormatAttributes {
  int32_t kind;
  int32_t subKind;
  MaskHolder* numericMask;       // kind 3
  DateMaskRecord* dateMask;      // kinds 4 and 6
  int32_t storedLength;          // kinds 3 and 4: -1 until computed; kind 5: the texts' length
  int32_t textFlag;              // kind 5: the texts are character texts of the field's encoding
  int32_t nonDigitText;          // kind 5: some constant text holds a non-digit byte
  int32_t partSet;               // kind 6: the date parts kept
};

// Length modes: 1 and 2 become 1 with the known length when it is not 0, else 2 with 0; 3
// becomes 4, or 3 when the detail is 1; 4 stays. Another mode is internal error "VHDEFATT" 3.
void vh_default_length_mode(int32_t* mode, int32_t detail, int32_t knownLength, int32_t* length);

// The type of a value of constant texts: a requested type (not 12) with its information; else
// 16 when the current type is of the character class and every text is digits only, else 0
// without information; a current type whose field needs a character-set conversion keeps its
// type and information when the text flag is set.
void vh_default_type_for_kind(int32_t* type, void** information, int textFlag, int nonDigitText,
                              int32_t requestedType, void* requestedInformation);

// The default attributes by the edit format's kind (a requested type of 12: none). The mode
// detail is cleared unless the mode ends as 3. Inconsistent formats are internal errors.
void vhdefatt(EditFormatAttributes* format, int32_t requestedType, void* requestedInformation,
              int32_t requestedLength, int32_t* type, void** information, int32_t* length,
              int32_t* lengthMode, int32_t* modeDetail);

// The source part of the task's first input of source kind 1, or none; the head of its inputs.
void* vh_first_input_of_kind1(const TaskDefinition* task);
InputEntry* vh_task_first_input(const TaskDefinition* task);

// 8 for a layout field (kind 2), else the field's stored value length.
int32_t vh_field_length_kind2(const FieldDefinition* field);
