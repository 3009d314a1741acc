// UserRecordInformation answers with the record it was given.
#include "common/Generic/Utilities/UserRecordInformation.h"

#include "common/Generic/Utilities/MemoryDescriptor.h"

void UserRecordInformation::getRecord(MemoryDescriptor& record, WorkBuffer*, int) {
  record.address = record_;
  record.length = length_;
}

RecordInformation* UserRecordInformation::clone() const { return new UserRecordInformation(record_, length_); }
