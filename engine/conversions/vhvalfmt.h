// The value format of a single value as a caller receives it from a field: its engine data type,
// format settings, length, encoding and nullability.
#pragma once

#include <cstdint>

struct FieldDefinition;

struct ValueFormatRecord {
  int32_t dataType;
  void* formatSettings;
  int32_t length;
  int32_t encoding;     // 9 none
  int32_t nullability;  // 4 nullable, 1 otherwise
};

// Fills the value format from a record-layout field's type, length, encoding and format
// settings (a bit field: data type 19 and its bit count as length). The nullability word is the
// caller's. A field that is not a layout field with a position part is an internal error.
void vh_field_to_value_format(const FieldDefinition* field, ValueFormatRecord* valueFormat);
