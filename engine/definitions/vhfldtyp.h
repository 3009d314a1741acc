// Field data types: the data-type keys of the field grammars and the data-format codes of the
// call interface as engine data types with their format settings, user date formats, and the
// checks of a field's length and collating sequence.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct DateMaskRecord;
struct TokenLocation;

// The format settings of a datetime field: its parsed date mask.
struct DateFormatNode {
  DateMaskRecord* mask;
  int32_t words[2];
};

// A registered user date format (16 bytes): engine type and format settings.
struct UserDateFormat {
  int32_t dataType;
  void* formatSettings;
};

// The engine type of a data-type key (0-20); keys 14 and 19 (big-endian integers) get a new
// byte-order record as settings on a little-endian machine, every other key null.
void vh_field_type_code(int key, int32_t* outType, void** outSettings);

// The standard format of a key: its type, and for datetime the standard date/time format
// "MM0/DD0/YEAR HH0:MI0:SE0".
void vhffmstd(int32_t* outType, void** outSettings, int key);

// The format of a data-format code of the call interface (1-18), or of a registered user date
// format (1001, 1002, ...); any other code ends the run with message 997.
void vh_call_format(int32_t* outType, void** outSettings, int code);

// Registers a user date format from a date mask and returns its code (1000 + n for the n-th);
// a mask that does not parse ends the run with message 77.
int vh_add_datetime_format(const char* mask, int32_t maskLength);

// The type and settings of a registered user date format; an unknown code ends the run with 997.
void vh_user_format(int code, int32_t* outType, void** outSettings);

// 1 when the length fits the type (a length of 0 may take the type's default); otherwise, when
// reporting, the message of the length check at severity 32 at the location, and 0.
int vh_check_type_length_msg(int32_t dataType, int reportFlag, const TokenLocation* location,
                             int32_t* length);

// 1 when no sequence is given or the field is a text field; otherwise, when reporting,
// message 994 at severity 32, and 0.
int vh_check_collating_sequence_use(const FieldDefinition* field, int32_t collationNumber,
                                    const void* collatingSequence, int reportFlag,
                                    const TokenLocation* location);

// The addresses of a field's data type and format settings by its kind; 1 when found, else 0
// with null outputs.
int vh_field_length_refs(FieldDefinition* field, int32_t** outType, void*** outSettings);

// The addresses of a field's collation number, sequence and kind (an alias follows the aliased
// field); 1 when found, else 0 with null outputs.
int vh_field_value_refs(FieldDefinition* field, int32_t** outNumber, void*** outSequence,
                        int32_t** outKind);

// A collating sequence named through the call interface. A negative length gives 995, a text
// that is not a name 990, an alternate sequence that is not defined 322 (all at severity 32,
// result 0); an empty name gives number 0, no sequence, kind 2. Result 1 when resolved.
int vh_resolve_collating_name(int32_t* outNumber, void** outSequence, int32_t* outKind,
                              const char* name, int32_t nameLength,
                              const TokenLocation* location);
