// Round-robin and size-based partitioners; see RandomOutputPartitioners.h.
#include "engine/partitions/RandomOutputPartitioners.h"

#include <algorithm>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhofxsi.h"
#include "engine/definitions/PartitionSchemeFuntions.h"

RoundRobinOutputPartitioner::RoundRobinOutputPartitioner(OutputEntry* target, TaskDefinition* task)
    : OutputPartitioner(target, task) {
  if (scheme_->distribution != 0) reportInternalError(__FILE__, __LINE__);
  completionMask_ = 4;
}

void RoundRobinOutputPartitioner::openAllOutputs() {
  // The amount per turn as the target's checks left it: one record when the task gave none.
  const auto* amount = static_cast<const RandomChunkSize*>(scheme_->distributionDetails);
  if (amount != nullptr && amount->chunkSize > 0) {
    amount_ = amount->chunkSize;
    bytes_ = amount->chunkUnit == 0;
  }
  if (amount_ <= 0) reportInternalError(__FILE__, __LINE__);
  bool numbered = target_->recordNumber != nullptr || target_->reformatItemCount > 0;
  for (const SelectionItem* g = target_->selections; g != nullptr; g = g->nextSelection) {
    if (g->reformatItemCount > 0) numbered = true;
  }
  byBatch_ = !bytes_ && !numbered && amount_ == static_cast<double>(static_cast<int64_t>(amount_));
  if (partitions_.empty()) {
    for (const std::string& name : listedPartitionNames()) appendPartition(name, false);
    if (partitions_.empty()) reportInternalError(__FILE__, __LINE__);
  }
  MultipleActiveOutputPartitioner::openAllOutputs();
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

template <class F>
void RoundRobinOutputPartitioner::forEachTurn(int32_t count, F f) const {
  const auto amount = static_cast<int64_t>(amount_);
  const int32_t partitions = partitionCount();
  int32_t partition = current_;
  int64_t left = amount - turnTaken_;
  for (int32_t first = 0; first < count;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(left, count - first));
    f(partition, first, n);
    first += n;
    left -= n;
    if (left == 0) {
      partition = partition + 1 == partitions ? 0 : partition + 1;
      left = amount;
    }
  }
}

int RoundRobinOutputPartitioner::distribute(const PartitionRecordWriter& writer, char** records,
                                            const int32_t* groups, int32_t count) {
  // Partitions formatting into buffers they were handed take their records turn by turn.
  // So do batches with records that go to no partition (group -1).
  bool dropped = false;
  for (int32_t i = 0; groups != nullptr && i < count && !dropped; ++i) dropped = groups[i] == -1;
  if (!byBatch_ || handedBuffers_ || resuming_ || dropped) {
    return OutputPartitioner::distribute(writer, records, groups, count);
  }
  if (count <= 0) return 0;
  writer_ = &writer;
  writer.record->partitioner = this;
  const int32_t partitions = partitionCount();
  // Each partition's share of the batch, then its place in the ordered batch.
  partitionStart_.assign(static_cast<size_t>(partitions) + 1, 0);
  forEachTurn(count, [this](int32_t p, int32_t, int32_t n) { partitionStart_[p + 1] += n; });
  for (int32_t p = 0; p < partitions; ++p) partitionStart_[p + 1] += partitionStart_[p];
  if (ordered_.size() < static_cast<size_t>(count)) ordered_.resize(static_cast<size_t>(count));
  if (groups != nullptr && orderedGroups_.size() < static_cast<size_t>(count)) {
    orderedGroups_.resize(static_cast<size_t>(count));
  }
  std::vector<int32_t>& next = partitionStart_;  // advanced as the shares are filled
  if (amount_ == 1 && groups == nullptr) {
    // One record per turn, the usual dealing: a plain loop over the records.
    for (int32_t i = 0, p = current_; i < count; ++i) {
      ordered_[static_cast<size_t>(next[p]++)] = records[i];
      p = p + 1 == partitions ? 0 : p + 1;
    }
  } else {
    forEachTurn(count, [&](int32_t p, int32_t first, int32_t n) {
      std::copy(records + first, records + first + n, ordered_.begin() + next[p]);
      if (groups != nullptr) {
        std::copy(groups + first, groups + first + n, orderedGroups_.begin() + next[p]);
      }
      next[p] += n;
    });
  }
  // The turn the next batch goes on with.
  const auto amount = static_cast<int64_t>(amount_);
  const int64_t dealt = turnTaken_ + count;
  const auto partition = static_cast<int32_t>((current_ + dealt / amount) % partitions);
  const int64_t taken = dealt % amount;
  // next[p] is now the end of partition p's share, which starts where the one before ends.
  for (int32_t p = 0; p < partitions; ++p) {
    const int32_t start = p == 0 ? 0 : next[p - 1];
    int32_t left = next[p] - start;
    if (left == 0) continue;
    openPartition(p);
    OutputPartitionBufferStuffer* stuffer = partitions_[static_cast<size_t>(p)].stuffer.get();
    writer.record->partitionNumber = p + 1;
    char** chosen = ordered_.data() + start;
    const int32_t* chosenGroups = groups != nullptr ? orderedGroups_.data() + start : nullptr;
    while (left > 0) {
      const int32_t before = left;
      // The partition takes all of its share: a full buffer goes to its file and the rest
      // follows.
      if (stuffer->OutputPartitionBufferStuffer::placeRecords(writer, &chosen, &chosenGroups,
                                                              &left) == 0) {
        break;
      }
      OutputFileControl* out = stuffer->output();
      const int64_t held = out->buffer.length;
      vhofflush(out, 0);
      if (left == before && out->buffer.length == held) reportInternalError(__FILE__, __LINE__);
    }
  }
  placed_ += count;
  current_ = partition;
  turnTaken_ = taken;
  return 0;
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
    startPartition(partitionFileName(0));
  } else if (state_ == 4) {
    // The current partition reached its size and a record is left: the next partition.
    startPartition(partitionFileName(current_ + 1));
  }
  state_ = 1;
  chosen_ = pending_ + position_;
  chosenGroups_ = pendingGroups_ != nullptr ? pendingGroups_ + position_ : nullptr;
  chosenCount_ = pendingCount_ - position_;
  return true;
}
