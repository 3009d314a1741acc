// The invocation's record-processing control: how records enter, are carried through the sort
// core and leave. The record-processing set-up (vhrpini) that makes it is not built yet; until
// it is, an invocation has no control and the routines that need one report message 1402.
#pragma once

#include <cstdint>

struct TaskDefinition;

struct RecLevelProcInfo;

// The settings of the record processing, as far as the record moves read them.
struct RecordProcessingSettings {
  int32_t bufferRecordLength;
  int32_t workLength;
  int32_t sortLength;
  int32_t keyAreaLength;
  double estimatedRecords;
};

// The run's processing descriptor (the detail of the processing record-level information), as
// far as the record moves read it: the internal record's form.
struct RecordProcessingDescriptor {
  int32_t variableInternal;  // a 2-byte big-endian length leads each internal record
  int32_t keyAreaLength;     // key parts, file number and record prefix
};

// Record movers: (context, record pointers, bytes left in the output buffer, count in/out,
// output cursor in/out, continuation out, bytes still to copy out, drop-duplicates flag).
using RecordMover = int (*)(RecordProcessingDescriptor* context, unsigned char** records,
                            int64_t bytesLeft, int32_t* count, unsigned char** cursor,
                            unsigned char** continuation, int64_t* stillToCopy,
                            int32_t dropDuplicates);

struct RecordProcessingControl {
  RecLevelProcInfo* processingInfo;
  RecordMover moveRecords;
  RecordProcessingSettings* settings;
  void* cloneTemplate;  // object cloned once per memory load of layout kind 3, or none
};

// The current invocation's control, or none while the record-processing set-up has not run.
RecordProcessingControl* vhrpini_get_control();

// 1 when the task may be run as a tag sort. Needs the record-processing control, which is not
// built yet: raises message 1402.
int vhoktag(TaskDefinition* task);
