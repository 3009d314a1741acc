// The invocation's record-processing control: how records enter, are carried through the sort
// core and leave. The record-processing set-up (vhrpini) that makes it is not built yet; until
// it is, an invocation has no control and the routines that need one report message 1402.
#pragma once

struct TaskDefinition;

struct RecordProcessingControl {
  void* cloneTemplate;  // object cloned once per memory load of layout kind 3, or none
};

// The current invocation's control, or none while the record-processing set-up has not run.
RecordProcessingControl* vhrpini_get_control();

// 1 when the task may be run as a tag sort. Needs the record-processing control, which is not
// built yet: raises message 1402.
int vhoktag(TaskDefinition* task);
