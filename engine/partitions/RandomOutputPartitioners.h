// Partitioners that spread records without looking at them (random distribution): round robin
// over a number of partitions, a fixed amount (records or bytes) per turn; and by size, filling
// stem_1, stem_2, ... up to a size each, as many as the records need.
#pragma once

#include "engine/partitions/OutputPartitioner.h"

// All partitions exist from the start (the scheme's names, stem_1 ... stem_n); partition 1 takes
// the amount, then partition 2, and so on in turn. A turn in bytes takes at least one record.
class RoundRobinOutputPartitioner : public OutputPartitioner {
 public:
  RoundRobinOutputPartitioner(OutputEntry* target, TaskDefinition* task);
  void openAllOutputs() override;

 protected:
  bool choosePartition() override;
  void recordsPlaced(int32_t placed) override { position_ += placed; }
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override;

 private:
  double amount_ = 1;
  bool bytes_ = false;
};

// One partition at a time, stem_1 first; a partition that reached its size is closed and the
// next is made when a record is left for it. No record, no file (warning 2458).
class SizeBasedOutputPartitioner : public OutputPartitioner {
 public:
  SizeBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task);
  void closeAllOutputs(int completed) override;

 protected:
  bool choosePartition() override;
  void recordsPlaced(int32_t placed) override { position_ += placed; }
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override;
  std::string partitionFileName(int32_t index) const;

 private:
  double size_ = 0;
  int32_t unit_ = 2;  // 0 bytes, 2 records
};
