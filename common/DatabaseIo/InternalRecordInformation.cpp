// Record values of database records for messages.
#include "common/DatabaseIo/InternalRecordInformation.h"

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"

// Gives a message the address and length of a database record, either as raw bytes or as the value
// the record descriptor extracts with the work buffer. One class reads bytes held elsewhere, the
// other its own copy, processed once at construction and reused by later calls. Nothing is copied
// into the result, so the bytes behind it must outlive its use.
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

// Null data gives an empty copy whatever the length: null with length 80 stores 0 bytes.
CopiedRecordInformation::CopiedRecordInformation(const unsigned char* data, uint32_t length,
                                                 RecordDescriptor* descriptor)
    : bytes_(data, data + (data != nullptr ? length : 0)), descriptor_(descriptor) {
  if (descriptor_ == nullptr) return;
  processed_ = descriptor_->newProcessedRecordInformation();
  // Processes the copy, the same bytes getRecord later passes as source.
  if (processed_ != nullptr) processed_->processRecord(bytes_.data(), bytes_.size());
}

// The descriptor is not deleted here and must outlive the getRecord calls.
CopiedRecordInformation::~CopiedRecordInformation() { delete processed_; }

void CopiedRecordInformation::getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer,
                                        int option) {
  const ValueSlice source{bytes_.data(), static_cast<uint32_t>(bytes_.size())};
  // Stays the result when descriptor or work buffer is null.
  ValueSlice value = source;
  if (descriptor_ != nullptr && workBuffer != nullptr) {
    descriptor_->extractRecordValue(source, value, *workBuffer, processed_, nullptr);
  }
  record.address = value.data;
  record.length = static_cast<int32_t>(value.length);
}
