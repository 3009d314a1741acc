// The summary processing descriptor: what a summarising output keeps per worker (its record
// buffer, the expansion area inside it, its output I/O objects and its aggregate entries), with
// the clone and delete callbacks that give each worker its own copy.
#pragma once

#include <cstdint>

#include "engine/fields/NullIndication.h"

class Cloneable;
struct CallerTargetSpecification;
struct KeyControl;
struct ProcessingDescriptor;
class VarnholtObjectIO;

// A byte string owned by its holder.
struct ByteString {
  int32_t length;
  unsigned char* bytes;
};

// A deep copy of the bytes (general area) into target; an empty source gives an empty target.
void bytestring_copy(const ByteString* source, ByteString* target);

// The expansion area of a summary's record buffer: two settings and the area's bounds inside
// the record buffer (none while empty).
struct vhSumExpansionBuffer {
  int32_t settings[2];
  unsigned char* start;
  unsigned char* end;
};

struct AggregateEntry;
using AggregateEntryCloneProc = AggregateEntry* (*)(AggregateEntry*);
using AggregateEntryDeleteProc = void (*)(AggregateEntry*);

// One aggregate of a summary: its descriptors, scratch buffers (general-area blocks), null
// indication and byte string; entries of a summary are linked through next.
struct AggregateEntry {
  ProcessingDescriptor* members[5];
  void* buffers[6];
  NullIndicationSpec nullIndication;
  ByteString text;
  AggregateEntry* next;
  AggregateEntryCloneProc cloneProc;
  AggregateEntryDeleteProc deleteProc;
};

struct SumProcInfo;
using SumProcInfoCloneProc = SumProcInfo* (*)(SumProcInfo*);
using SumProcInfoDeleteProc = void (*)(SumProcInfo*);

struct SumProcInfo {
  unsigned char* recordBuffer[2];   // start and end of the record buffer, in either order
  vhSumExpansionBuffer expansion;
  int32_t mode;                     // non-zero: a worker starts with an empty expansion area
  const CallerTargetSpecification* bufferIoSource;
  VarnholtObjectIO* ioObjects[2];
  void* updateValues;               // general-area block
  AggregateEntry* entries;
  AggregateEntry* secondEntries;
  void* subBlocks[4];               // general-area blocks
  Cloneable* cloneable;
  KeyControl* keyDescriptor;
  void* plainBlock;                 // general-area block
  SumProcInfoCloneProc cloneProc;
  SumProcInfoDeleteProc deleteProc;
};

// An empty summary descriptor (general area) with its callbacks; the summary set-up fills it.
SumProcInfo* vh_new_sum_proc_info();

// A worker's copy: its own record buffer (the second bound kept at the same distance), an empty
// expansion area with the same settings when the mode is set, else the area at the same offsets
// in the copied buffer; new output I/O objects made from the buffer source (none there, or a
// failure, is the internal error "vhcreatesumprocinfo"); copies of the update values, sub-blocks
// and plain block; a clone of the cloneable object; both entry lists copied entry by entry and
// relinked; the key descriptor cloned.
SumProcInfo* vhcreatesumprocinfo(SumProcInfo* info);

// Deletes a worker's copy: frees what was copied for it and deletes the entries and key
// descriptor that are its copies (entries of the second list after clearing their first four
// descriptor members, which they share with the first list). A master is left alone. The I/O
// objects and the cloned object are not released here.
void vh_delete_sum_proc_info(SumProcInfo* info);

// An empty aggregate entry (general area) with its callbacks.
AggregateEntry* vh_new_aggregate_entry();
AggregateEntry* vh_clone_aggregate_entry(AggregateEntry* entry);
void vh_delete_aggregate_entry(AggregateEntry* entry);
