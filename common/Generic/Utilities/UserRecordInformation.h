// The record in error that the code base attaches to a message: a pointer and a length.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/RecordInformation.h"

class UserRecordInformation : public RecordInformation {
 public:
  // Refers to the record; does not own it.
  UserRecordInformation(void* record, int32_t length) : record_(record), length_(length) {}
  ~UserRecordInformation() override = default;

  // The record's address and length; the work buffer is left alone.
  void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) override;

  // A new UserRecordInformation over the same record, owned by the caller.
  RecordInformation* clone() const override;

 private:
  void* record_;     // not owned
  int32_t length_;
};
