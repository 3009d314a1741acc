// libbz2 codec: its streams carry their own framing and checks.
#pragma once

#include <bzlib.h>

#include <cstdint>

#include "common/Generic/Utilities/DataCompressionWrapperInterface.h"

class Bzip2Wrapper : public DataCompressionWrapperInterface {
 public:
  // blockSize100k: the bzip2 block size 1-9 in units of 100000 bytes; unused when decompressing.
  explicit Bzip2Wrapper(int blockSize100k);
  // Does not end a library stream: the owner calls endDecompression or endCompression first.
  ~Bzip2Wrapper() override = default;
  Bzip2Wrapper(const Bzip2Wrapper&) = delete;
  Bzip2Wrapper& operator=(const Bzip2Wrapper&) = delete;

  int initDecompression() override;
  int getDecompressionInitOperation() override { return 11; }
  int decompress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                 uint64_t& outLength) override;
  int getDecompressionOperation() override { return 12; }
  int endDecompression() override;
  int decompressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                    uint64_t& outLength) override;

  int64_t getCompressBound(int64_t n) override;
  int initCompression(bool blocksContinue) override;
  int getCompressionInitOperation() override { return 14; }
  int compress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
               uint64_t& outLength, bool more) override;
  int getCompressionOperation() override { return 15; }
  int endCompression() override;
  int compressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                  uint64_t& outLength) override;

  // The four success codes of libbz2: BZ_OK, BZ_RUN_OK, BZ_FLUSH_OK, BZ_FINISH_OK.
  bool isOk(int code) override { return code >= BZ_OK && code <= BZ_FINISH_OK; }
  void setOk(int& code) override { code = BZ_OK; }
  bool isStreamEnd(int code) override { return code == BZ_STREAM_END; }
  void setStreamEnd(int& code) override { code = BZ_STREAM_END; }

 private:
  bz_stream stream_;
  int32_t blockSize100k_;
  int32_t continueAction_;  // BZ_RUN, or BZ_FINISH when every step is to be a stream of its own
};
