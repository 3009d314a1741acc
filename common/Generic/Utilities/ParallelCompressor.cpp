// Block-parallel compression; see ParallelCompressor.h.
#include "common/Generic/Utilities/ParallelCompressor.h"

#include <algorithm>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/Utilities/DataCompressionActivity.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Activities of kind 1 run on the scheduler's processor-bound pool.
constexpr int32_t kProcessorPool = 1;
}  // namespace

ParallelCompressor::ParallelCompressor(IntegratedActivityScheduler* scheduler, int64_t blockSize,
                                       int32_t activityCount,
                                       GarbageCollectedMemoryAllocator* allocator)
    : scheduler_(scheduler),
      blockSize_(blockSize),
      activityCount_(activityCount),
      allocator_(allocator),
      finishingHandedOut_(false) {
  if (activityCount <= 0 || allocator == nullptr || scheduler == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
}

ParallelCompressor::~ParallelCompressor() { end(); }

void ParallelCompressor::start(bool& failed, int& code) {
  createActivities(activityCount_, blockSize_);
  if (activities_.empty()) reportInternalError(__FILE__, __LINE__);
  idle_.reserve(activities_.size());
  finishingHandedOut_ = false;
  for (DataCompressionActivity* activity : activities_) {
    bool activityFailed = false;
    int activityCode = 0;
    activity->prepare(activityFailed, activityCode);
    if (activityFailed) {
      failed = true;
      code = activityCode;
    }
  }
}

void ParallelCompressor::restart() {
  if (!delivery_.empty()) reportInternalError(__FILE__, __LINE__);
  finishingHandedOut_ = false;
}

void ParallelCompressor::end() {
  for (DataCompressionActivity* activity : activities_) delete activity;
  activities_.clear();
  delivery_.clear();
}

void ParallelCompressor::collect(DataCompressionActivity* activity, int64_t& consumed,
                                 bool& failed, int& code) {
  activity->collect(consumed, failed, code);
}

void ParallelCompressor::compress(const unsigned char* in, int64_t& inLength, bool more,
                                  unsigned char* out, int64_t& outLength, bool& keepGoing,
                                  bool& failed, int& code) {
  keepGoing = true;
  failed = false;
  // Output of earlier blocks that did not fit goes first, in block order; nothing new starts
  // before it is all out.
  while (!delivery_.empty() && outLength > 0) {
    DataCompressionActivity* activity = activities_[delivery_.front()];
    activity->copyOutput(out, outLength);
    if (activity->hasPendingOutput()) break;
    delivery_.pop_front();
  }
  if (!delivery_.empty() || outLength <= 0) return;
  if (inLength == 0 && (more || finishingHandedOut_)) return;

  // Blocks go out in input order to free activities and are collected in the same order; a
  // collected activity takes the next block at once, so that no processor waits for the
  // slowest block of a batch. The call returns only when every block it handed out is done.
  idle_.clear();
  for (size_t i = activities_.size(); i > 0; --i) idle_.push_back(i - 1);
  inFlight_.clear();
  int64_t handedOut = 0;
  int64_t total = 0;
  bool anyHandedOut = false;
  auto handOut = [&]() {
    size_t index = idle_.back();
    idle_.pop_back();
    DataCompressionActivity* activity = activities_[index];
    int64_t length = std::min(blockSize_, inLength - handedOut);
    bool blockMore = more || handedOut + length < inLength;
    activity->setInput(in + handedOut, length, blockMore);
    if (!blockMore) finishingHandedOut_ = true;
    // Only the first block of the call knows where its output will land.
    if (!anyHandedOut) activity->offerDirectOutput(out, outLength);
    anyHandedOut = true;
    handedOut += length;
    inFlight_.push_back({index, length, scheduler_->schedule(activity, kProcessorPool)});
  };
  // When the caller's space runs out, free activities still take blocks: their output waits
  // in their own buffers (at most one block each) for the next call.
  auto mayHandOut = [&]() {
    return keepGoing && !idle_.empty() && (handedOut < inLength || (!anyHandedOut && !more));
  };
  while (mayHandOut()) handOut();
  while (!inFlight_.empty()) {
    Block block = inFlight_.front();
    inFlight_.pop_front();
    scheduler_->waitFor(block.id);
    scheduler_->release(block.id);
    DataCompressionActivity* activity = activities_[block.index];
    int64_t consumed = 0;
    bool activityFailed = false;
    int activityCode = 0;
    collect(activity, consumed, activityFailed, activityCode);
    total += consumed;
    if (activityFailed) {
      keepGoing = false;
      failed = true;
      code = activityCode;
    } else if (consumed < block.length) {
      keepGoing = false;  // a block that did not take its whole input
    }
    if (delivery_.empty() && outLength > 0) activity->copyOutput(out, outLength);
    if (activity->hasPendingOutput()) {
      delivery_.push_back(block.index);
    } else {
      idle_.push_back(block.index);
    }
    while (mayHandOut()) handOut();
  }
  inLength -= total;
}
