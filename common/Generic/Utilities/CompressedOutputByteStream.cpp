// Compressed output over an inner byte stream; see CompressedOutputByteStream.h.
#include "common/Generic/Utilities/CompressedOutputByteStream.h"

#include <cstring>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/CompressionIOStreamHelper.h"
#include "common/Generic/Utilities/DataCompressionActivity.h"
#include "common/Generic/Utilities/DataCompressionWrapperInterface.h"
#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InputByteStreamInterface.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ParallelCompressor.h"
#include "common/Generic/Utilities/RandomAccessOutputByteStreamInterface.h"

namespace {
constexpr int kMsgOutputNoMemory = 3049;
constexpr int kMsgOutputCompressionError = 1406;
constexpr int kOutputTerminating = 3;
// Results of the inner write are compared with the input interface's status codes, so both
// directions have to use the same values.
constexpr int kFailed = InputByteStreamInterface::kFailed;
constexpr int kMore = InputByteStreamInterface::kMore;
constexpr int kMessageWaiting = InputByteStreamInterface::kMessageWaiting;
}  // namespace

// inner_ and randomAccess_ point to the same object, so only inner_ is deleted. bufferSize_ and
// codec_ are placeholders that the subclass constructor has to fill; open stops the process
// otherwise.
CompressedOutputByteStream::CompressedOutputByteStream(
    RandomAccessOutputByteStreamInterface* inner, bool append,
    GarbageCollectedMemoryAllocator* allocator)
    : code_(kNotStarted),
      messageNumber_(kNoError),
      operation_(0),
      buffer_(nullptr),
      bufferSize_(0),
      cursor_(nullptr),
      pending_(0),
      codec_(nullptr),
      status_(kMore),
      innerStatus_(kMore),
      inner_(inner),
      randomAccess_(inner),
      append_(append),
      parallel_(nullptr),
      compressing_(true),
      allocator_(allocator),
      allocationFailure_(0),
      ended_(false) {
  if (inner == nullptr || allocator == nullptr) reportInternalError(__FILE__, __LINE__);
}

CompressedOutputByteStream::~CompressedOutputByteStream() {
  // A stream given up without close (a run that failed) still ends the library's stream.
  if (code_ != kNotStarted && !ended_) {
    // Also reached after a failed startCompression, because code_ then holds the error code
    // instead of kNotStarted.
    if (parallel_ != nullptr) {
      parallel_->end();
    } else {
      codec_->endCompression();
    }
  }
  delete parallel_;
  if (buffer_ != nullptr) {
    void* block = buffer_;
    allocator_->releaseMemory(&block);
  }
  delete inner_;
  delete codec_;
}

bool CompressedOutputByteStream::getName(std::string& name) { return inner_->getName(name); }

int CompressedOutputByteStream::getAlignment() { reportInternalError(__FILE__, __LINE__); }

int CompressedOutputByteStream::getTransferUnit() { reportInternalError(__FILE__, __LINE__); }

// The failure is permanent: write and close reset status_ but set it back to kFailed while
// messageNumber_ differs from kNoError, and close then skips the final data and the trailer.
void CompressedOutputByteStream::fail(int messageNumber, int operation) {
  status_ = kFailed;
  messageNumber_ = messageNumber;
  operation_ = operation;
}

bool CompressedOutputByteStream::open() {
  if (codec_ == nullptr || bufferSize_ <= 0 || bufferSize_ > INT32_MAX) {
    reportInternalError(__FILE__, __LINE__);
  }
  bool opened = append_ ? randomAccess_->openForAppend() : inner_->open();
  if (!opened) reportInternalError(__FILE__, __LINE__);
  buffer_ = static_cast<unsigned char*>(
      allocator_->allocateMemory(static_cast<int32_t>(bufferSize_)));
  if (buffer_ == nullptr) {
    status_ = kFailed;
    allocationFailure_ = 1;
    return false;
  }
  cursor_ = buffer_;
  pending_ = 0;
  if (append_) {
    const unsigned char* tail = nullptr;
    int length = 0;
    if (!randomAccess_->getTailBlock(tail, length)) {
      status_ = kFailed;
      innerStatus_ = kFailed;
      return false;
    }
    // A tail larger than the buffer would make the copy below overrun it.
    if (length > bufferSize_) reportInternalError(__FILE__, __LINE__);
    if (length > 0) std::memcpy(buffer_, tail, static_cast<size_t>(length));
    // The existing tail counts as pending output, so new compressed bytes go behind it and the
    // tail is written again with them. A 100-byte tail in a 4096-byte buffer leaves 3996 bytes
    // free.
    pending_ = length;
  }
  return startCompression();
}

bool CompressedOutputByteStream::startCompression() {
  if (parallel_ != nullptr) {
    bool failed = false;
    int code = 0;
    parallel_->start(failed, code);
    if (failed) {
      code_ = code;
    } else {
      // The parallel compressor reports through flags, so code_ is set to the codec's ok value
      // here and the checks below serve both ways of compressing.
      codec_->setOk(code_);
    }
  } else {
    code_ = codec_->initCompression(false);
  }
  if (codec_->isOk(code_)) return true;
  if (code_ == DataCompressionActivity::kAllocationFailed) {
    // The 2 ends up in the message text and tells this failure from the 1 that open stores when
    // its own buffer cannot be allocated.
    allocationFailure_ = 2;
    fail(kMsgOutputNoMemory, 0);
  } else {
    fail(kMsgOutputCompressionError, codec_->getCompressionInitOperation());
  }
  return false;
}

// Both lengths go in as the bytes available and come back as the bytes left over. The parallel
// branch translates its flags into the codec's codes, so callers need not know which way was used.
void CompressedOutputByteStream::compressStep(const unsigned char* in, int64_t& inLength,
                                              unsigned char* out, int64_t& outLength, bool more) {
  if (parallel_ != nullptr) {
    bool keepGoing = true;
    bool failed = false;
    int code = 0;
    parallel_->compress(in, inLength, more, out, outLength, keepGoing, failed, code);
    if (failed) {
      code_ = code;
    } else if (!keepGoing) {
      // A block that did not take its whole input would lose data: report it as a failure.
      compressing_ = false;
      code_ = -1;
      fail(kMsgOutputCompressionError, codec_->getCompressionOperation());
      // compressing_ is now false, which ends the loops in write and finishCompression.
      return;
    } else if (more || outLength == 0) {
      // While finishing, a completely filled output may mean that more is waiting, so the state
      // stays ok and finishCompression calls again. If 96 of 4096 bytes are left over, everything
      // is out and the stream has ended.
      codec_->setOk(code_);
    } else {
      codec_->setStreamEnd(code_);
    }
  } else {
    uint64_t inLeft = static_cast<uint64_t>(inLength);
    uint64_t outLeft = static_cast<uint64_t>(outLength);
    code_ = codec_->compress(in, inLeft, out, outLeft, more);
    inLength = static_cast<int64_t>(inLeft);
    outLength = static_cast<int64_t>(outLeft);
  }
  if (!codec_->isOk(code_) && !codec_->isStreamEnd(code_)) {
    fail(kMsgOutputCompressionError, codec_->getCompressionOperation());
  }
}

void CompressedOutputByteStream::flushIfFull(int64_t freeSpace) {
  // After a codec error nothing more is written, so status_ keeps the failure that compressStep
  // set.
  if ((codec_->isOk(code_) || codec_->isStreamEnd(code_)) && freeSpace <= 0) writePending();
}

void CompressedOutputByteStream::writePending() {
  int written = 0;
  int result = inner_->write(cursor_, static_cast<int>(pending_), written);
  // The inner stream may take only part. If 4000 of 4096 bytes are written, cursor_ moves to 4000
  // and 96 stay pending; free space is still 0, so the next pass writes the rest before
  // compressing more.
  cursor_ += written;
  pending_ -= written;
  status_ = result;
  innerStatus_ = result;
  // Space is regained only here, when everything has been written.
  if (pending_ == 0) cursor_ = buffer_;
}

// count is the number of uncompressed bytes taken, not of bytes written to the inner stream.
// Output can stay in the buffer or the codec after a successful return, so the data is complete
// only after close.
int CompressedOutputByteStream::write(const void* data, int size, int& count) {
  if (codec_ == nullptr) reportInternalError(__FILE__, __LINE__);
  count = 0;
  status_ = kMore;
  innerStatus_ = kMore;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  while (compressing_ && count < size) {
    if (messageNumber_ != kNoError) {
      status_ = kFailed;
      break;
    }
    int64_t space = freeSpace();
    if (space > 0) {
      int64_t inLeft = size - count;
      int64_t outLeft = space;
      compressStep(bytes + count, inLeft, cursor_ + pending_, outLeft, true);
      // With size 1000, count 300 and inLeft going from 700 to 200, count becomes 800. The codec
      // may take input without producing output, so pending_ is tracked separately.
      count = size - static_cast<int>(inLeft);
      pending_ += space - outLeft;
      space = outLeft;
    }
    flushIfFull(space);
    if (status_ != kMore) break;
  }
  // Needed when the loop does not run, for instance after compressing_ was cleared, because
  // status_ was reset to kMore above.
  if (messageNumber_ != kNoError) status_ = kFailed;
  return status_;
}

void CompressedOutputByteStream::finishCompression() {
  // Nothing was started, or an earlier close has already finished the stream; a second trailer
  // must not be written.
  if (code_ == kNotStarted || code_ == kFinished) return;
  while (compressing_ && codec_->isOk(code_) && innerStatus_ == kMore) {
    int64_t space = freeSpace();
    if (space > 0) {
      // With no input left, buffer_ only serves as a valid pointer and is not read as data. The
      // loop repeats until the codec reports the stream end, since its remaining output may exceed
      // the buffer.
      int64_t inLeft = 0;
      int64_t outLeft = space;
      compressStep(buffer_, inLeft, cursor_ + pending_, outLeft, false);
      pending_ += space - outLeft;
      space = outLeft;
    }
    flushIfFull(space);
  }
  // Bytes may still be pending here, and close writes nothing after this call, so writeTrailer has
  // to send them out with the trailer.
  if (codec_->isStreamEnd(code_) && innerStatus_ == kMore) writeTrailer();
}

bool CompressedOutputByteStream::close() {
  if (codec_ == nullptr) reportInternalError(__FILE__, __LINE__);
  status_ = kMore;
  innerStatus_ = kMore;
  // A stream that has failed gets no final data and no trailer, but the codec, the inner stream
  // and the buffer are still closed below.
  if (messageNumber_ == kNoError) finishCompression();
  if (messageNumber_ != kNoError) status_ = kFailed;
  int kept = status_;
  if (code_ != kNotStarted && !ended_) {
    if (parallel_ != nullptr) {
      parallel_->end();
    } else {
      codec_->endCompression();
    }
    // Keeps the destructor from ending the codec or the parallel compressor a second time.
    ended_ = true;
    code_ = kFinished;
  }
  if (!inner_->close()) {
    // A failing inner close overrides a good result, and innerStatus_ makes getErrorMessage ask
    // the inner stream for its message.
    kept = kFailed;
    innerStatus_ = kFailed;
  }
  status_ = kept;
  if (buffer_ != nullptr) {
    void* block = buffer_;
    allocator_->releaseMemory(&block);
    buffer_ = nullptr;
  }
  return status_ != kFailed;
}

BasicExceptionMessage* CompressedOutputByteStream::getErrorMessage() {
  if (allocationFailure_ != 0) {
    return BasicExceptionMessage::create(kMsgOutputNoMemory, std::to_string(allocationFailure_),
                                         "CompressedOutputByteStream", kOutputTerminating);
  }
  BasicExceptionMessage* innerMessage = nullptr;
  if (innerStatus_ == kFailed || (innerStatus_ & kMessageWaiting) != 0) {
    innerMessage = inner_->getErrorMessage();
  }
  std::string name;
  const bool hasOwn = messageNumber_ != kNoError;
  // The name is needed only for a message of this stream; without one, only the inner stream's
  // message is passed on.
  if (hasOwn && !getName(name)) reportInternalError(__FILE__, __LINE__);
  return compressedStreamMessage(hasOwn, messageNumber_, name, operation_, code_, innerMessage);
}
