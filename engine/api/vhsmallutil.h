// Small engine utilities of the call interface: the per-invocation identifier allocator, the
// join side a source belongs to, and the empty record-number record of an output.
#pragma once

class IndexableIDAllocator;
struct InputEntry;
struct RecordNumberRecord;
struct TaskDefinition;

// An allocator handing out 1, 2, ..., 10000 and then 0 for ever, owned by the invocation's main
// object collector (the run context must be set up).
IndexableIDAllocator* vhidalloc_new();

// 1 when source is in the first join side's source list, 2 when in the last side's (the later
// test wins), 0 otherwise or when the task has no join sides.
int vhjoin_source_side(const TaskDefinition* task, const InputEntry* source);

// A record-number record from the general area, start 0 and each-partition flag 0.
RecordNumberRecord* vh_new_record_number();
