/*
 * Checks the gzip and bzip2 streams against each other, against the gzip and bzip2 command line
 * tools and against zlib itself. Data goes from compress() into a string, then back through
 * decompress(), through a tool run on a temporary file, or both; other inputs come from the tools
 * or are put together by hand in gzipMember(). A read returns 1 while it fills the buffer, 4 at
 * the end of the data and 0 on an error, whose message number is then compared. Both helpers use
 * the fixture's allocator, and compress() also its scheduler, while FixedConcurrency chooses
 * serial or parallel compression.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/Bzip2InputByteStream.h"
#include "common/Generic/Utilities/Bzip2OutputByteStream.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/GzipInputByteStream.h"
#include "common/Generic/Utilities/GzipOutputByteStream.h"
#include "common/Generic/Utilities/PerformanceFeaturesControlInterface.h"
#include "common/Generic/Utilities/tests/MemoryByteStreams.h"

namespace TALVANE_UNITY_ID {

// Parallel compression with a fixed number of activities; 0 turns it off.
class FixedConcurrency : public PerformanceFeaturesControlInterface {
 public:
  explicit FixedConcurrency(int count) : count_(count) {}
  bool getCompressionConcurrency(int& count) override {
    count = count_;
    // The result, not count, says whether parallel compression is on: for 0 the count is still
    // written, but the call returns false.
    return count_ > 0;
  }

 private:
  int count_;
};

// Text lines of pseudo-random words: compressible, and different in every block.
std::string sampleData(size_t size) {
  std::string data;
  // The last round can go past size by at most 10 bytes (a word of 7, a separator and 3 digits,
  // begun one byte short), so the 64 spare bytes rule out a reallocation.
  data.reserve(size + 64);
  // The fixed seed gives the same text in every run, and a shorter sample is a prefix of a longer
  // one.
  uint32_t state = 12345;
  static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "fox",
                                       "golf",  "hotel", "india",   "juliet"};
  while (data.size() < size) {
    // The unsigned arithmetic wraps modulo 2^32, which is well defined. The first step turns 12345
    // into 3554416254: (state >> 16) % 10 is 6 for "golf", (state >> 8) % 7 is 1 for a blank, and
    // state % 1000 is 254, so the text starts with "golf 254". The next word follows without a
    // gap.
    state = state * 1103515245u + 12345u;
    data += kWords[(state >> 16) % 10];
    data += (state >> 8) % 7 == 0 ? '\n' : ' ';
    data += std::to_string(state % 1000);
  }
  data.resize(size);
  return data;
}

// Owns a fresh directory and deletes it with its contents at the end of the scope. An empty path_
// marks a failed mkdtemp and keeps the destructor from running rm.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/cbsXXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer.
    if (mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& data) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a tool opens it.
  std::ofstream(path, std::ios::binary) << data;
}

// Runs a shell command; its standard output, and its exit status in status.
std::string run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the wait status, which is 0 only if the shell exits with 0; for commands joined
  // by ";" that is the status of the last one. Reading to the end first keeps the command from
  // being stopped by a closed pipe.
  status = pclose(pipe);
  return out;
}

uint32_t littleEndian32(const std::string& s, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  // The lowest byte comes first: 10 27 00 00 gives 0x2710, which is 10000. The top byte is cast
  // before the shift because a value from 0x80 up would not fit a signed int. The caller makes
  // sure that four bytes exist at this position.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Every test gets its own scheduler and allocator. The streams receive them as raw pointers, so a
// stream must be gone before the fixture is; the helpers and tests keep their streams local for
// that.
class CompressedByteStreamTest : public ::testing::Test {
 protected:
  CompressedByteStreamTest()
      : scheduler_(IntegratedActivityScheduler::create(SystemThreadPool::create(8),
                                                       SystemThreadPool::create(2))) {}

  enum Kind { kGzip, kBzip2 };

  // Compresses data written in pieces of writeSize bytes; empty on a failure.
  std::string compress(Kind kind, int level, int concurrency, const std::string& data,
                       size_t writeSize, int64_t bufferSize = 65536) {
    // out and control are declared before stream and therefore destroyed after it, which matters
    // because the stream works with pointers to both.
    std::string out;
    FixedConcurrency control(concurrency);
    std::unique_ptr<CompressedOutputByteStream> stream;
    auto* inner = new MemoryOutputByteStream(&out);
    if (kind == kGzip) {
      stream.reset(new GzipOutputByteStream(level, bufferSize, inner, false, scheduler_.get(),
                                            &control, &allocator_));
    } else {
      stream.reset(new Bzip2OutputByteStream(level, bufferSize, inner, false, scheduler_.get(),
                                             &control, &allocator_));
    }
    EXPECT_TRUE(stream->open());
    // Empty data makes no write at all, only open and close. writeSize must not be 0, or the loop
    // would never advance. The last piece may be shorter: 3146505 bytes in pieces of 1000000 end
    // with one of 146505.
    for (size_t at = 0; at < data.size(); at += writeSize) {
      int size = static_cast<int>(std::min(writeSize, data.size() - at));
      // The value -1 reveals a write that reports success without setting the count.
      int count = -1;
      EXPECT_EQ(stream->write(data.data() + at, size, count), 1);
      EXPECT_EQ(count, size);
    }
    // The output is complete only after close, so out must not be used before it.
    EXPECT_TRUE(stream->close());
    return out;
  }

  struct ReadResult {
    std::string data;
    // Status of the last read; it stays -1 only if no read took place.
    int lastStatus = -1;
    int message = 0;  // number of the stream's message, 0 for none
  };

  // Reads compressed through the stream in pieces of readSize, with inner reads of at most chunk.
  ReadResult decompress(Kind kind, const std::string& compressed, int readSize, size_t chunk,
                        int64_t bufferSize = 4096) {
    ReadResult result;
    auto* inner = new MemoryInputByteStream(compressed, chunk);
    std::unique_ptr<CompressedInputByteStream> stream;
    if (kind == kGzip) {
      stream.reset(new GzipInputByteStream(bufferSize, inner, &allocator_));
    } else {
      stream.reset(new Bzip2InputByteStream(bufferSize, inner, &allocator_));
    }
    EXPECT_TRUE(stream->open());
    std::string buffer(static_cast<size_t>(readSize), '\0');
    // The bound turns a stream that returns 1 forever into a failed comparison of lastStatus
    // instead of a test that hangs.
    for (int guard = 0; guard < 10000000; ++guard) {
      int count = -1;
      result.lastStatus = stream->read(buffer.data(), readSize, count);
      // The bytes are taken before the status is looked at, so data delivered together with the
      // final status is kept. A count still at -1 would become a huge size and make append throw.
      result.data.append(buffer.data(), static_cast<size_t>(count));
      if (result.lastStatus != 1) break;
    }
    if (result.lastStatus == 0) {
      // The caller owns the message, so the unique_ptr deletes it. Without one, result.message
      // stays 0 and differs from every number the tests expect.
      std::unique_ptr<BasicExceptionMessage> message(stream->getErrorMessage());
      if (message != nullptr) {
        result.message = message->getMessageNumber();
        EXPECT_EQ(message->getSeverity(), 3);
      }
    }
    stream->close();
    return result;
  }

  DefaultGarbageCollectedMemoryAllocator allocator_;
  std::unique_ptr<IntegratedActivityScheduler> scheduler_;
};

TEST_F(CompressedByteStreamTest, EmptyGzipOutputIsTheTwentyBytesGzipAccepts) {
  // Ten header bytes, the two bytes 03 00 of an empty final deflate block, and eight zero bytes
  // for the CRC and length of no data. The length 20 is passed explicitly because the literal
  // contains zero bytes and would otherwise end at the first of them.
  const std::string expected("\x1f\x8b\x08\0\0\0\0\0\0\xff\x03\0\0\0\0\0\0\0\0\0", 20);
  for (int concurrency : {0, 4}) {
    std::string out = compress(kGzip, 6, concurrency, "", 1);
    EXPECT_EQ(out, expected) << "concurrency " << concurrency;
    TempDir dir;
    writeFile(dir.file("e.gz"), out);
    int status = 0;
    run("gzip -t '" + dir.file("e.gz") + "' 2>&1", status);
    EXPECT_EQ(status, 0);
  }
}

TEST_F(CompressedByteStreamTest, WrittenFilesPassTheRealToolsAndReadBack) {
  // The odd 777 bytes keep the size from being a multiple of any of the write sizes, so the last
  // write is always a short one.
  const std::string data = sampleData(3 * 1024 * 1024 + 777);
  struct Case {
    Kind kind;
    int level;
    int concurrency;
    size_t writeSize;
  } cases[] = {
      {kGzip, 6, 0, 100000},   {kGzip, 6, 4, 1000000}, {kGzip, 1, 4, 70000},
      {kBzip2, 9, 0, 1 << 20}, {kBzip2, 1, 4, 333333},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.kind == kGzip ? "gzip" : "bzip2") << " level "
                                      << c.level << " concurrency " << c.concurrency);
    std::string out = compress(c.kind, c.level, c.concurrency, data, c.writeSize);
    std::string path = dir.file(c.kind == kGzip ? "d.gz" : "d.bz2");
    writeFile(path, out);
    std::string tool = c.kind == kGzip ? "gzip" : "bzip2";
    int status = -1;
    run(tool + " -t '" + path + "' 2>&1", status);
    EXPECT_EQ(status, 0);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(run(tool + " -dc '" + path + "'", status) == data);
    EXPECT_EQ(status, 0);
    if (c.kind == kGzip) {
      // 18 is the 10-byte header plus the 8-byte trailer. The check stops the test before the
      // subtractions from out.size() below could wrap around.
      ASSERT_GT(out.size(), 18u);
      EXPECT_EQ(littleEndian32(out, out.size() - 8),
                crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
      EXPECT_EQ(littleEndian32(out, out.size() - 4), data.size());
      // One member: the deflate data from byte 10 ends exactly where the trailer starts.
      z_stream z{};
      // Negative window bits make zlib read raw deflate data, without a header or trailer of its
      // own.
      ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
      std::string sink(1 << 16, '\0');
      z.next_in = reinterpret_cast<Bytef*>(out.data() + 10);
      z.avail_in = static_cast<uInt>(out.size() - 10);
      int code;
      // sink is overwritten in every round, since only the place where the deflate data ends
      // matters here. Input that runs out early ends the loop too, with a code other than
      // Z_STREAM_END.
      do {
        z.next_out = reinterpret_cast<Bytef*>(sink.data());
        z.avail_out = static_cast<uInt>(sink.size());
        code = inflate(&z, Z_NO_FLUSH);
      } while (code == Z_OK);
      EXPECT_EQ(code, Z_STREAM_END);
      // Just the CRC and the length are left. A second member or a further deflate block behind
      // the final one would leave more than 8 bytes.
      EXPECT_EQ(z.avail_in, 8u);
      inflateEnd(&z);
    }
    ReadResult back = decompress(c.kind, out, 50000, 3000);
    EXPECT_EQ(back.lastStatus, 4);
    EXPECT_TRUE(back.data == data);
  }
}

TEST_F(CompressedByteStreamTest, ParallelGzipCutsEveryWriteIntoJoinableBlocks) {
  // A 1000-byte write is one block ended on a byte boundary; the finishing block comes last.
  std::string small = sampleData(1000);
  std::string out = compress(kGzip, 6, 4, small, 1000, 16);
  // With inner reads of at most 5 bytes, neither the 10-byte header nor the 8-byte trailer can
  // arrive in one piece.
  ReadResult back = decompress(kGzip, out, 7, 5, 16);
  EXPECT_EQ(back.lastStatus, 4);
  EXPECT_EQ(back.data, small);
  TempDir dir;
  writeFile(dir.file("s.gz"), out);
  int status = -1;
  EXPECT_EQ(run("gzip -dc '" + dir.file("s.gz") + "'", status), small);
  EXPECT_EQ(status, 0);
}

// Each input holds two compressed files back to back. The reader has to go on with the second
// after the end of the first and deliver both texts as one, with status 4 only after the last.
TEST_F(CompressedByteStreamTest, ReadsConcatenatedFilesOfTheRealTools) {
  TempDir dir;
  const std::string a = sampleData(200000), b = "second member\n";
  writeFile(dir.file("a"), a);
  writeFile(dir.file("b"), b);
  int status = -1;
  std::string gz = run("gzip -c '" + dir.file("a") + "'; gzip -9c '" + dir.file("b") + "'", status);
  std::string bz =
      run("bzip2 -c '" + dir.file("a") + "'; bzip2 -c '" + dir.file("b") + "'", status);
  struct Case {
    Kind kind;
    const std::string* compressed;
    size_t chunk;
  } cases[] = {{kGzip, &gz, 4096}, {kGzip, &gz, 3}, {kBzip2, &bz, 4096}, {kBzip2, &bz, 5}};
  for (const auto& c : cases) {
    // The chunks of 3 and 5 bytes split the headers at the start of the second file across inner
    // reads as well.
    ReadResult back = decompress(c.kind, *c.compressed, 1000, c.chunk);
    EXPECT_EQ(back.lastStatus, 4) << c.chunk;
    EXPECT_TRUE(back.data == a + b) << c.chunk;
  }
}

// A gzip member made by hand: header with the given flags and parts, deflate data, trailer.
std::string gzipMember(const std::string& data, const std::string& headerParts, int flags) {
  std::string out("\x1f\x8b\x08", 3);
  out += static_cast<char>(flags);
  // These six bytes complete the fixed 10-byte header after the magic bytes, the method and the
  // flags.
  out += std::string("\0\0\0\0\0\x03", 6);
  // The parts are copied as they are, so the caller must supply them in the order gzip prescribes,
  // with their length or closing zero byte, and matching flags.
  out += headerParts;
  if ((flags & 2) != 0) {
    // The header CRC: the low half of the CRC-32 of every header byte before it.
    uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(out.data()), out.size());
    out += static_cast<char>(crc);
    out += static_cast<char>(crc >> 8);
  }
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflate is called only once with Z_FINISH, so the output space must hold the whole result.
  std::string deflated(compressBound(data.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = static_cast<uInt>(deflated.size());
  deflate(&z, Z_FINISH);
  deflated.resize(z.total_out);
  deflateEnd(&z);
  out += deflated;
  uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  // The trailer is the CRC followed by the length, each with its lowest byte first: a length of 30
  // becomes 1E 00 00 00.
  for (uint32_t v : {crc, static_cast<uint32_t>(data.size())}) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  }
  return out;
}

TEST_F(CompressedByteStreamTest, GzipHeadersWithEveryOptionalPartAreSkipped) {
  const std::string data = "the data behind a long header\n";
  std::string extra(3000, 'x');
  // The length is stored low byte first: B8 0B is 0x0BB8, which is 3000.
  std::string parts = std::string("\xb8\x0b", 2) + extra;   // FEXTRA, XLEN 3000
  parts += std::string(5000, 'n') + std::string(1, '\0');   // FNAME longer than the buffer
  parts += "a comment" + std::string(1, '\0');              // FCOMMENT, then FHCRC
  std::string member = gzipMember(data, parts, 4 | 8 | 16 | 2);
  TempDir dir;
  writeFile(dir.file("h.gz"), member);
  int status = -1;
  EXPECT_EQ(run("gzip -dc '" + dir.file("h.gz") + "' 2>/dev/null", status), data);
  // One byte at a time splits every header field, while 100000 offers the whole member at once.
  // The stream buffer of 1024 bytes is smaller than the extra field and the name, so skipping has
  // to carry on over several refills.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{100000}}) {
    ReadResult back = decompress(kGzip, member, 64, chunk, 1024);
    EXPECT_EQ(back.lastStatus, 4) << chunk;
    EXPECT_EQ(back.data, data) << chunk;
  }
}

TEST_F(CompressedByteStreamTest, DamagedInputGivesItsMessage) {
  const std::string data = sampleData(50000);
  std::string good = gzipMember(data, "", 0);
  std::string badCrc = good;
  // The trailer is the last 8 bytes, so size - 6 lies in the CRC and size - 3 in the length.
  // Flipping the lowest bit there turns the length 50000 (0xC350) into 49744 (0xC250).
  badCrc[badCrc.size() - 6] ^= 1;
  std::string badLength = good;
  badLength[badLength.size() - 3] ^= 1;
  TempDir dir;
  writeFile(dir.file("a"), data);
  int status = -1;
  std::string bz = run("bzip2 -c '" + dir.file("a") + "'", status);
  // Expected numbers: 1407 where the data stops early, also for an empty bzip2 file; 1408 where
  // the gzip trailer does not match the data; 1409 where a complete gzip header should stand but
  // does not; 1406 for garbage behind bzip2 data.
  struct Case {
    const char* what;
    Kind kind;
    std::string compressed;
    int message;
  } cases[] = {
      {"gzip cut inside the deflate data", kGzip, good.substr(0, good.size() / 2), 1407},
      {"gzip cut inside the trailer", kGzip, good.substr(0, good.size() - 3), 1407},
      {"empty gzip file", kGzip, "", 1409},
      {"garbage after a member", kGzip, good + "garbage after it", 1409},
      {"a few bytes after a member", kGzip, good + "ab", 1409},
      {"not gzip at all", kGzip, "plain text, not compressed", 1409},
      {"gzip header cut short", kGzip, good.substr(0, 6), 1409},
      {"CRC differs", kGzip, badCrc, 1408},
      {"length differs", kGzip, badLength, 1408},
      {"empty bzip2 file", kBzip2, "", 1407},
      {"bzip2 cut short", kBzip2, bz.substr(0, bz.size() / 2), 1407},
      {"bzip2 followed by garbage", kBzip2, bz + "garbage!", 1406},
  };
  for (const auto& c : cases) {
    // Small inner reads and the whole input at once must lead to the same message.
    for (size_t chunk : {size_t{4}, size_t{100000}}) {
      ReadResult back = decompress(c.kind, c.compressed, 4096, chunk);
      EXPECT_EQ(back.lastStatus, 0) << c.what << " chunk " << chunk;
      EXPECT_EQ(back.message, c.message) << c.what << " chunk " << chunk;
    }
  }
}

TEST_F(CompressedByteStreamTest, AfterTheEndEveryReadReturnsEndOfData) {
  std::string out = compress(kGzip, 6, 0, "abc", 3);
  auto* inner = new MemoryInputByteStream(out, 100);
  GzipInputByteStream stream(4096, inner, &allocator_);
  ASSERT_TRUE(stream.open());
  char buffer[3];
  int count = -1;
  // The read that fills the buffer exactly when the deflate stream ends goes on next time.
  EXPECT_EQ(stream.read(buffer, 3, count), 1);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The end is a lasting state: further reads repeat status 4 with a count of 0, and close still
  // succeeds afterwards.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stream.read(buffer, 3, count), 4);
    EXPECT_EQ(count, 0);
  }
  EXPECT_TRUE(stream.close());
}

TEST_F(CompressedByteStreamTest, AppendWritesTheTailBlockFirstAndMakesASecondMember) {
  std::string first = compress(kGzip, 6, 0, "first\n", 6);
  // The existing file's last partial unit: here the whole first member.
  std::string out;
  FixedConcurrency control(0);
  {
    GzipOutputByteStream stream(6, 4096, new MemoryOutputByteStream(&out, first), true,
                                scheduler_.get(), &control, &allocator_);
    ASSERT_TRUE(stream.open());
    int count = 0;
    EXPECT_EQ(stream.write("second\n", 7, count), 1);
    EXPECT_TRUE(stream.close());
  }
  // out was empty at the start, so the old tail must have been written again in front of the new
  // member.
  EXPECT_EQ(out.substr(0, first.size()), first);
  ReadResult back = decompress(kGzip, out, 100, 100);
  EXPECT_EQ(back.data, "first\nsecond\n");
}

TEST_F(CompressedByteStreamTest, ParallelFinishIntoOneByteOfSpaceMakesOneFinishingBlock) {
  // A stream buffer of one byte beyond the header makes every finishing step deliver one byte.
  std::string data = sampleData(300000);
  std::string out = compress(kGzip, 6, 3, data, data.size(), 11);
  TempDir dir;
  writeFile(dir.file("o.gz"), out);
  int status = -1;
  EXPECT_TRUE(run("gzip -dc '" + dir.file("o.gz") + "'", status) == data);
  // gzip takes the eight bytes after the first final block for the trailer, so a second such block
  // would fail the CRC check and give a status other than 0.
  EXPECT_EQ(status, 0);
  // Exactly one final block: two finishing blocks would leave bytes behind the deflate stream.
  EXPECT_EQ(littleEndian32(out, out.size() - 4), data.size());
}

TEST_F(CompressedByteStreamTest, MemoryRequirementCountsTheBlocksOfParallelCompression) {
  FixedConcurrency off(0), four(4), many(100);
  // Without parallel compression the buffer size is the whole requirement; with four activities, 4
  // * 131072 is added, giving 589824.
  EXPECT_EQ(GzipOutputByteStream::getMemoryRequirement(6, 65536, scheduler_.get(), &off), 65536);
  EXPECT_EQ(GzipOutputByteStream::getMemoryRequirement(6, 65536, scheduler_.get(), &four),
            65536 + 4 * 131072);
  // bzip2 keeps about 4 MiB in flight: 42 activities at level 1, 5 at level 9.
  EXPECT_EQ(Bzip2OutputByteStream::getMemoryRequirement(1, 0, scheduler_.get(), &many),
            42 * 100000);
  // The 100 activities asked for are cut down by rounding up: 4194304 / 100000 is 41.9 and gives
  // 42, 4194304 / 900000 is 4.7 and gives 5.
  EXPECT_EQ(Bzip2OutputByteStream::getMemoryRequirement(9, 0, scheduler_.get(), &many),
            5 * 900000);
  EXPECT_EQ(GzipInputByteStream::getMemoryRequirement(8192), 8192);
}

}  // namespace TALVANE_UNITY_ID
