// Compressed sortwork files and their read buffer pool: ranges written through the compressor
// read back byte for byte (in pieces, across ranges written back to back, after more data was
// written, with the single-stream and the parallel compressor), reads that ask for anything but
// a range's read position stop, and the pool lends its buffers first in, first out.
#include "engine/sort/CompressedSortwork.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/execution/RunContext.h"
#include "engine/sort/CompressedSortworkReadBufferPool.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace TALVANE_UNITY_ID {

// Text of lines from a small vocabulary (compresses well), or random bytes (does not).
std::vector<unsigned char> makeData(size_t n, bool compressible, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> data(n);
  static const char* words[] = {"alpha ", "beta ", "gamma ", "delta ", "0042 ", "\n"};
  for (size_t i = 0; i < n;) {
    if (!compressible) {
      data[i++] = static_cast<unsigned char>(rng());
      continue;
    }
    for (const char* w = words[rng() % 6]; *w != '\0' && i < n; ++w) data[i++] = *w;
  }
  return data;
}

class CompressedSortworkTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhpiini();
    char pattern[] = "/tmp/tlv_csw_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    unlink(pattern);
    file_ = SortworkFile{};
    file_.name = name_;
    file_.fd = fd;
    file_.blockSize = 512;
    int status = 0;
    file_.compressed =
        compressedsortwork_create(&file_, runcontext_make_sortwork_read_buffer_pool(), &status);
    ASSERT_EQ(status, 42);
  }
  void TearDown() override {
    compressedsortwork_close(file_.compressed);
    close(file_.fd);
    vhpiini_term();
    InvocationTest::TearDown();
  }
  // Writes the bytes as one range at the 1-based position.
  void write(double position, std::vector<unsigned char>& data) {
    SortworkRequest request{};
    request.file = &file_;
    request.buffer = data.data();
    request.length = static_cast<int64_t>(data.size());
    request.position = position;
    compressedsortwork_write(&request);
    ASSERT_EQ(request.status, 42);
    ASSERT_EQ(request.done, request.length);
  }
  // Reads n bytes at the position and checks them against the expected bytes.
  void readAndCheck(double position, const unsigned char* expected, size_t n) {
    std::vector<unsigned char> out(n);
    SortworkRequest request{};
    request.file = &file_;
    request.buffer = out.data();
    request.length = static_cast<int64_t>(n);
    request.position = position;
    compressedsortwork_read(&request);
    ASSERT_EQ(request.status, 42);
    ASSERT_EQ(request.done, request.length);
    ASSERT_EQ(std::memcmp(out.data(), expected, n), 0) << "at " << position;
  }
  int64_t realFileSize() {
    struct stat st {};
    fstat(file_.fd, &st);
    return st.st_size;
  }
  char name_[8] = "sw.tmp";
  SortworkFile file_{};
};

using CompressedSortworkDeathTest = CompressedSortworkTest;

TEST(CompressedSortworkSettings, LevelComesFromTheVariableWhenItIsOneToNine) {
  struct Case {
    const char* value;  // null: unset
    int level;
  };
  const Case cases[] = {{nullptr, 1}, {"0", 1}, {"10", 1}, {"x", 1}, {"9", 9}, {"3", 3}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("TLV_SORTWORK_COMPRESSION_LEVEL");
    } else {
      setenv("TLV_SORTWORK_COMPRESSION_LEVEL", c.value, 1);
    }
    EXPECT_EQ(compressedsortwork_compression_level(), c.level) << (c.value ? c.value : "unset");
  }
  unsetenv("TLV_SORTWORK_COMPRESSION_LEVEL");
}

// Ranges of both kinds of data, read in 64 KiB pieces with one read running from the end of a
// range into the next one written right behind it, with either compressor.
TEST_F(CompressedSortworkTest, RangesReadBackInPiecesAndAcrossNeighbours) {
  for (const char* concurrency : {"0", "4"}) {
    SCOPED_TRACE(concurrency);
    setenv("TLV_COMPRESSION_CONCURRENCY_LEVEL", concurrency, 1);
    compressedsortwork_close(file_.compressed);
    ASSERT_EQ(ftruncate(file_.fd, 0), 0);
    int status = 0;
    file_.compressed =
        compressedsortwork_create(&file_, runcontext_make_sortwork_read_buffer_pool(), &status);
    ASSERT_EQ(status, 42);
    std::vector<unsigned char> a = makeData(4 << 20, true, 1);
    std::vector<unsigned char> b = makeData(700000, false, 2);
    std::vector<unsigned char> c = makeData(5000, true, 3);
    const double at = 1 + 512.0 * 20000;  // c lies apart from a and b
    write(1, a);
    write(1 + static_cast<double>(a.size()), b);
    write(at, c);
    readAndCheck(at, c.data(), c.size());
    const size_t piece = 65536;
    size_t done = 0;
    while (done + piece < a.size()) {
      readAndCheck(1 + static_cast<double>(done), a.data() + done, piece);
      done += piece;
    }
    // The rest of a and the first 1000 bytes of b in one read, then the rest of b.
    std::vector<unsigned char> both(a.begin() + static_cast<long>(done), a.end());
    both.insert(both.end(), b.begin(), b.begin() + 1000);
    readAndCheck(1 + static_cast<double>(done), both.data(), both.size());
    readAndCheck(1 + static_cast<double>(a.size()) + 1000, b.data() + 1000, b.size() - 1000);
    // The text took a fraction of its size; the random bytes about theirs.
    EXPECT_LT(compressedsortwork_bytes_used(file_.compressed),
              static_cast<double>(a.size()) / 4 + static_cast<double>(b.size()) * 1.01 + 8192);
    EXPECT_LE(static_cast<double>(realFileSize()), compressedsortwork_bytes_used(file_.compressed) + 512);
  }
  unsetenv("TLV_COMPRESSION_CONCURRENCY_LEVEL");
}

// Data written after reading began (still in the staging buffer, or sharing a block the cache
// holds since before it was written) is read back right, also after a read pass ended; a range
// whose space was handed out again is replaced by the new one.
TEST_F(CompressedSortworkTest, DataWrittenBetweenReadsIsReadBack) {
  std::vector<unsigned char> a = makeData(300000, true, 4);
  std::vector<unsigned char> b = makeData(2000, true, 5);
  std::vector<unsigned char> c = makeData(3000000, false, 6);
  std::vector<unsigned char> d = makeData(40000, true, 7);
  write(1, a);
  readAndCheck(1, a.data(), 1000);
  const double bAt = 1 + 512.0 * 1000;
  write(bAt, b);
  readAndCheck(bAt, b.data(), b.size());
  readAndCheck(1001, a.data() + 1000, 1000);
  const double cAt = 1 + 512.0 * 2000;
  write(cAt, c);
  readAndCheck(cAt, c.data(), c.size());
  compressedsortwork_end_read_pass(file_.compressed);
  // b was read whole and its space is reused; a was left half read, and is written over.
  write(bAt, d);
  write(1, b);
  readAndCheck(bAt, d.data(), d.size());
  readAndCheck(1, b.data(), b.size());
}

// Ranges that share the file's blocks read at once by several threads, in pieces, while more
// ranges are written: each thread gets its own ranges' bytes, as the merge's reads on several
// I/O workers do.
TEST_F(CompressedSortworkTest, RangesAreReadAtOnceWhileMoreAreWritten) {
  compressedsortworkreadbufferpool_prepare(runcontext_get_sortwork_read_buffer_pool(), 32);
  constexpr int kRanges = 48;
  constexpr int kThreads = 4;
  constexpr double kSpacing = 512.0 * 200;
  std::vector<std::vector<unsigned char>> data;
  for (int i = 0; i < kRanges + 16; ++i) {
    data.push_back(makeData(20000 + 3000 * (i % 7), i % 5 != 0, 100 + i));
  }
  for (int i = 0; i < kRanges; ++i) write(1 + kSpacing * i, data[i]);
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> readers;
  for (int t = 0; t < kThreads; ++t) {
    readers.emplace_back([&, t] {
      std::vector<unsigned char> out(3000);
      std::vector<int64_t> done(kRanges, 0);
      // The thread's ranges are read a piece each in turn, as a merge reads its strings.
      for (bool more = true; more;) {
        more = false;
        for (int i = t; i < kRanges; i += kThreads) {
          const int64_t size = static_cast<int64_t>(data[i].size());
          if (done[i] == size) continue;
          const int64_t n = std::min<int64_t>(3000, size - done[i]);
          SortworkRequest request{};
          request.file = &file_;
          request.buffer = out.data();
          request.length = n;
          request.position = 1 + kSpacing * i + static_cast<double>(done[i]);
          compressedsortwork_read(&request);
          if (request.status != 42 || request.done != n ||
              std::memcmp(out.data(), data[i].data() + done[i], n) != 0) {
            failures[t] = "range " + std::to_string(i) + " at " + std::to_string(done[i]);
            return;
          }
          done[i] += n;
          more = more || done[i] < size;
        }
      }
    });
  }
  for (int i = kRanges; i < kRanges + 16; ++i) write(1 + kSpacing * i, data[i]);
  for (std::thread& reader : readers) reader.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  for (int i = kRanges; i < kRanges + 16; ++i) {
    readAndCheck(1 + kSpacing * i, data[i].data(), data[i].size());
  }
}

TEST_F(CompressedSortworkDeathTest, AReadAnywhereButTheReadPositionStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<unsigned char> a = makeData(100000, true, 8);
  write(1, a);
  readAndCheck(1, a.data(), 4096);
  std::vector<unsigned char> out(4096);
  struct Case {
    double position;
    const char* why;
  };
  const Case cases[] = {{1, "a part read before"},
                        {1 + 8192, "a part ahead of the read position"},
                        {1 + 512.0 * 500, "never written"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SortworkRequest request{};
    request.file = &file_;
    request.buffer = out.data();
    request.length = 4096;
    request.position = c.position;
    EXPECT_DEATH(compressedsortwork_read(&request), "CSWREAD");
  }
}

class ReadBufferPoolTest : public InvocationTest {};

TEST_F(ReadBufferPoolTest, LendsDistinctBuffersFirstFreedFirstLentAndReleasesAll) {
  CompressedSortworkReadBufferPool pool(131072);
  pool.release();  // nothing to release yet
  EXPECT_EQ(pool.bufferCount(), 0);
  pool.prepare(4);
  std::vector<SortworkReadBuffer*> lent;
  for (int i = 0; i < 6; ++i) lent.push_back(pool.getBuffer());
  for (int i = 0; i < 6; ++i) {
    for (int j = i + 1; j < 6; ++j) EXPECT_NE(lent[i], lent[j]);
    lent[i]->data[131071] = 1;  // each holds a whole block
  }
  EXPECT_EQ(pool.bufferCount(), 6);
  pool.putBuffer(lent[3]);
  pool.putBuffer(lent[1]);
  pool.putBuffer(lent[5]);
  EXPECT_EQ(pool.getBuffer(), lent[3]);
  EXPECT_EQ(pool.getBuffer(), lent[1]);
  EXPECT_EQ(pool.getBuffer(), lent[5]);
  int code = 0;
  GzipWrapper* first = pool.getDecompressor(&code);
  ASSERT_NE(first, nullptr);
  pool.putDecompressor(first);
  pool.release();
  EXPECT_EQ(pool.bufferCount(), 0);
  pool.release();
  pool.prepare(2);  // a released pool is prepared again
  EXPECT_EQ(pool.bufferCount(), 2);
}

}  // namespace TALVANE_UNITY_ID
