// The run blocks of a sort, merge or copy: the plain sub-blocks that set-up fills from the task
// and that every later phase works on instead of the task, which set-up frees.
//
// A sort passes its six blocks to the phase routines as six separate pointers, always in this
// order of their place in SortControl: RunInputDescription, RunOutputDescription,
// SortMemoryPlan, SortworkSet, RunRecordInfo, RunModes.
#pragma once

#include <cstdint>

#include "engine/definitions/vhfinst.h"
#include "engine/sort/vhrsa.h"

struct SortworkDirectorySet;

// Input kinds of RunInputDescription.
constexpr int32_t kRunInputFiles = 1;          // files and other named sources
constexpr int32_t kRunInputCallerRecords = 2;  // records released by the caller
constexpr int32_t kRunInputCallerControl = 3;  // released through a record-control block

// The kind part of a file input: the files in task order.
struct RunInputFiles {
  int32_t fileCount;
  int32_t counters[2];       // 0 at set-up
  int32_t currentInput;      // moved by the parallel read issue
  PerSourceRecord* files;    // one record per source, in task order
};

struct RunInputDescription {
  int32_t inputKind;         // kRunInput*
  int32_t recordBuildMode;   // 0-3, set by the record-processing set-up; 2 tells the plan
  RunInputFiles files;                  // kind 1
  void* callerRecords;                  // kind 2: the caller-record block of the record input
  CallerInputDescription callerInput;   // kind 3: the record-control part
};

// Output kinds of RunOutputDescription.
constexpr int32_t kRunOutputFiles = 1;   // file and other targets
constexpr int32_t kRunOutputCaller = 2;  // records fetched by the caller

// What the merge plan leaves the outputs for their extra buffers: the two buffer words summed
// and the 256 KiB extra, both 0 when memory was short.
struct RecordWidthInfo {
  int64_t extraBuffers;
  int64_t extraReserve;
};

struct RunOutputSet {
  int32_t outputCount;
  PerTargetRecord* outputs;  // one record per target, in task order
  RecordWidthInfo widthInfo;
};

struct RunOutputDescription {
  int32_t outputKind;        // kRunOutput*, 0 when the task has neither
  RunOutputSet outputSet;
  RecordWidthInfo callerWidthInfo;  // kind 2
};

// The memory plan's record of the output side: buffer sizes and the reserved key space.
struct SortOutputPlan {
  int64_t recordBufferSize;        // H
  int64_t outputRecordBufferSize;  // Cr
  int32_t inputKind;               // 0, 1 or 2
  int64_t reservedKeyTable[2];
  int32_t ultraFlag;
};

// The memory plan's record of the input buffers.
struct SortBufferPlan {
  int64_t inputBufferSize;        // G
  int64_t storedInputBufferSize;
  int32_t bufferSetCount;
};

// The memory and process plan of a sort; zero-filled before set-up. Set-up writes the data size
// and the task word; the memory plan computes the rest.
struct SortMemoryPlan {
  int64_t memory;
  int64_t addressSpaceRoom;
  int64_t guidelineRoom;
  int32_t capReason;             // 0 not capped, 2 capped by the address-space room
  int64_t reservedAmount;
  int64_t dataSize;              // expected input data size in bytes, 0 unknown
  int32_t applicationFlag;       // 1 set by the sort application before set-up
  int64_t cappedMemory;
  int32_t unknownMemoryFlag;
  int32_t taskWord;              // copied from the task by set-up
  int64_t physicalMemory;
  int64_t reservedPhysical;
  int64_t allocatedMemory;
  int64_t residentMemory;
  int64_t growthWord;
  double planValue;
  RsaLayout phase1Layout;        // the memory loads of phase 1
  int64_t loadMemory;
  RsaStringLoads stringLoads;    // loads holding unwritten sorted strings after phase 1
  RsaLayout inMemoryLayout;      // the single area of the in-memory path
  SortOutputPlan outputPlan;
  SortBufferPlan bufferPlan;
};

// What the memory plan decides about the phases; set-up copies it into RunModes and
// RunRecordInfo.
struct ProcessPlan {
  int32_t planKind;          // 1: phase 1 with memory loads and the event loop
  int32_t sortworkMode;      // 1 sorted in memory, 2 sorted strings go to sortwork
  int32_t parallelInMemory;  // 1 when a parallel in-memory sort is reserved
  int32_t readMode;          // 10 parallel phase-1 control, 1 the serial event loop
  int32_t keyRangeSwitch;
  int32_t keyCopyLength;
};

struct SortworkSet {
  double sortworkNeed;                 // blocks still to be allocated; 0 when none is needed
  SortworkDirectorySet* directories;
};

// The record layout of a record procedure, as the key comparison set-up reads it.
struct RecordProcedureState {
  int32_t layoutKind;     // 1: records carry no fixed length word
  int32_t recordLength;
  int32_t prefixLength;   // bytes of the length prefix
  int32_t alignment;
};

struct RunRecordInfo {
  int32_t stringCount;                   // sorted strings registered so far
  RecordProcedureState* recordProcedure; // the input's record procedure state
  void* stringRecordRoutine;             // moves records of a sorted load into a write buffer
  void* recordProcedureExtra;
  int32_t keyRangeSwitch;                // 1: keep the first and last key of every string
  int32_t keyCopyLength;                 // bytes of each such key copy
  void* stringList;                      // newest sorted string
};

struct RunModes {
  int16_t summarySwitch;            // 1 when the task summarises
  int16_t summaryWithoutFields;     // 1 when the summary field list's first entry is empty
  void* callerRoutine;              // the task's routine, passed on unchanged
  int16_t mergeSwitch;              // merge: the task's merge option; sort: 0
  int16_t summaryWithFields;        // 1 when the summary field list's first entry is set
  int32_t comparisonSelector;       // handed on by the phase routines, read by none
  void* comparisonRoutine;          // as the selector
  int32_t planKind;
  int32_t sortworkMode;             // sort: 1 in memory, 2 sortwork; merge: 0
  int32_t parallelInMemory;
  int32_t readMode;                 // sort: 10 parallel phase-1 control, 1 serial event loop
};
