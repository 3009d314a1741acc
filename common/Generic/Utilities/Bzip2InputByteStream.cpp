// Bzip2 input; see Bzip2InputByteStream.h.
#include "common/Generic/Utilities/Bzip2InputByteStream.h"

#include "common/Generic/Utilities/Bzip2Wrapper.h"

namespace {
constexpr int kMsgCompressionError = 1406;
constexpr int kRestartOperation = 11;
}  // namespace

Bzip2InputByteStream::Bzip2InputByteStream(int64_t bufferSize, InputByteStreamInterface* inner,
                                           GarbageCollectedMemoryAllocator* allocator)
    : CompressedInputByteStream(bufferSize, inner, allocator) {
  codec_ = new Bzip2Wrapper(0);
}

bool Bzip2InputByteStream::readMemberHeader() {
  // libbz2 reads its own stream header.
  codec_->setOk(code_);
  return true;
}

bool Bzip2InputByteStream::endOfMember() {
  if (pending_ == 0) {
    if (innerStatus_ != kEnd) return true;  // what follows comes with the next refill
    code_ = kFinished;
    return false;
  }
  // Another bzip2 stream follows.
  codec_->endDecompression();
  code_ = codec_->initDecompression();
  if (code_ != 0) {
    fail(kMsgCompressionError, kRestartOperation);
    return false;
  }
  code_ = kHeaderDue;
  return true;
}
