// The C interface of record descriptors; see RecordDescriptor.h.
#include "common/FieldHandling/RecordDescriptor.h"

#include "common/Generic/Utilities/InternalError.h"

extern "C" int record_descriptor_get_record_length(const void* descriptor,
                                                   const unsigned char* record, uint32_t* length) {
  if (descriptor == nullptr) reportInternalError("RecordDescriptor", 1);
  return static_cast<const RecordDescriptor*>(descriptor)->getRecordLength(record, length) ? 1 : 0;
}
