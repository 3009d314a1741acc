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
  handles_.reserve(activities_.size());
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

void ParallelCompressor::end() {
  for (DataCompressionActivity* activity : activities_) delete activity;
  activities_.clear();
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
  // Output of earlier blocks that did not fit goes first; nothing new starts before it is out.
  for (DataCompressionActivity* activity : activities_) {
    if (outLength > 0) activity->copyOutput(out, outLength);
    if (activity->hasPendingOutput()) return;
  }
  if (outLength <= 0) return;
  do {
    if (!more && inLength == 0 && finishingHandedOut_) return;  // only draining was left
    if (more && inLength == 0) return;
    // Consecutive blocks to the activities in order; a finishing call gets one empty block.
    size_t given = 0;
    int64_t handedOut = 0;
    while (given < activities_.size() && (handedOut < inLength || given == 0)) {
      int64_t length = std::min(blockSize_, inLength - handedOut);
      bool blockMore = more || handedOut + length < inLength;
      activities_[given]->setInput(in + handedOut, length, blockMore);
      if (!blockMore) finishingHandedOut_ = true;
      handedOut += length;
      ++given;
    }
    activities_[0]->offerDirectOutput(out, outLength);
    handles_.clear();
    for (size_t i = 0; i < given; ++i) {
      handles_.push_back(scheduler_->schedule(activities_[i], kProcessorPool));
    }
    int64_t total = 0;
    for (size_t i = 0; i < given; ++i) {
      scheduler_->waitFor(handles_[i]);
      scheduler_->release(handles_[i]);
      int64_t consumed = 0;
      bool activityFailed = false;
      int activityCode = 0;
      collect(activities_[i], consumed, activityFailed, activityCode);
      total += consumed;
      if (outLength > 0) activities_[i]->copyOutput(out, outLength);
      if (activityFailed) {
        keepGoing = false;
        failed = true;
        code = activityCode;
      }
    }
    handles_.clear();
    inLength -= total;
    in += total;
    if (total < handedOut) keepGoing = false;
  } while (keepGoing && outLength > 0 && inLength > 0);
}
