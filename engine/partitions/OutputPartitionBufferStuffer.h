// Partition buffer stuffers: each partition of a partitioned target has one. A stuffer formats
// the records chosen for its partition into the partition's output buffer through the target's
// output record procedure, and keeps the partition's amount: a number of records or of bytes
// (records as written, with their terminators or descriptors) per partition or per turn.
//
// placeRecords answers 0 when every given record was placed, 1 when the buffer is full (the
// caller writes it and offers the rest again), 2 when the partition's amount is reached. The
// record cursors advance and the count falls by the records placed. Nothing is allocated here.
#pragma once

#include <cstdint>

#include "engine/records/vhoutfmt.h"

struct OutputBuffer;
struct OutputFileControl;
struct RecordInstance;

// What the target's record procedure needs besides the records: the stored records' source
// level, the target's output level and its record instance (record numbers, partition number).
struct PartitionRecordWriter {
  OutputRecordProcedure procedure;
  RecLevelProcInfo* source;
  RecLevelProcInfo* target;
  RecordInstance* record;
};

// The figures of one partition: what its record procedure calls added to the target's counters.
struct PartitionFigures {
  double records;
  double bytes;
  int32_t longest;
};

class OutputPartitionBufferStuffer {
 public:
  // The partition's output (its buffer and file); none until the partition is made.
  explicit OutputPartitionBufferStuffer(OutputFileControl* output) { setOutput(output); }
  virtual ~OutputPartitionBufferStuffer() = default;
  OutputPartitionBufferStuffer(const OutputPartitionBufferStuffer&) = delete;
  OutputPartitionBufferStuffer& operator=(const OutputPartitionBufferStuffer&) = delete;

  // Places records into the partition's buffer; see the file comment.
  virtual int placeRecords(const PartitionRecordWriter& writer, char*** records,
                           const int32_t** groups, int32_t* count);

  OutputFileControl* output() const { return output_; }
  // The partition's output; its records go to the output's own buffer until another is handed.
  void setOutput(OutputFileControl* output);
  // The buffer the records are formatted into: the output's own or one handed over.
  OutputBuffer* buffer() const { return buffer_; }
  void setBuffer(OutputBuffer* buffer) { buffer_ = buffer; }
  bool ownBuffer() const;
  double amount() const { return amount_; }
  // A turn or partition that ended starts counting again from 0.
  void resetAmount() { amount_ = 0; }
  const PartitionFigures& figures() const { return figures_; }
  int32_t overflowReported() const { return overflowReported_; }
  void markOverflowReported() { overflowReported_ = 1; }

 protected:
  // Runs the record procedure over at most *count records into at most room bytes of the
  // buffer's free space; answers the records placed and the bytes added, and advances the
  // cursors. The partition's figures take what the target's counters gained.
  void runProcedure(const PartitionRecordWriter& writer, char*** records, const int32_t** groups,
                    int32_t offered, int64_t room, int32_t* placed, int64_t* added);
  int64_t freeSpace() const;

  OutputFileControl* output_ = nullptr;
  OutputBuffer* buffer_ = nullptr;
  double limit_ = -1;   // -1: none
  double amount_ = 0;   // records or bytes placed since the partition (or turn) began
  int32_t overflowReported_ = 0;
  PartitionFigures figures_{};
};

// A stuffer whose partition takes at most limit records (per partition or per turn).
class OutputPartitionBufferStufferWithMaxNumRecords : public OutputPartitionBufferStuffer {
 public:
  OutputPartitionBufferStufferWithMaxNumRecords(OutputFileControl* output, double limit)
      : OutputPartitionBufferStuffer(output) {
    limit_ = limit;
  }
  int placeRecords(const PartitionRecordWriter& writer, char*** records, const int32_t** groups,
                   int32_t* count) override;
};

// A stuffer whose partition takes at most limit bytes, except that an empty partition always
// takes its first record, however long.
class OutputPartitionBufferStufferWithMaximumSize : public OutputPartitionBufferStuffer {
 public:
  OutputPartitionBufferStufferWithMaximumSize(OutputFileControl* output, double limit)
      : OutputPartitionBufferStuffer(output) {
    limit_ = limit;
  }
  int placeRecords(const PartitionRecordWriter& writer, char*** records, const int32_t** groups,
                   int32_t* count) override;
};
