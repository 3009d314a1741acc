// Small engine utilities of the call interface: the per-invocation identifier allocator, the
// join side a source belongs to, the empty record-number record of an output, whole reads and
// writes of a descriptor, the release callback for objects that are shared, not cloned, and a
// blank-padded copy of a text into a fixed place.
#pragma once

#include <cstddef>
#include <cstdint>

class IndexableIDAllocator;
struct InputEntry;
struct RecordNumberRecord;
struct TaskDefinition;

// An allocator handing out 1, 2, ..., 10000 and then 0 for ever, owned by the invocation's main
// object collector (the run context must be set up).
IndexableIDAllocator* vh_new_id_allocator();
// The same; the name the record-processing set-ups call it by.
IndexableIDAllocator* vhidalloc_new();

// 1 when source is in the first join side's source list, 2 when in the last side's (the later
// test wins), 0 otherwise or when the task has no join sides.
int vhjoin_source_side(const TaskDefinition* task, const InputEntry* source);

// A record-number record from the general area, start 0 and each-partition flag 0.
RecordNumberRecord* vh_new_record_number();

// Reads up to length bytes into data, going on after interrupted and short reads until the length
// is read, the end of the data or a failure; answers the bytes read.
size_t vh_read_whole(int descriptor, void* data, size_t length);

// Writes length bytes of data, going on after interrupted and short writes; false when a write
// fails or writes nothing.
bool vh_write_whole(int descriptor, const void* data, size_t length);

// A callback that ignores its one argument: the release routine of an object every worker
// shares (nothing was cloned, so nothing is given back).
void vh_ignore_argument(void* argument);

// Copies a text into a target of fixed length: cut to the target when longer, padded with
// blanks (0x20) when shorter; a negative text length copies nothing. Returns 42.
int vh_copy_blank_padded(const void* text, int32_t length, void* target, int32_t targetLength);
