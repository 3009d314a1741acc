// Field-based partitioners: records with equal keys stay together. The records reach the target
// in key order, so equal keys form consecutive key groups; a key break is where a record's keys
// differ from the record before it (across batches too: the last record of a batch is kept).
//   - a number of partitions: each new key group goes to the partition that holds the fewest
//     records, ties to the one that got a group least recently;
//   - no restriction: one partition file per key value, stem_value1_value2...extension;
//   - a size per partition: the same, a group larger than the size going on in
//     stem_values_1, stem_values_2, ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/partitions/OutputPartitionFileNameCreator.h"
#include "engine/partitions/OutputPartitioner.h"

class KeyBasedOutputPartitioner : public virtual OutputPartitioner {
 public:
  bool comparesKeys() const override { return true; }

 protected:
  KeyBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task);

  // Marks the key breaks of the batch.
  void setPendingRecords(char** records, const int32_t* groups, int32_t count) override;
  void recordsPlaced(int32_t placed) override { position_ += placed; }
  // The records from position_ up to the next key break (at least one); continues is true when
  // the first of them belongs to the group before.
  int32_t nextKeyGroup(bool* continues) const;
  // The values of the record's keys, as bytes, for a partition file's name.
  void keyValues(const char* stored, std::vector<std::string>* parts) const;

 private:
  std::vector<int32_t> breaks_;          // per pending record: 1 at a key break
  std::vector<unsigned char> previous_;  // the last record of the batch before, as stored
  int32_t previousPrefix_ = 0;
  bool havePrevious_ = false;
};

class KeyBasedFixedNumberOutputPartitioner : public KeyBasedOutputPartitioner,
                                             public MultipleActiveOutputPartitioner {
 public:
  KeyBasedFixedNumberOutputPartitioner(OutputEntry* target, TaskDefinition* task);
  void openAllOutputs() override;

 protected:
  bool choosePartition() override;
  void recordsPlaced(int32_t placed) override;
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override {
    return new OutputPartitionBufferStuffer(output);
  }
  int32_t pickLeastLoaded();

 private:
  std::vector<double> loads_;
  std::vector<int64_t> lastGroup_;  // when each partition last got a new group
  int64_t groups_ = 0;
};

class KeyBasedNoConstraintOutputPartitioner : public KeyBasedOutputPartitioner,
                                              public SingleActiveOutputPartitioner {
 public:
  KeyBasedNoConstraintOutputPartitioner(OutputEntry* target, TaskDefinition* task);

 protected:
  bool choosePartition() override;
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override {
    return new OutputPartitionBufferStuffer(output);
  }
  std::string partitionFileName();

 private:
  std::vector<std::string> parts_;
  int32_t counter_ = 0;
  std::unique_ptr<OutputPartitionFileNameCreator> names_;
};

class KeyBasedSizeConstraintOutputPartitioner : public KeyBasedNoConstraintOutputPartitioner {
 public:
  KeyBasedSizeConstraintOutputPartitioner(OutputEntry* target, TaskDefinition* task);

 protected:
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override;

 private:
  double size_ = 0;
  int32_t unit_ = 2;
};
