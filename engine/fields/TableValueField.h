// Fields of offset-table records: a layout field of byte position whose value has no place of
// its own in the record but is found through the record's offset table (a text of varying
// length of an XML source's records in their varying form). Such a field starts the record and
// has no length; what locates it rides in the positional part's reserved word, so that every
// copy of the part carries it, and the field's processing information is built over it
// (engine/definitions/vhflini) rather than over a byte range.
#pragma once

#include <cstdint>

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"

class ValueDescriptor;

// What locates a value of the offset table.
struct TableValueField {
  const ValueDescriptor* value;  // the code-base value; the invocation's object collector owns it
  int32_t indicatorOffset;       // the 0-based offset of its null indicator byte; -1 none
};

// Makes the positional part one of a value of the offset table (the record is kept in the
// invocation's general area).
inline void tablevaluefield_set(PositionPart* part, const ValueDescriptor* value,
                                int32_t indicatorOffset) {
  auto* located = static_cast<TableValueField*>(vhgtmef(sizeof(TableValueField)));
  located->value = value;
  located->indicatorOffset = indicatorOffset;
  part->positional.reserved = reinterpret_cast<uintptr_t>(located);
}

// What locates the field, or null for a field at its start position.
inline const TableValueField* tablevaluefield_of(const PositionPart* part) {
  if (part == nullptr || part->subKind != 1) return nullptr;
  return reinterpret_cast<const TableValueField*>(part->positional.reserved);
}
