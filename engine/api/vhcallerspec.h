// What the caller handed in for a buffer source or target: one buffer, or a reader or writer
// structure. The set calls fill these; the run's byte I/O objects are made from them.
#pragma once

#include <cstdint>

class SourceReader;
struct varn_target_writer;

// The source's one buffer (kind 1).
struct CallerSourceBuffer {
  const void* address;
  int64_t length;
};

struct CallerSourceSpecification {
  int32_t kind;  // 0 nothing yet, 1 single buffer, 2 reader
  CallerSourceBuffer buffer;
  SourceReader* reader;
};

// The target's one buffer (kind 1): the capacity comes from the caller's length variable, into
// which the run stores the number of bytes written.
struct TargetBufferRecord {
  void* address;
  int64_t capacity;
  int32_t* lengthVariable;
};

struct CallerTargetSpecification {
  int32_t kind;  // 0 nothing yet, 1 single buffer, 2 writer, 3 record-set consumer
  TargetBufferRecord buffer;
  varn_target_writer* writer;
  void* consumer;
};

struct InputEntry;
struct OutputEntry;

// The caller specification of a buffer source (made on first use); none for other sources.
CallerSourceSpecification* vhsrc_caller_spec(InputEntry* entry);
// The caller specification of a buffer target (made on first use); none for other targets.
CallerTargetSpecification* vhtgt_caller_spec(OutputEntry* entry);
