// Partitioners that spread records without looking at them (random distribution): round robin
// over a number of partitions, a fixed amount (records or bytes) per turn; and by size, filling
// stem_1, stem_2, ... up to a size each, as many as the records need.
#pragma once

#include "engine/partitions/OutputPartitioner.h"

// All partitions exist from the start (the scheme's names, stem_1 ... stem_n); partition 1 takes
// the amount, then partition 2, and so on in turn. A turn in bytes takes at least one record.
//
// Turns counted in records are dealt a batch at a time: the batch's records are ordered by
// partition (each partition's in their order) and every partition takes all of its records in
// one call of the record procedure, instead of one call per turn. A target whose records carry
// the target's record number (a reformat or a record numbering) is dealt turn by turn, so that
// its records are numbered in the target's order.
class RoundRobinOutputPartitioner : public MultipleActiveOutputPartitioner {
 public:
  RoundRobinOutputPartitioner(OutputEntry* target, TaskDefinition* task);
  void openAllOutputs() override;
  int distribute(const PartitionRecordWriter& writer, char** records, const int32_t* groups,
                 int32_t count) override;

 protected:
  bool choosePartition() override;
  // A turn that is over goes straight on with the next partition.
  void partitionCompleted() override { stop_ = false; }
  void recordsPlaced(int32_t placed) override { position_ += placed; }
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override;

 private:
  // Calls f(partition, first, n) for the batch's turns in order, from the current turn on.
  template <class F>
  void forEachTurn(int32_t count, F f) const;

  double amount_ = 1;
  bool bytes_ = false;
  bool byBatch_ = false;      // records per turn, and no record numbers of the target
  int64_t turnTaken_ = 0;     // records the current partition has taken in its turn
  // The batch ordered by partition, with its group numbers; grown to the largest batch.
  std::vector<char*> ordered_;
  std::vector<int32_t> orderedGroups_;
  std::vector<int32_t> partitionStart_;
};

// One partition at a time, stem_1 first; a partition that reached its size is closed and the
// next is made when a record is left for it. No record, no file (warning 2458).
class SizeBasedOutputPartitioner : public SingleActiveOutputPartitioner {
 public:
  SizeBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task);

 protected:
  bool choosePartition() override;
  void recordsPlaced(int32_t placed) override { position_ += placed; }
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override;
  std::string partitionFileName(int32_t index) const;

 private:
  double size_ = 0;
  int32_t unit_ = 2;  // 0 bytes, 2 records
};
