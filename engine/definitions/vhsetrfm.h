// The record-format setter of source and target description records.
#pragma once

#include <cstdint>

struct ByteText;

// Stores the record format code into a source or target description record (SourceSpecification
// or TargetSpecification: both begin with the format and the terminator). For code 5 (stream with
// a terminator) the record's terminator becomes a new ByteText holding a permanent copy of
// the given bytes, also stored in *terminatorOut when given; for any other code the terminator
// is left as it is.
void vh_set_record_format(uint32_t code, int32_t terminatorLength, const char* terminatorBytes,
                          void* description, ByteText** terminatorOut);
