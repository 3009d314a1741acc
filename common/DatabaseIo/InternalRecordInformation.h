// Lets a status message show the values of one database record: the record's bytes, the record
// descriptor that extracts values from them and the fields it has located (none owned; the
// caller keeps them alive while the message lives).
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/RecordInformation.h"

class ProcessedRecordInformation;
class RecordDescriptor;

class InternalRecordInformation : public RecordInformation {
 public:
  InternalRecordInformation(const unsigned char* data, uint32_t length,
                            RecordDescriptor* descriptor,
                            const ProcessedRecordInformation* processed)
      : data_(data), length_(length), descriptor_(descriptor), processed_(processed) {}

  // The record as the descriptor extracts it (into workBuffer when it must build it); the
  // record's own bytes without a work buffer.
  void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) override;
  RecordInformation* clone() const override { return new InternalRecordInformation(*this); }

 private:
  const unsigned char* data_;
  uint32_t length_;
  RecordDescriptor* descriptor_;
  const ProcessedRecordInformation* processed_;
};
