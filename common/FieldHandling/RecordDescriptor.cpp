// The C interface of record descriptors; see RecordDescriptor.h.
#include "common/FieldHandling/RecordDescriptor.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {

// Lets C code call a record descriptor through an opaque pointer: each entry point casts it back,
// makes one virtual call and turns a bool answer into 0 or 1. All but the analysis factory go
// through descriptorOf, which reports a null.
constexpr const char* kRecordDescriptorSource = "common/FieldHandling RecordDescriptor";

// The pointer must have been converted to void* from a RecordDescriptor*: mixed descriptors
// inherit that class virtually, so the address of the derived object may differ. Each caller
// passes its own fixed number as line, 1 to 6, which tells the reports apart.
const RecordDescriptor& descriptorOf(const void* descriptor, int line) {
  if (descriptor == nullptr) reportInternalError(kRecordDescriptorSource, line);
  return *static_cast<const RecordDescriptor*>(descriptor);
}

}  // namespace

// Tests null itself, so no internal error is reported. The result must be cast back to
// ProcessedRecordInformation*, the type it had here.
extern "C" void* record_descriptor_new_processed_info(const void* descriptor) {
  if (descriptor == nullptr) return nullptr;
  return static_cast<const RecordDescriptor*>(descriptor)->newProcessedRecordInformation();
}

extern "C" int record_descriptor_get_control_length(const void* descriptor) {
  return descriptorOf(descriptor, 2).getControlLength();
}

extern "C" int record_descriptor_get_header_length(const void* descriptor, uint32_t* length) {
  return descriptorOf(descriptor, 3).getHeaderLength(length) ? 1 : 0;
}

extern "C" int record_descriptor_get_record_length(const void* descriptor,
                                                   const unsigned char* record, uint32_t* length) {
  return descriptorOf(descriptor, 1).getRecordLength(record, length) ? 1 : 0;
}

extern "C" uint32_t record_descriptor_get_max_length(const void* descriptor) {
  return descriptorOf(descriptor, 4).getMaximumLength();
}

extern "C" uint32_t record_descriptor_get_min_length(const void* descriptor) {
  return descriptorOf(descriptor, 5).getMinimumLength();
}

extern "C" int record_descriptor_get_field_offset(const void* descriptor,
                                                  const unsigned char* record,
                                                  uint32_t recordLength, uint32_t offset,
                                                  uint32_t size, uint32_t* fieldOffset) {
  return descriptorOf(descriptor, 6).getFieldOffset(record, recordLength, offset, size,
                                                    fieldOffset)
             ? 1
             : 0;
}
