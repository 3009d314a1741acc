// Extraction of a value from the current record through its processing descriptor.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// The record a value is extracted from.
struct ComparedRecord {
  const unsigned char* data;
  int32_t length;
  uint16_t sourceNumber;   // the number of the source the record came from
};

// Null state of an extracted value: 4 when the value is null.
constexpr int32_t kValueNull = 4;

// Extracts the descriptor's value from the record: *data, *length and *nullState (0 or 4). A
// field of the record (kind 0) without null indication is read in place: its bytes from the
// field's offset, cut where a short record ends. Other descriptors and null indications are
// evaluated by the value routines not built yet: message 1402.
void vhrvfld(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
             const unsigned char** data, int32_t* length, int32_t* nullState);
