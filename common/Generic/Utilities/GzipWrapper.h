// zlib's raw deflate and inflate (no zlib or gzip framing) with the running CRC-32 of the
// uncompressed bytes; the gzip member framing around it is written and checked by the gzip
// streams themselves.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "common/Generic/Utilities/DataCompressionWrapperInterface.h"

class GzipWrapper : public DataCompressionWrapperInterface {
 public:
  // level: the zlib compression level (0-9 or -1); unused when decompressing.
  explicit GzipWrapper(int level);
  // Does not end a library stream: the owner calls endDecompression or endCompression first.
  ~GzipWrapper() override = default;
  GzipWrapper(const GzipWrapper&) = delete;
  GzipWrapper& operator=(const GzipWrapper&) = delete;

  int initDecompression() override;
  int getDecompressionInitOperation() override { return 1; }
  int decompress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                 uint64_t& outLength) override;
  int getDecompressionOperation() override { return 2; }
  int endDecompression() override;
  int decompressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                    uint64_t& outLength) override;

  int64_t getCompressBound(int64_t n) override;
  int initCompression(bool blocksContinue) override;
  int getCompressionInitOperation() override { return 5; }
  int compress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
               uint64_t& outLength, bool more) override;
  int getCompressionOperation() override { return 6; }
  int endCompression() override;
  int compressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                  uint64_t& outLength) override;

  bool isOk(int code) override { return code == Z_OK; }
  void setOk(int& code) override { code = Z_OK; }
  bool isStreamEnd(int code) override { return code == Z_STREAM_END; }
  void setStreamEnd(int& code) override { code = Z_STREAM_END; }

  // Between gzip members: drops pending input, restarts the CRC and resets inflate.
  int resetDecompression();
  // Before each block of a parallel compression: a fresh deflate state at the wrapper's level.
  int resetCompression();
  // CRC-32 of the bytes produced by decompress or consumed by compress since the last start.
  uint64_t getCrc() const { return crc_; }
  // Whether compress and decompress keep the CRC-32 (on by default); a stream without a gzip
  // trailer to check saves the pass over its bytes.
  void setChecksum(bool on) { checksum_ = on; }
  // Input bytes the zlib stream has consumed since its last start or reset.
  uint64_t getTotalIn() const { return stream_.total_in; }
  // Output bytes the zlib stream has produced since its last start or reset.
  uint64_t getTotalOut() const { return stream_.total_out; }

 private:
  z_stream stream_;
  uint64_t crc_;
  int32_t level_;
  int32_t continueMode_;  // Z_NO_FLUSH, or Z_SYNC_FLUSH when blocks are to be joined
  bool checksum_ = true;
};
