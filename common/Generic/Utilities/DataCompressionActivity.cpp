// One block of a parallel compression; see DataCompressionActivity.h.
#include "common/Generic/Utilities/DataCompressionActivity.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/DataCompressionWrapperInterface.h"
#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Compresses one block per round with a codec that lives across rounds. prepare comes once and
// first; each round is then setInput, an optional offerDirectOutput, run, and finally collect and
// copyOutput. setInput clears any direct target, so an offer made before it is lost. code_ holds
// the last codec result and doubles as the marker for whether the codec still has to be ended.
constexpr int kNotStarted = 100;
constexpr int kEnded = 102;
}  // namespace

DataCompressionActivity::DataCompressionActivity(int64_t blockSize,
                                                 GarbageCollectedMemoryAllocator* allocator)
    : codec_(nullptr),
      blockSize_(blockSize),
      input_(nullptr),
      inputLength_(0),
      more_(false),
      consumed_(0),
      output_(nullptr),
      outputSize_(0),
      readPosition_(0),
      pending_(0),
      code_(kNotStarted),
      directTarget_(nullptr),
      directLength_(0),
      allocator_(allocator) {
  if (allocator == nullptr) reportInternalError(__FILE__, __LINE__);
}

DataCompressionActivity::~DataCompressionActivity() {
  if (output_ != nullptr) {
    void* block = output_;
    allocator_->releaseMemory(&block);
  }
  if (codec_ != nullptr) {
    // prepare stores the result of initCompression here, so even a failed start is followed by
    // endCompression before the codec is deleted.
    if (code_ != kNotStarted && code_ != kEnded) {
      codec_->endCompression();
      code_ = kEnded;
    }
    delete codec_;
  }
}

void DataCompressionActivity::prepare(bool& failed, int& code) {
  if (codec_ == nullptr) reportInternalError(__FILE__, __LINE__);
  code_ = codec_->initCompression(true);
  if (!codec_->isOk(code_)) {
    failed = true;
    code = code_;
    return;
  }
  outputSize_ = codec_->getCompressBound(blockSize_);
  // The allocator takes a 32-bit size, so a larger bound is reported before the cast could narrow
  // it.
  if (outputSize_ > INT32_MAX) reportInternalError(__FILE__, __LINE__);
  output_ = static_cast<unsigned char*>(
      allocator_->allocateMemory(static_cast<int32_t>(outputSize_)));
  if (output_ == nullptr) {
    failed = true;
    // Only the caller's code gets this value; code_ keeps the successful start, so the destructor
    // still ends the codec.
    code = kAllocationFailed;
  }
}

void DataCompressionActivity::setInput(const unsigned char* data, int64_t length, bool more) {
  input_ = data;
  inputLength_ = length;
  more_ = more;
  consumed_ = 0;
  directTarget_ = nullptr;
  directLength_ = 0;
}

void DataCompressionActivity::offerDirectOutput(unsigned char* target, int64_t space) {
  // run always states outputSize_ as the capacity, so a smaller target could be overrun; without a
  // target the block goes to output_.
  if (space >= outputSize_) directTarget_ = target;
}

void DataCompressionActivity::run() {
  resetCodec();
  unsigned char* target = directTarget_ != nullptr ? directTarget_ : output_;
  uint64_t inLeft = static_cast<uint64_t>(inputLength_);
  uint64_t outLeft = static_cast<uint64_t>(outputSize_);
  code_ = codec_->compress(input_, inLeft, target, outLeft, more_);
  // compress leaves the unfilled space in outLeft: a buffer of 1000 with 400 left holds 600
  // produced bytes.
  int64_t produced = outputSize_ - static_cast<int64_t>(outLeft);
  if (directTarget_ != nullptr) {
    directLength_ = produced;
  } else {
    // Each buffered run writes from the start of output_, so output still pending from the round
    // before must have been copied out by then.
    readPosition_ = 0;
    pending_ = produced;
  }
  consumed_ = inputLength_ - static_cast<int64_t>(inLeft);
}

void DataCompressionActivity::copyOutput(unsigned char*& target, int64_t& space) {
  // The bytes already lie at the offered address, so only the caller's position moves; target must
  // still be the pointer that was offered.
  if (directTarget_ != nullptr) {
    target += directLength_;
    space -= directLength_;
    directLength_ = 0;
    directTarget_ = nullptr;
    return;
  }
  // With 600 bytes pending and space for 250, this call copies 250 and leaves readPosition_ at 250
  // and 350 pending for the next call.
  int64_t n = std::min(space, pending_);
  if (n > 0) {
    std::memcpy(target, output_ + readPosition_, static_cast<size_t>(n));
    target += n;
    space -= n;
    readPosition_ += n;
    pending_ -= n;
  }
  if (pending_ == 0) readPosition_ = 0;
}

void DataCompressionActivity::collect(int64_t& consumed, bool& failed, int& code) {
  consumed = consumed_;
  // Stream end counts as success too; the caller's code is left untouched unless the run failed.
  failed = !codec_->isOk(code_) && !codec_->isStreamEnd(code_);
  if (failed) code = code_;
}
