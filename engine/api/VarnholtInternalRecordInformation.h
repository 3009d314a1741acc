// The record in error of an engine message: the raw record as the run holds it and, when the
// record has one, the record layout (a code-base record descriptor) it is shown through, with the
// layout's analysis of the record.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/RecordInformation.h"

class ProcessedRecordInformation;
class RecordDescriptor;

class VarnholtInternalRecordInformation : public RecordInformation {
 public:
  // Refers to the record (not owned). layout (or none) shows the record; analysis is the
  // layout's analysis of this record (or none); reformatFirst expands the record before it is
  // shown.
  VarnholtInternalRecordInformation(const void* data, int32_t length, RecordDescriptor* layout,
                                    const ProcessedRecordInformation* analysis,
                                    int32_t reformatFirst);
  ~VarnholtInternalRecordInformation() override = default;

  // The record as it is shown: without a layout its bytes as they are; with one, the value the
  // layout builds for the whole record (in workBuffer when it must be built). A record the
  // layout cannot build is shown as its bytes.
  void getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer, int option) override;
  RecordInformation* clone() const override;

  // Copies the record into workBuffer (grown to the record's length) and points the record at
  // the copy. The engine holds every record in the form it is shown in, so no reformatting is
  // run on the copy. False when the buffer cannot grow that far.
  bool expandRecord(WorkBuffer* workBuffer);

 private:
  const void* data_;
  int32_t length_;
  RecordDescriptor* layout_;
  const ProcessedRecordInformation* analysis_;
  int32_t reformatFirst_;
};
