// The context a field's value is used in: the record descriptor of its records and their longest
// and shortest lengths.
#pragma once

#include <cstdint>

class RecordDescriptor;

struct FieldContext {
  const RecordDescriptor* recordDescriptor;
  int32_t recordMaximum;
  int32_t recordMinimum;
};
