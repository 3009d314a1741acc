// The record in error that a message refers to.
#pragma once

struct MemoryDescriptor;
class WorkBuffer;

class RecordInformation {
 public:
  virtual ~RecordInformation() = default;
  // Stores the record's address and length in record. An implementation that must build the
  // record first may fill workBuffer; option is 0 for the engine's reporter.
  virtual void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) = 0;
  // A new copy owned by the caller.
  virtual RecordInformation* clone() const = 0;
};
