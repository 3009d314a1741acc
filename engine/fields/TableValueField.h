// Fields of offset-table records: a layout field of byte position whose value has no place of
// its own in the record but is found through the record's offset table (a text of varying
// length of an XML source's records in their varying form). Such a field starts the record and
// has no length; the code-base value that locates it rides in the positional part's reserved
// word, so that every copy of the part carries it, and the field's processing information is
// built over that value (engine/definitions/vhflini) rather than over a byte range.
#pragma once

#include <cstdint>

#include "engine/definitions/FieldRecords.h"

class ValueDescriptor;

// The width a text of the offset table is read at: the place the fixed form gives it.
constexpr int32_t kTableTextWidth = 256;

// Makes the positional part one of a value of the offset table located by value (owned by the
// invocation's object collector).
inline void tablevaluefield_set(PositionPart* part, const ValueDescriptor* value) {
  part->positional.reserved = reinterpret_cast<uintptr_t>(value);
}

// The value locating the field, or null for a field at its start position.
inline const ValueDescriptor* tablevaluefield_value(const PositionPart* part) {
  if (part == nullptr || part->subKind != 1) return nullptr;
  return reinterpret_cast<const ValueDescriptor*>(part->positional.reserved);
}
