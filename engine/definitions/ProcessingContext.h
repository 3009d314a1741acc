// The processing context of one record side: what the field set-up needs to know of the
// records it reads (lengths, fill bytes, I/O object) and the field information made for it.
//
// Made by the record-processing set-up for each input and output side; lives as long as the
// run's descriptors (the invocation's general area).
#pragma once

#include <cstdint>

struct FieldProcessingInfo;
struct ContextCollation;
struct ContextDescriptorEntry;
struct CachedCondition;
struct DelimitedScanInfo;
struct GeneratedInputLayout;
class IndexableIDAllocator;

struct ProcessingContext {
  void* ioObject;                   // the side's I/O object; descriptor trees register with it
  FieldProcessingInfo* fields;      // the side's field information, linked through `next`
  int32_t maximumRecordLength;
  int32_t minimumRecordLength;
  uint8_t padByte;                  // fill byte of record fields
  uint8_t keyFillByte;              // fill byte of key fields
  int64_t variableSlotTotal;        // running total of variable key-part slots (8 bytes each)
  int32_t copyFlag;                 // 1 when the sort control wants a copy of the part list
  int32_t largestOccurrence;        // largest occurrence count of the side's descriptors
  int32_t arithmeticFlag;           // arithmetic mode handed to the arithmetic builder
  ContextCollation* collations;     // one collation per (sequence, number) pair, made once
  ContextDescriptorEntry* descriptorMap;  // descriptors made per (object, count) pair
  CachedCondition* conditions;      // evaluation trees of the side's selections, made once
  GeneratedInputLayout** inputLayouts;  // the inputs' generated record layouts, by input
  int32_t inputLayoutCount;
  int32_t valueCacheKeys;           // the last result-cache key given to a descriptor of the side
  // A joined record's context: the contexts of its left and right side, in which the fields a
  // condition names with their side are read (each within its side's part of the record).
  ProcessingContext* joinSides[2];
  const DelimitedScanInfo* joinSideScans[2];  // how each side's delimited fields are found
  // Each side's first input in the task's input list, and, where a side's inputs are delimited
  // differently, each of its inputs' delimited-record descriptors (none: joinSideScans): a side's
  // record is read by its own input, whose place among the side's the joined record's sources
  // give (engine/tasks/vhjpath.h).
  int32_t joinSideFirstInput[2];
  const DelimitedScanInfo* const* joinSideInputScans[2];
  // The left side's slots in a joined record's sources, which count the two sides' slots as
  // leftSlot + joinedLeftSlots x rightSlot.
  int32_t joinedLeftSlots;
  // Numbers the nodes of the side's condition trees (their result-cache slots), or none.
  IndexableIDAllocator* identifiers;
};

// The record-processing control names each record side (input and output) by what it is for.
using RecordSideContext = ProcessingContext;
