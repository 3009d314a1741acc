// Gzip output; see GzipOutputByteStream.h.
#include "common/Generic/Utilities/GzipOutputByteStream.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/GzipParallelCompressor.h"
#include "common/Generic/Utilities/GzipWrapper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// ID1 ID2, deflate, no flags, no time, no extra flags, no operating system named.
constexpr unsigned char kHeader[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff};
}  // namespace

GzipOutputByteStream::GzipOutputByteStream(
    int level, int64_t bufferSize, RandomAccessOutputByteStreamInterface* inner, bool append,
    IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl,
    GarbageCollectedMemoryAllocator* allocator)
    : CompressedOutputByteStream(inner, append, allocator),
      gzip_(new GzipWrapper(level)),
      gzipParallel_(nullptr),
      trailer_{},
      trailerPlaced_(0) {
  bufferSize_ = bufferSize;
  codec_ = gzip_;
  if (scheduler == nullptr || performanceControl == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  // create returns null when parallel compression is not enabled. parallel_ is then null too, and
  // the trailer takes its figures from gzip_.
  gzipParallel_ = GzipParallelCompressor::create(level, scheduler, performanceControl, allocator);
  parallel_ = gzipParallel_;
}

int64_t GzipOutputByteStream::getMemoryRequirement(
    int level, int64_t bufferSize, IntegratedActivityScheduler* scheduler,
    PerformanceFeaturesControlInterface* performanceControl) {
  if (scheduler == nullptr || performanceControl == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  return bufferSize +
         GzipParallelCompressor::getMemoryRequirement(level, scheduler, performanceControl);
}

// Places the header behind whatever the base start left pending. It is not written out here, but
// leaves with a later write of the pending bytes.
bool GzipOutputByteStream::startCompression() {
  if (!CompressedOutputByteStream::startCompression()) return false;
  // The header is copied in one piece, so ten bytes must be free, unlike the trailer, which may be
  // split.
  if (freeSpace() < static_cast<int64_t>(sizeof kHeader)) reportInternalError(__FILE__, __LINE__);
  std::memcpy(cursor_ + pending_, kHeader, sizeof kHeader);
  pending_ += sizeof kHeader;
  return true;
}

void GzipOutputByteStream::buildTrailer() {
  // Parallel blocks run through codecs of their own, so gzip_ has not seen their bytes. CRC and
  // length must both come from the compressor that did the work.
  uint64_t crc = gzipParallel_ != nullptr ? gzipParallel_->getCrc() : gzip_->getCrc();
  uint64_t count = gzipParallel_ != nullptr ? static_cast<uint64_t>(gzipParallel_->getInputCount())
                                            : gzip_->getTotalIn();
  for (int i = 0; i < 4; ++i) {
    // Takes the low 32 bits, lowest byte first: a CRC of 0x12345678 becomes 78 56 34 12, and a
    // length of 4294967301 is stored as 5, its value modulo 2^32.
    trailer_[i] = static_cast<unsigned char>(crc >> (8 * i));
    trailer_[4 + i] = static_cast<unsigned char>(count >> (8 * i));
  }
}

void GzipOutputByteStream::writeTrailer() {
  buildTrailer();
  trailerPlaced_ = 0;
  // Copies as much of the trailer as fits, writes it out and repeats while writes succeed. With 5
  // bytes free it places 5, then the other 3. With none free, the first pass just writes what is
  // pending.
  do {
    int64_t n = std::min<int64_t>(freeSpace(), 8 - trailerPlaced_);
    std::memcpy(cursor_ + pending_, trailer_ + trailerPlaced_, static_cast<size_t>(n));
    pending_ += n;
    trailerPlaced_ += static_cast<int32_t>(n);
    writePending();
    if (trailerPlaced_ == 8) {
      // The stream counts as finished only when the write that carried the last trailer byte
      // succeeded; otherwise code_ stays as it was.
      if (innerStatus_ == 1) code_ = kFinished;
      break;
    }
  } while (innerStatus_ == 1);
}
