// Record-level descriptors from their specifications: the record-processing set-up describes
// what each output or input procedure needs (its kind and the descriptors and words of that
// kind) and gets the record-level roots that the record procedures and workers use.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
struct RecordLevelProcInfo;

// One record-level specification: kind 1 or 2 (a record procedure's descriptors) or 4 (a
// summary, written through the caller's buffer I/O object).
struct RecordLevelSpecification {
  int32_t kind;
  ProcessingDescriptor* members[4];
  int32_t words[4];
  void* bufferIo;                   // kind 4: the caller's buffer I/O object, else none
};

// An array of count record-level roots (general area), one per RecordLevelSpecification entry
// in order: each with the entry's kind, the current run's input side and a block of that kind
// holding the entry's descriptors and words (kind 4: a summary block whose shared member is
// the buffer I/O object). Another kind is internal error "VHCVTRLO" case 2.
RecordLevelProcInfo** vhcvtrlo(const RecordLevelSpecification* specifications, int32_t count);
