// Compressed input over an inner byte stream; see CompressedInputByteStream.h.
#include "common/Generic/Utilities/CompressedInputByteStream.h"

#include <cstring>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/CompressionIOStreamHelper.h"
#include "common/Generic/Utilities/DataCompressionWrapperInterface.h"
#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
constexpr int kMsgNoMemory = 3049;
constexpr int kMsgCompressionError = 1406;
constexpr int kMsgUnexpectedEnd = 1407;
constexpr int kTerminating = 3;

// The smallest multiple of unit that is not below n: with unit 512, 100 gives 512 and 512 stays
// 512. A unit of 0 or 1 leaves n as it is, so there is no division by zero.
int64_t roundUp(int64_t n, int64_t unit) { return unit <= 1 ? n : (n + unit - 1) / unit * unit; }
}  // namespace

CompressedInputByteStream::CompressedInputByteStream(int64_t bufferSize,
                                                     InputByteStreamInterface* inner,
                                                     GarbageCollectedMemoryAllocator* allocator)
    : code_(kNotStarted),
      messageNumber_(kNoError),
      operation_(0),
      buffer_(nullptr),
      bufferSize_(static_cast<uint64_t>(bufferSize)),
      next_(nullptr),
      pending_(0),
      codec_(nullptr),
      status_(kMore),
      innerStatus_(kMore),
      inner_(inner),
      allocator_(allocator),
      allocationFailure_(0) {
  // The upper limit exists because open passes the size to allocateMemory as an int32_t. codec_ is
  // still null here; the subclass constructor has to set it, or open and read stop the process.
  if (inner == nullptr || allocator == nullptr || bufferSize <= 0 || bufferSize > INT32_MAX) {
    reportInternalError(__FILE__, __LINE__);
  }
}

CompressedInputByteStream::~CompressedInputByteStream() {
  // A stream given up without close (a damaged input that ended the run) still ends the
  // library's stream.
  if (libraryStreamOpen_) codec_->endDecompression();
  // close sets buffer_ to null after releasing it, so the block is given back only once.
  if (buffer_ != nullptr) {
    void* block = buffer_;
    allocator_->releaseMemory(&block);
  }
  delete inner_;
  delete codec_;
}

bool CompressedInputByteStream::getName(std::string& name) { return inner_->getName(name); }

int CompressedInputByteStream::getAlignment() { reportInternalError(__FILE__, __LINE__); }

int CompressedInputByteStream::getTransferUnit() { reportInternalError(__FILE__, __LINE__); }

// The message number outlasts the call: read resets status_ on entry but keeps returning kFailed
// while messageNumber_ differs from kNoError.
void CompressedInputByteStream::fail(int messageNumber, int operation) {
  status_ = kFailed;
  messageNumber_ = messageNumber;
  operation_ = operation;
}

bool CompressedInputByteStream::open() {
  if (codec_ == nullptr) reportInternalError(__FILE__, __LINE__);
  if (!inner_->open()) reportInternalError(__FILE__, __LINE__);
  buffer_ = static_cast<unsigned char*>(
      allocator_->allocateMemory(static_cast<int32_t>(bufferSize_)));
  // Only allocationFailure_ records this failure, not messageNumber_. code_ stays kNotStarted, so
  // close skips the codec and just closes the inner stream, which is already open.
  if (buffer_ == nullptr) {
    status_ = kFailed;
    allocationFailure_ = 1;
    return false;
  }
  next_ = buffer_;
  pending_ = 0;
  code_ = codec_->initDecompression();
  if (codec_->isOk(code_)) {
    libraryStreamOpen_ = true;
    // This replaces the codec's own ok code, so that read asks readMemberHeader for the header
    // before any byte reaches the codec.
    code_ = kHeaderDue;
    messageNumber_ = kNoError;
    operation_ = 0;
    return true;
  }
  fail(kMsgCompressionError, codec_->getDecompressionInitOperation());
  return false;
}

bool CompressedInputByteStream::fillInput() {
  // Pending bytes are enough to go on with, except at the end of a compressed stream, where
  // endOfMember may need more bytes to tell what follows.
  if (pending_ > 0 && !codec_->isStreamEnd(code_)) return true;
  int64_t unit = inner_->getTransferUnit();
  unsigned char* target = pending_ > 0 ? next_ + pending_ : buffer_;
  if (pending_ == 0) next_ = buffer_;
  // Counting the pending bytes as whole units keeps the request a multiple of the unit. With a
  // 4096-byte buffer, unit 512 and 100 bytes pending, want is 4096 - 512 = 3584.
  int64_t want = static_cast<int64_t>(bufferSize_) - roundUp(pending_, unit);
  // The request never reaches past the end of the buffer.
  int64_t room = buffer_ + bufferSize_ - target;
  if (want > room) want = room;
  if (want <= 0) return true;
  int got = 0;
  int result = inner_->read(target, static_cast<int>(want), got);
  status_ = result;
  innerStatus_ = result;
  // Bytes that arrive together with kEnd still count; the end of the inner stream does not mean
  // that they have been decompressed.
  pending_ += got;
  return result != kFailed;
}

int CompressedInputByteStream::read(void* buffer, int size, int& count) {
  count = 0;
  status_ = kMore;
  innerStatus_ = kMore;
  if (code_ == kFinished) {
    status_ = kEnd;
    return kEnd;
  }
  if (messageNumber_ != kNoError) {
    status_ = kFailed;
    return kFailed;
  }
  if (codec_ == nullptr) reportInternalError(__FILE__, __LINE__);
  unsigned char* out = static_cast<unsigned char*>(buffer);
  while (count < size && status_ != kFailed) {
    // Once the inner stream has reported its end, the loop works on the pending bytes alone. A
    // failed fill has already set status_.
    if (innerStatus_ != kEnd && !fillInput()) break;
    if (codec_->isStreamEnd(code_) && !endOfMember()) break;
    if (code_ == kHeaderDue) {
      // The subclass moves code_ off kHeaderDue when the header is complete. It may return true
      // with the header still due only while the inner stream can deliver more.
      if (!readMemberHeader()) break;
      if (code_ == kHeaderDue) {
        // The header goes on in bytes not read yet.
        if (innerStatus_ == kEnd) reportInternalError(__FILE__, __LINE__);
        continue;
      }
    }
    if (codec_->isStreamEnd(code_)) {
      // The member end waits for more input to tell what follows.
      if (innerStatus_ == kEnd) reportInternalError(__FILE__, __LINE__);
      continue;
    }
    if (pending_ > 0) {
      uint64_t inLeft = static_cast<uint64_t>(pending_);
      uint64_t outLeft = static_cast<uint64_t>(size - count);
      // The codec lowers inLeft and outLeft to what it did not use. With size 1000, count 200 and
      // outLeft going from 800 to 300, count grows by 500 to 700.
      code_ = codec_->decompress(next_, inLeft, out + count, outLeft);
      int64_t consumed = pending_ - static_cast<int64_t>(inLeft);
      next_ += consumed;
      pending_ -= consumed;
      count += static_cast<int>(static_cast<uint64_t>(size - count) - outLeft);
      if (codec_->isStreamEnd(code_)) {
        // Move what follows the stream near the buffer start so that the next inner read lands
        // on an aligned address behind it.
        int64_t alignment = inner_->getAlignment();
        // With alignment 512 and 100 bytes pending, they move to offset 412 and end at 512. The
        // new offset is always below the alignment, so the condition guarantees a move towards the
        // start; memmove is needed because the ranges may overlap.
        if (next_ - buffer_ >= alignment && pending_ > 0) {
          unsigned char* to = buffer_ + roundUp(pending_, alignment) - pending_;
          std::memmove(to, next_, static_cast<size_t>(pending_));
          next_ = to;
        } else if (pending_ == 0) {
          next_ = buffer_;
        }
      } else if (!codec_->isOk(code_)) {
        fail(kMsgCompressionError, codec_->getDecompressionOperation());
        break;
      }
    }
    // The input is used up before the codec saw the end of its stream, so the compressed data is
    // cut short.
    if (pending_ == 0 && innerStatus_ == kEnd && !codec_->isStreamEnd(code_)) {
      fail(kMsgUnexpectedEnd, 0);
      break;
    }
  }
  // kEnd from the inner stream only says that the compressed bytes are all read. The caller gets
  // kEnd only when code_ is kFinished, since decompressed data may still be due.
  if (status_ == kEnd && code_ != kFinished) return kMore;
  return status_;
}

bool CompressedInputByteStream::close() {
  // These resets drop an earlier inner failure, so its message has to be fetched before close. The
  // result of close reflects only the inner close.
  status_ = kMore;
  innerStatus_ = kMore;
  if (code_ != kNotStarted) {
    if (libraryStreamOpen_) codec_->endDecompression();
    libraryStreamOpen_ = false;
    code_ = kFinished;
  }
  if (!inner_->close()) {
    status_ = kFailed;
    innerStatus_ = kFailed;
  }
  if (buffer_ != nullptr) {
    void* block = buffer_;
    allocator_->releaseMemory(&block);
    buffer_ = nullptr;
  }
  return status_ != kFailed;
}

BasicExceptionMessage* CompressedInputByteStream::getErrorMessage() {
  // Checked first because an allocation failure leaves messageNumber_ at kNoError and would
  // otherwise give no message of its own.
  if (allocationFailure_ != 0) {
    return BasicExceptionMessage::create(kMsgNoMemory, std::to_string(allocationFailure_),
                                         "CompressedInputByteStream", kTerminating);
  }
  BasicExceptionMessage* innerMessage = nullptr;
  if (innerStatus_ == kFailed || (innerStatus_ & kMessageWaiting) != 0) {
    innerMessage = inner_->getErrorMessage();
  }
  std::string name;
  const bool hasOwn = messageNumber_ != kNoError;
  if (hasOwn && !getName(name)) reportInternalError(__FILE__, __LINE__);
  return compressedStreamMessage(hasOwn, messageNumber_, name, operation_, code_, innerMessage);
}
