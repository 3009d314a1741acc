// A record descriptor of the shared code base: one kind of record, how long its records may be
// and where their values lie. So far only the length queries that the sort core's record sources
// ask are declared; the kinds of records implement them.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/Cloneable.h"

class RecordDescriptor : public virtual Cloneable {
 public:
  // Largest and smallest record length of the kind.
  virtual uint32_t getMaximumLength() const = 0;
  virtual uint32_t getMinimumLength() const = 0;
  // The length of one record read from the record's own data; false when the kind cannot tell
  // (the caller then uses its own length information).
  virtual bool getRecordLength(const unsigned char* record, uint32_t* length) const = 0;
};

// The engine's C modules reach a descriptor through these. A null descriptor is not allowed.
extern "C" int record_descriptor_get_record_length(const void* descriptor,
                                                   const unsigned char* record, uint32_t* length);
