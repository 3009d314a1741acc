// libbz2 codec; see Bzip2Wrapper.h.
#include "common/Generic/Utilities/Bzip2Wrapper.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

namespace {

// libbz2 takes 32-bit lengths: one step moves less than 4 GiB.
unsigned int clampLength(uint64_t length) {
  // Of 5 GiB offered, 4294967295 bytes go into one step; the caller's length keeps the remaining
  // 1073741825 for the next call.
  return static_cast<unsigned int>(std::min<uint64_t>(length, 0xFFFFFFFFu));
}

}  // namespace

Bzip2Wrapper::Bzip2Wrapper(int blockSize100k)
    : blockSize100k_(blockSize100k), continueAction_(BZ_RUN) {
  // A zeroed stream has a null state, so ending it before any init gets an error code from libbz2
  // instead of following a stray pointer.
  std::memset(&stream_, 0, sizeof stream_);
}

int Bzip2Wrapper::initDecompression() {
  // Forgets any earlier library state, so a running stream has to be ended before this call.
  std::memset(&stream_, 0, sizeof stream_);
  // Null allocation hooks make libbz2 use malloc and free.
  stream_.bzalloc = nullptr;
  stream_.bzfree = nullptr;
  stream_.opaque = nullptr;
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  return BZ2_bzDecompressInit(&stream_, 0, 0);
}

int Bzip2Wrapper::decompress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                             uint64_t& outLength) {
  unsigned int inGiven = clampLength(inLength);
  unsigned int outGiven = clampLength(outLength);
  stream_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
  stream_.avail_in = inGiven;
  stream_.next_out = reinterpret_cast<char*>(out);
  stream_.avail_out = outGiven;
  int code = BZ2_bzDecompress(&stream_);
  // Both lengths become what is left, not what was used: 1000 bytes given with 200 unread leaves
  // inLength at 200, and outLength is the room still free.
  inLength -= inGiven - stream_.avail_in;
  outLength -= outGiven - stream_.avail_out;
  return code;
}

int Bzip2Wrapper::endDecompression() { return BZ2_bzDecompressEnd(&stream_); }

int Bzip2Wrapper::decompressAll(const unsigned char*, uint64_t, unsigned char*, uint64_t&) {
  reportInternalError(__FILE__, __LINE__);
}

int64_t Bzip2Wrapper::getCompressBound(int64_t n) {
  // Room for 1 percent growth plus 600 bytes: 900000 gives 909600.
  return static_cast<int64_t>(static_cast<double>(n) * 1.01 + 600);
}

int Bzip2Wrapper::initCompression(bool blocksContinue) {
  continueAction_ = blocksContinue ? BZ_FINISH : BZ_RUN;
  std::memset(&stream_, 0, sizeof stream_);
  stream_.bzalloc = nullptr;
  stream_.bzfree = nullptr;
  stream_.opaque = nullptr;
  stream_.next_in = nullptr;
  stream_.avail_in = 0;
  return BZ2_bzCompressInit(&stream_, blockSize100k_, 0, 0);
}

int Bzip2Wrapper::compress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                           uint64_t& outLength, bool more) {
  unsigned int inGiven = clampLength(inLength);
  unsigned int outGiven = clampLength(outLength);
  stream_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
  stream_.avail_in = inGiven;
  stream_.next_out = reinterpret_cast<char*>(out);
  stream_.avail_out = outGiven;
  // Without more input the stream is finished. BZ_FINISH_OK then means the output room ran out,
  // and the call must be repeated until BZ_STREAM_END.
  int code = BZ2_bzCompress(&stream_, more ? continueAction_ : BZ_FINISH);
  inLength -= inGiven - stream_.avail_in;
  outLength -= outGiven - stream_.avail_out;
  return code;
}

int Bzip2Wrapper::endCompression() { return BZ2_bzCompressEnd(&stream_); }

int Bzip2Wrapper::compressAll(const unsigned char*, uint64_t, unsigned char*, uint64_t&) {
  reportInternalError(__FILE__, __LINE__);
}
