// Record values of database records for messages.
#include "common/DatabaseIo/InternalRecordInformation.h"

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"

void InternalRecordInformation::getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer,
                                          int option) {
  const ValueSlice source{const_cast<unsigned char*>(data_), length_};
  ValueSlice value{const_cast<unsigned char*>(data_), length_};
  // Without a work buffer the record's own bytes are shown, as nothing can be built.
  if (workBuffer != nullptr) {
    descriptor_->extractRecordValue(source, value, *workBuffer, processed_, nullptr);
  }
  record.address = value.data;
  record.length = static_cast<int32_t>(value.length);
}
