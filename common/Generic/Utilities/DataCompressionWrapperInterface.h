// One stream of a compression library behind one interface, so that the compressed byte streams,
// the parallel compressor's block activities and the compressed sortwork drive gzip and bzip2
// alike. Every operation returns the library's own code unchanged; isOk and isStreamEnd tell
// which codes mean success and stream end, and the get*Operation calls give the operation code a
// failure is reported with (message 1406).
#pragma once

#include <cstdint>

class DataCompressionWrapperInterface {
 public:
  virtual ~DataCompressionWrapperInterface() = default;

  virtual int initDecompression() = 0;
  virtual int getDecompressionInitOperation() = 0;
  // One step: on return inLength and outLength hold what is left unconsumed and unfilled.
  virtual int decompress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                         uint64_t& outLength) = 0;
  virtual int getDecompressionOperation() = 0;
  virtual int endDecompression() = 0;
  // Not used by this system; stops the process.
  virtual int decompressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                            uint64_t& outLength) = 0;

  // The largest compressed size of n input bytes.
  virtual int64_t getCompressBound(int64_t n) = 0;
  // blocksContinue: every step with more input ends on a byte boundary (gzip) or as a finished
  // stream (bzip2), so that the pieces of separately compressed blocks can be joined.
  virtual int initCompression(bool blocksContinue) = 0;
  virtual int getCompressionInitOperation() = 0;
  virtual int compress(const unsigned char* in, uint64_t& inLength, unsigned char* out,
                       uint64_t& outLength, bool more) = 0;
  virtual int getCompressionOperation() = 0;
  virtual int endCompression() = 0;
  // Not used by this system; stops the process.
  virtual int compressAll(const unsigned char* in, uint64_t inLength, unsigned char* out,
                          uint64_t& outLength) = 0;

  virtual bool isOk(int code) = 0;
  virtual void setOk(int& code) = 0;
  virtual bool isStreamEnd(int code) = 0;
  virtual void setStreamEnd(int& code) = 0;
};
