/*
 * Exercises the gzip and bzip2 wrappers step by step and the parallel compressors over a real
 * scheduler, with zlib as the judge of the output. The wrapper tests call init, compress or
 * decompress, and end by hand, and read progress from the length arguments, which come back as
 * what is left. The parallel tests take their concurrency from a stub, where 0 switches the
 * compressor off and 4 switches it on. What the compressor writes piece by piece is inflated as
 * one stream.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/Bzip2ParallelCompressor.h"
#include "common/Generic/Utilities/Bzip2Wrapper.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/GzipParallelCompressor.h"
#include "common/Generic/Utilities/GzipWrapper.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"

namespace TALVANE_UNITY_ID {

// Supplies a fixed concurrency; a count of 0 or less makes the query return false, which stands
// for "not enabled".
class FixedConcurrency : public PerformanceFeaturesControlInterface {
 public:
  explicit FixedConcurrency(int count) : count_(count) {}
  bool getCompressionConcurrency(int& count) override {
    count = count_;
    return count_ > 0;
  }

 private:
  int count_;
};

std::unique_ptr<IntegratedActivityScheduler> newScheduler() {
  return std::unique_ptr<IntegratedActivityScheduler>(IntegratedActivityScheduler::create(
      SystemThreadPool::create(4), SystemThreadPool::create(1)));
}

// Inflates a raw deflate stream; the code of the last step in code.
std::string inflateRaw(const std::string& deflated, int& code) {
  z_stream z{};
  // Negative window bits select raw deflate, without zlib or gzip header and trailer, over a 32 KB
  // window.
  inflateInit2(&z, -15);
  // Z_FINISH in a single call needs room for the whole result, so the tests must stay below 1 MiB
  // of output; beyond that the code is not Z_STREAM_END.
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  code = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // -100 lies outside zlib's own codes, so leftover bytes cannot pass for Z_STREAM_END.
  if (z.avail_in != 0) code = -100;  // bytes left behind the deflate stream
  inflateEnd(&z);
  return out;
}

TEST(CompressionWrapperTest, BoundsAndCodes) {
  GzipWrapper gzip(6);
  Bzip2Wrapper bzip2(9);
  EXPECT_EQ(bzip2.getCompressBound(0), 600);
  for (int64_t n : {0, 1, 131072, 10000000}) {
    // The floor grows with the input: for 131072 it is 131072 + 64 + 10 = 131146.
    EXPECT_GE(gzip.getCompressBound(n), n + (n >> 11) + 10) << n;
  }
  for (int code : {-1, -2, -9}) EXPECT_FALSE(bzip2.isOk(code)) << code;
  for (int code : {0, 1, 2, 3}) EXPECT_TRUE(bzip2.isOk(code)) << code;
  // The libraries number the end differently: 4 for bzip2, 1 for zlib, while 1 in bzip2 is an
  // ordinary progress code. For gzip the end is not "ok", so callers must ask isStreamEnd
  // separately.
  EXPECT_TRUE(bzip2.isStreamEnd(4));
  EXPECT_TRUE(gzip.isStreamEnd(1));
  EXPECT_FALSE(gzip.isOk(1));
}

TEST(CompressionWrapperTest, EmptyFinishIsTheEmptyFinalBlock) {
  GzipWrapper gzip(6);
  ASSERT_EQ(gzip.initCompression(false), 0);
  unsigned char out[16];
  uint64_t inLength = 0, outLength = sizeof out;
  EXPECT_EQ(gzip.compress(nullptr, inLength, out, outLength, false), 1);
  // outLength now holds the space left, 14 of 16. The two bytes are a final block with fixed
  // codes: 3 header bits and a 7-bit end-of-block code, padded from 10 bits to 16.
  EXPECT_EQ(sizeof out - outLength, 2u);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x00);
  gzip.endCompression();
}

TEST(CompressionWrapperTest, ResetBetweenMembersRestartsTheCrc) {
  GzipWrapper writer(6);
  writer.initCompression(false);
  unsigned char deflated[64];
  uint64_t inLength = 3, outLength = sizeof deflated;
  writer.compress(reinterpret_cast<const unsigned char*>("abc"), inLength, deflated, outLength,
                  false);
  uint64_t size = sizeof deflated - outLength;
  writer.endCompression();
  GzipWrapper reader(0);
  ASSERT_EQ(reader.initDecompression(), 0);
  unsigned char out[8];
  uint64_t in = size, space = sizeof out;
  EXPECT_EQ(reader.decompress(deflated, in, out, space), 1);
  EXPECT_EQ(reader.getCrc(), crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
  // A reset lets the same reader go on to another member, whose CRC must start at 0 again instead
  // of continuing the last one.
  EXPECT_EQ(reader.resetDecompression(), 0);
  EXPECT_EQ(reader.getCrc(), 0u);
  reader.endDecompression();
}

TEST(ParallelCompressorTest, NotEnabledMeansNoCompressorAndNoMemory) {
  auto scheduler = newScheduler();
  DefaultGarbageCollectedMemoryAllocator allocator;
  FixedConcurrency off(0);
  EXPECT_EQ(GzipParallelCompressor::create(6, scheduler.get(), &off, &allocator), nullptr);
  EXPECT_EQ(Bzip2ParallelCompressor::create(9, scheduler.get(), &off, &allocator), nullptr);
  EXPECT_EQ(GzipParallelCompressor::getMemoryRequirement(6, scheduler.get(), &off), 0);
  EXPECT_EQ(Bzip2ParallelCompressor::getMemoryRequirement(9, scheduler.get(), &off), 0);
}

TEST(ParallelCompressorTest, CrcAndCountCombineOverCallsAndTheStreamJoins) {
  auto scheduler = newScheduler();
  DefaultGarbageCollectedMemoryAllocator allocator;
  FixedConcurrency four(4);
  std::unique_ptr<GzipParallelCompressor> compressor(
      GzipParallelCompressor::create(6, scheduler.get(), &four, &allocator));
  ASSERT_NE(compressor, nullptr);
  bool failed = false;
  int code = 0;
  compressor->start(failed, code);
  ASSERT_FALSE(failed);
  std::string out(4096, '\0');
  unsigned char* at = reinterpret_cast<unsigned char*>(out.data());
  int64_t space = static_cast<int64_t>(out.size());
  bool keepGoing = false;
  for (const char* piece : {"a", "bc"}) {
    int64_t length = static_cast<int64_t>(std::strlen(piece));
    int64_t before = space;
    compressor->compress(reinterpret_cast<const unsigned char*>(piece), length, true, at, space,
                         keepGoing, failed, code);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(keepGoing);
    // The call lowers space by what it wrote but leaves at where it was, so the caller advances
    // it; the step is 0 while output is still held back.
    at += before - space;
  }
  // The finishing call with one byte of space at a time: one finishing block, drained in steps.
  int calls = 0;
  for (;;) {
    // Both are fresh in each round because the call changes them; one drops to 0 when a byte was
    // written.
    int64_t none = 0, one = 1;
    compressor->compress(nullptr, none, false, at, one, keepGoing, failed, code);
    ASSERT_FALSE(failed);
    ++calls;
    if (one == 1) break;  // returned with space left: the stream is complete
    ++at;
  }
  // An empty final block alone takes two bytes, hence two calls, and a third that writes nothing.
  EXPECT_GT(calls, 2);
  out.resize(at - reinterpret_cast<unsigned char*>(out.data()));
  EXPECT_EQ(compressor->getCrc(), crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
  EXPECT_EQ(compressor->getInputCount(), 3);
  // Receives zlib's code, not a length.
  int inflated = 0;
  EXPECT_EQ(inflateRaw(out, inflated), "abc");
  EXPECT_EQ(inflated, Z_STREAM_END);
  compressor->end();
}

}  // namespace TALVANE_UNITY_ID
