// zlib raw deflate codec; see GzipWrapper.h.
#include "common/Generic/Utilities/GzipWrapper.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

namespace {

// zlib takes 32-bit lengths: one step moves less than 4 GiB.
uInt clampLength(uint64_t length) {
  return static_cast<uInt>(std::min<uint64_t>(length, 0xFFFFFFFFu));
}

}  // namespace

// Sets up no zlib state: initCompression or initDecompression must run before data is passed in.
GzipWrapper::GzipWrapper(int level) : crc_(0), level_(level), continueMode_(Z_NO_FLUSH) {
  std::memset(&stream_, 0, sizeof stream_);
}

int GzipWrapper::initDecompression() {
  std::memset(&stream_, 0, sizeof stream_);
  stream_.zalloc = Z_NULL;
  stream_.zfree = Z_NULL;
  stream_.opaque = Z_NULL;
  stream_.next_in = Z_NULL;
  stream_.avail_in = 0;
  crc_ = crc32(0L, Z_NULL, 0);
  // The negative window size selects raw deflate with a 32 KiB window, so zlib neither expects nor
  // checks a gzip header or trailer; the streams do that. zlib compares the version text's first
  // character and the structure size with its own and returns an error code if they differ.
  return inflateInit2_(&stream_, -15, "1.2.3", static_cast<int>(sizeof(z_stream)));
}

// Both lengths hold what is available on entry and what is left on return: 100 input bytes of
// which 40 were used come back as 60.
int GzipWrapper::decompress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                            uint64_t& outLength) {
  uInt inGiven = clampLength(inLength);
  uInt outGiven = clampLength(outLength);
  stream_.next_in = const_cast<Bytef*>(in);
  stream_.avail_in = inGiven;
  stream_.next_out = out;
  stream_.avail_out = outGiven;
  int code = inflate(&stream_, Z_NO_FLUSH);
  uInt produced = outGiven - stream_.avail_out;
  // The CRC covers the uncompressed data, which is the output here and the input in compress.
  if (produced > 0 && checksum_) crc_ = crc32(crc_, out, produced);
  // Subtracting from the full 64-bit length keeps the part beyond the clamp counted as left, so
  // the caller offers it again.
  inLength -= inGiven - stream_.avail_in;
  outLength -= produced;
  return code;
}

int GzipWrapper::endDecompression() { return inflateEnd(&stream_); }

// This codec works as a stream only; a call for a whole block in one step is an internal error.
int GzipWrapper::decompressAll(const unsigned char*, uint64_t, unsigned char*, uint64_t&) {
  reportInternalError(__FILE__, __LINE__);
}

int64_t GzipWrapper::getCompressBound(int64_t n) {
  int64_t own = n + (n >> 11) + 10;
  // Without a stream zlib gives a conservative bound that holds for any settings; the larger of
  // the two figures is used.
  int64_t library = static_cast<int64_t>(deflateBound(nullptr, static_cast<uLong>(n)));
  return std::max(own, library);
}

int GzipWrapper::initCompression(bool blocksContinue) {
  // A sync flush makes each call's output end on a byte boundary without closing the deflate
  // stream, so that separately compressed blocks can be joined. Without it zlib may hold input
  // back to compress it better.
  continueMode_ = blocksContinue ? Z_SYNC_FLUSH : Z_NO_FLUSH;
  std::memset(&stream_, 0, sizeof stream_);
  stream_.zalloc = Z_NULL;
  stream_.zfree = Z_NULL;
  stream_.opaque = Z_NULL;
  stream_.next_in = Z_NULL;
  stream_.avail_in = 0;
  crc_ = crc32(0L, Z_NULL, 0);
  return deflateInit2_(&stream_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, "1.2.3",
                       static_cast<int>(sizeof(z_stream)));
}

int GzipWrapper::compress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                          uint64_t& outLength, bool more) {
  uInt inGiven = clampLength(inLength);
  uInt outGiven = clampLength(outLength);
  stream_.next_in = const_cast<Bytef*>(in);
  stream_.avail_in = inGiven;
  stream_.next_out = out;
  stream_.avail_out = outGiven;
  // Once more is false, the call must be repeated with fresh output space until zlib reports the
  // end of the stream, since the remaining output may not fit at once.
  int code = deflate(&stream_, more ? continueMode_ : Z_FINISH);
  uInt consumed = inGiven - stream_.avail_in;
  if (consumed > 0 && checksum_) crc_ = crc32(crc_, in, consumed);
  inLength -= consumed;
  outLength -= outGiven - stream_.avail_out;
  return code;
}

int GzipWrapper::endCompression() { return deflateEnd(&stream_); }

int GzipWrapper::compressAll(const unsigned char*, uint64_t, unsigned char*, uint64_t&) {
  reportInternalError(__FILE__, __LINE__);
}

// Keeps the allocated zlib state, so it needs an earlier initDecompression, and restarts the CRC
// for the next member.
int GzipWrapper::resetDecompression() {
  stream_.next_in = Z_NULL;
  stream_.avail_in = 0;
  crc_ = crc32(0L, Z_NULL, 0);
  return inflateReset(&stream_);
}

// Reuses the allocated state for a new deflate stream with the same level. continueMode_ is kept,
// so blocks go on ending the way initCompression chose.
int GzipWrapper::resetCompression() {
  crc_ = crc32(0L, Z_NULL, 0);
  deflateReset(&stream_);
  return deflateParams(&stream_, level_, Z_DEFAULT_STRATEGY);
}
