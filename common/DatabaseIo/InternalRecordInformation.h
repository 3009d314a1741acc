// Lets a status message show the values of one database record: the record's bytes, the record
// descriptor that extracts values from them and the fields it has located (none owned; the
// caller keeps them alive while the message lives).
#pragma once

#include <cstdint>
#include <vector>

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

// Lets a message that outlives the record's buffer show the record: it keeps a copy of the
// record's bytes and, with a descriptor, an analysis of that copy of its own, so that the
// record can be extracted whenever the message is written (the descriptor must outlive it).
// Without a descriptor the copied bytes are the record as shown.
class CopiedRecordInformation : public RecordInformation {
 public:
  CopiedRecordInformation(const unsigned char* data, uint32_t length,
                          RecordDescriptor* descriptor);
  CopiedRecordInformation(const CopiedRecordInformation& other)
      : CopiedRecordInformation(other.bytes_.data(), static_cast<uint32_t>(other.bytes_.size()),
                                other.descriptor_) {}
  CopiedRecordInformation& operator=(const CopiedRecordInformation&) = delete;
  ~CopiedRecordInformation() override;

  void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) override;
  RecordInformation* clone() const override { return new CopiedRecordInformation(*this); }

 private:
  std::vector<unsigned char> bytes_;
  RecordDescriptor* descriptor_;         // not owned; null: the bytes are the record
  ProcessedRecordInformation* processed_ = nullptr;  // owned
};
