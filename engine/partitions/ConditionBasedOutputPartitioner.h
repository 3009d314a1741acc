// The condition-based partitioner: one partition per condition of the scheme, in order, and a
// rest partition when the scheme names one (UNSELECTEDRECORDS). A record goes to the partition
// of the first condition that holds for it, else to the rest partition, else to no partition of
// this target. All partition files exist from the start; unless the scheme keeps them, those
// that got no record are deleted when the target closes (warning 2458 when none got one).
#pragma once

#include <vector>

#include "engine/partitions/OutputPartitioner.h"

struct ConditionEvalNode;
struct PartitionScheme;
struct ProcessingContext;

// The conditions of a scheme by conditions, in its order, each built over the record side as a
// target's selection is; appended to *conditions.
void vh_partition_condition_trees(const PartitionScheme* scheme, TaskDefinition* task,
                                  ProcessingContext* side,
                                  std::vector<ConditionEvalNode*>* conditions);

class ConditionBasedOutputPartitioner : public MultipleActiveOutputPartitioner {
 public:
  // side: the record side the conditions are evaluated over.
  ConditionBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task, void* side);
  void openAllOutputs() override;
  void closeAllOutputs(int completed) override;
  bool testsSource() const override { return testsSource_; }
  void readSourcesThrough(const RecordSelection* selection) override { sources_ = selection; }

 protected:
  void setPendingRecords(char** records, const int32_t* groups, int32_t count) override;
  bool choosePartition() override;
  OutputPartitionBufferStuffer* newBufferStuffer(OutputFileControl* output) override {
    return new OutputPartitionBufferStuffer(output);
  }

 private:
  std::vector<ConditionEvalNode*> conditions_;  // in the scheme's order
  bool rest_ = false;                           // the last partition takes the rest
  bool keep_ = true;                            // empty partition files stay
  std::vector<bool> empty_;                     // per partition: no record yet
  std::vector<int32_t> index_;                  // per pending record: its partition, -1 none
  std::vector<char*> chosenRecords_;            // the records of the partition visited
  std::vector<int32_t> chosenGroupNumbers_;
  int32_t visit_ = 0;                           // the next partition to visit in the batch
  bool testsSource_ = false;                    // a condition tests a record's source
  bool joined_ = false;  // a join's joined records, their sources in the trailer behind each
  const RecordSelection* sources_ = nullptr;    // where the records' source numbers are read
};
