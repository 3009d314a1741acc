// Round-robin and size-based partitioners; see RandomOutputPartitioners.h.
#include "engine/partitions/RandomOutputPartitioners.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/PartitionSchemeFuntions.h"

RoundRobinOutputPartitioner::RoundRobinOutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : OutputPartitioner(target, task) {
  if (scheme_->distribution != 0) reportInternalError(__FILE__, __LINE__);
}

void RoundRobinOutputPartitioner::openAllOutputs() {
  // The amount per turn as the target's checks left it: one record when the task gave none.
  const auto* amount = static_cast<const RandomChunkSize*>(scheme_->distributionDetails);
  if (amount != nullptr && amount->chunkSize > 0) {
    amount_ = amount->chunkSize;
    bytes_ = amount->chunkUnit == 0;
  }
  if (amount_ <= 0) reportInternalError(__FILE__, __LINE__);
  if (!partitions_.empty()) return;
  for (const std::string& name : listedPartitionNames()) appendPartition(name, true);
  if (partitions_.empty()) reportInternalError(__FILE__, __LINE__);
}

OutputPartitionBufferStuffer* RoundRobinOutputPartitioner::newBufferStuffer(OutputFileControl* output) {
  if (bytes_) return new OutputPartitionBufferStufferWithMaximumSize(output, amount_);
  return new OutputPartitionBufferStufferWithMaxNumRecords(output, amount_);
}

bool RoundRobinOutputPartitioner::choosePartition() {
  if (state_ == 4) {
    // The current partition's turn is over: the next one, the first after the last.
    current_ = (current_ + 1) % partitionCount();
    state_ = 1;
  }
  chosen_ = pending_ + position_;
  chosenGroups_ = pendingGroups_ != nullptr ? pendingGroups_ + position_ : nullptr;
  chosenCount_ = pendingCount_ - position_;
  return chosenCount_ > 0;
}

SizeBasedOutputPartitioner::SizeBasedOutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : OutputPartitioner(target, task) {
  if (scheme_->sizeOption == nullptr || scheme_->sizeOption->sizeKind != 1 ||
      scheme_->sizeOption->sizeValue.size == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  size_ = scheme_->sizeOption->sizeValue.size->chunkSize;
  unit_ = scheme_->sizeOption->sizeValue.size->chunkUnit;
}

OutputPartitionBufferStuffer* SizeBasedOutputPartitioner::newBufferStuffer(OutputFileControl* output) {
  if (unit_ == 0) return new OutputPartitionBufferStufferWithMaximumSize(output, size_);
  if (unit_ == 2) return new OutputPartitionBufferStufferWithMaxNumRecords(output, size_);
  reportInternalError(__FILE__, __LINE__);
}

std::string SizeBasedOutputPartitioner::partitionFileName(int32_t index) const {
  return stem_ + "_" + std::to_string(index + 1) + extension_;
}

bool SizeBasedOutputPartitioner::choosePartition() {
  if (position_ >= pendingCount_) return false;
  if (partitions_.empty()) {
    current_ = appendPartition(partitionFileName(0), true);
  } else if (state_ == 4) {
    // The current partition reached its size and a record is left: the next partition.
    finishPartition(current_);
    current_ = appendPartition(partitionFileName(current_ + 1), true);
  }
  state_ = 1;
  chosen_ = pending_ + position_;
  chosenGroups_ = pendingGroups_ != nullptr ? pendingGroups_ + position_ : nullptr;
  chosenCount_ = pendingCount_ - position_;
  return true;
}

void SizeBasedOutputPartitioner::closeAllOutputs(int completed) {
  if (partitions_.empty() && completed != 0) reportNoPartitions();
  OutputPartitioner::closeAllOutputs(completed);
}
