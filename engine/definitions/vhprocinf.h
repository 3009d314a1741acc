// The record-level processing descriptors of a run: the root of one output's or input side's
// descriptor graph (RecordLevelProcInfo) and the blocks behind it, each with clone and delete
// callbacks so every worker evaluates its own copy of the graph.
#pragma once

#include <cstdint>

struct ProcessingContext;
struct ProcessingDescriptor;
struct ProcInfoBlock;
struct RecordLevelProcInfo;

using ProcInfoCloneProc = ProcInfoBlock* (*)(ProcInfoBlock*);
using ProcInfoDeleteProc = void (*)(ProcInfoBlock*);

// A block of one record procedure kind (1, 2, 8, 16, 32, 64) or a plain work block (0): its
// descriptor members (cloned through their own callbacks), a plain sub-block copied per worker,
// a sub-block shared by every copy, an array of descriptors (each cloned) and words.
struct ProcInfoBlock {
  int32_t procKind;
  int32_t memberCount;
  ProcessingDescriptor* members[5];
  void* plainBlock;                 // copied for a worker
  void* sharedBlock;                // shared by every copy
  ProcessingDescriptor** array;     // copied, each entry cloned
  int32_t arrayCount;
  int32_t words[4];
  ProcInfoCloneProc cloneProc;
  ProcInfoDeleteProc deleteProc;
};

using RecordLevelCloneProc = RecordLevelProcInfo* (*)(RecordLevelProcInfo*);
using RecordLevelDeleteProc = void (*)(RecordLevelProcInfo*);

struct RecordLevelProcInfo {
  int32_t procKind;                 // 1, 2, 4, 8, 16, 32 or 64
  ProcInfoBlock* procInfo;
  int64_t words[4];                 // set by the record-processing set-up
  ProcessingContext* inputContext;  // the input side it was made for (shared by copies)
  RecordLevelCloneProc cloneProc;
  RecordLevelDeleteProc deleteProc;
};

// A root, all zero, with its callbacks. Cloning or deleting one whose procKind is not one of
// 1, 2, 4, 8, 16, 32, 64 is internal error "cloneRecLevelProcInfo" / "deleteRecLevelProcInfo".
RecordLevelProcInfo* vh_new_record_level_descriptor();
RecordLevelProcInfo* vh_clone_record_level_descriptor(RecordLevelProcInfo* root);
void vh_delete_record_level_descriptor(RecordLevelProcInfo* root);

// The blocks of the record procedure kinds: kind 1, 8 and 32 with four descriptor members,
// kind 16 with five and a word preset to 9, kind 2 with four, a shared zeroed four-word
// sub-block and a word preset to 9, kind 64 with three, a plain block and an array of
// descriptors of the given count; procKind 4 (summary) takes a kind-1 shaped block here.
ProcInfoBlock* vh_new_proc_info_kind1();
ProcInfoBlock* vh_new_proc_info_kind2();
ProcInfoBlock* vh_new_proc_info_kind8();
ProcInfoBlock* vh_new_proc_info_kind16();
ProcInfoBlock* vh_new_proc_info_kind32();
ProcInfoBlock* vh_new_proc_info_kind64(int32_t arrayCount, int64_t plainBlockSize);
ProcInfoBlock* vh_new_summary_descriptor();

// A plain work block of the given size: a worker gets a copy of it.
ProcInfoBlock* vh_new_small_descriptor(int64_t plainBlockSize);

// Two descriptors with a work buffer of the given length (the buffer copied per worker).
ProcInfoBlock* vh_new_source_pair_descriptor(ProcessingDescriptor* first,
                                             ProcessingDescriptor* second, int32_t bufferLength);

// The common callbacks of the blocks.
ProcInfoBlock* vh_clone_proc_info(ProcInfoBlock* block);
void vh_delete_proc_info(ProcInfoBlock* block);
