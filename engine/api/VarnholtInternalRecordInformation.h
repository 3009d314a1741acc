// The record in error of an engine message: the raw record as the run holds it, with the record
// descriptor, conversion context and reformat flag of the thread's current record.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/RecordInformation.h"

class VarnholtInternalRecordInformation : public RecordInformation {
 public:
  // Refers to the record (not owned). The descriptor and context are kept for the display of
  // records by their layout.
  VarnholtInternalRecordInformation(const void* data, int32_t length, void* descriptor,
                                    void* context, int32_t reformatted);
  ~VarnholtInternalRecordInformation() override = default;

  // The record's bytes. Showing a record field by field through its descriptor is not built:
  // the raw bytes are given.
  void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) override;
  RecordInformation* clone() const override;

 private:
  const void* data_;
  int32_t length_;
  void* descriptor_;
  void* context_;
  int32_t reformatted_;
};
