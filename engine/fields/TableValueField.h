// Fields of offset-table records: a layout field of byte position whose value has no place of
// its own in the record but is found through the record's offset table (a text of varying
// length of an XML source's records in their varying form). Such a field starts the record and
// has no length; what locates it (the code-base value that reads it and, for a nillable value,
// the place of its null indicator byte) rides in the positional part's reserved word, so that
// every copy of the part carries it, and the field's processing information is built over that
// value (engine/definitions/vhflini) rather than over a byte range.
#pragma once

#include <cstdint>

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"

class ValueDescriptor;

// The width a text of the offset table is read at: the place the fixed form gives it.
constexpr int32_t kTableTextWidth = 256;

// What locates a value of the offset table.
struct TableValuePlace {
  const ValueDescriptor* value;  // reads the value (the invocation's object collector owns it)
  int32_t indicator;             // the null indicator byte's offset in the record, else -1
};

// Makes the positional part one of a value of the offset table located by value, with its null
// indicator byte at the record's offset indicator (0-based; -1 for a value without one).
inline void tablevaluefield_set(PositionPart* part, const ValueDescriptor* value,
                                int32_t indicator = -1) {
  auto* place = static_cast<TableValuePlace*>(vhgtmef(sizeof(TableValuePlace)));
  place->value = value;
  place->indicator = indicator;
  part->positional.reserved = reinterpret_cast<uintptr_t>(place);
}

// What locates the field, or null for a field at its start position.
inline const TableValuePlace* tablevaluefield_place(const PositionPart* part) {
  if (part == nullptr || part->subKind != 1) return nullptr;
  return reinterpret_cast<const TableValuePlace*>(part->positional.reserved);
}

// The value locating the field, or null for a field at its start position.
inline const ValueDescriptor* tablevaluefield_value(const PositionPart* part) {
  const TableValuePlace* place = tablevaluefield_place(part);
  return place != nullptr ? place->value : nullptr;
}
