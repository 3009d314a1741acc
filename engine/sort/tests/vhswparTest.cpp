// Sortwork extents of the parallel phase-1 control: taken from the run's own need, so an empty
// sortwork grows to hold them, and a sortwork that cannot grow ends the run with a numbered
// message instead of looping.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhswpar.h"

namespace {

using namespace sortcore_test;

// Writes buffers to sortwork in a temporary directory, one extent per buffer, then reads the
// string back and compares it with what went in. Each test starts with init, which describes one
// workspace directory, fills the sortwork set and hands back the directory set used for the writes
// and their checks. The second test names a path that was not created and expects a raised
// message.
class ParallelExtent : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and is
    // copied to dir_ afterwards.
    char pattern[] = "/tmp/tlv_swpar_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    unsetenv("VARNHOLT_MAX_IO_SIZE");
  }
  void TearDown() override {
    InvocationTest::TearDown();
    shell("rm -rf '" + dir_ + "'");
  }
  SortworkDirectorySet* init(const std::string& path) {
    // work_.path points into path_, so the string has to be a member that outlives init.
    path_ = path;
    work_ = WorkspaceDirectory{};
    work_.path = path_.data();
    work_.pathLength = static_cast<int32_t>(path_.size());
    const SortworkSettings settings{0, &work_, 0, 2};
    vhswini(&settings, nullptr, nullptr, &set_);
    return set_.directories;
  }
  std::string dir_;
  std::string path_;
  WorkspaceDirectory work_{};
  SortworkSet set_{};
};

TEST_F(ParallelExtent, EachBufferGetsItsBlocksAndReadsBackAsOneString) {
  SortworkDirectorySet* d = init(dir_);
  const int64_t block = d->blockSize;
  SortworkString* s = nullptr;
  int32_t exhausted = 0;
  std::vector<unsigned char> data(static_cast<size_t>(5 * block));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13 + 1);
  // Two buffers: 3 whole blocks, then one block and a half (padded to 2).
  const int64_t sizes[] = {3 * block, block + block / 2};
  int64_t at = 0;
  for (const int64_t bytes : sizes) {
    vhsw_get_extent_parallel(bytes, &s, &set_, &exhausted);
    ASSERT_NE(s, nullptr);
    // Rounded up: 3 blocks of bytes give 3, one and a half give 2.
    EXPECT_EQ(s->last->blocks, static_cast<uint64_t>((bytes + block - 1) / block));
    SortworkRequest request{};
    vhswrt(data.data() + at, bytes, s->last, &request, d);
    // The request lives for one pass of the loop, so the write is checked before it goes out of
    // scope.
    vhsw_check_write(d, s, &request);
    at += bytes;
  }
  EXPECT_EQ(exhausted, 0);
  EXPECT_LE(set_.sortworkNeed, 0) << "the need was met by the space made";
  std::vector<unsigned char> back(data.size() + static_cast<size_t>(block));
  int64_t got = 0;
  // The loop relies on vhswrdp setting s to null after the last chunk.
  while (s != nullptr) {
    SortworkRequest request{};
    int64_t bytes = 0;
    vhsw_read_chunk(back.data() + got, static_cast<int64_t>(back.size()) - got, s, &bytes,
                    &request);
    got += bytes;
    vhswrdp(d, &s, &request, 0);
  }
  // The extents hold 5 blocks for 4.5 blocks of data, so equality shows that padding is not
  // counted.
  ASSERT_EQ(got, at);
  EXPECT_EQ(std::memcmp(back.data(), data.data(), static_cast<size_t>(at)), 0);
  vhsw_close_files(d);
}

TEST_F(ParallelExtent, ASortworkThatCannotGrowEndsWithANumberedMessage) {
  SortworkDirectorySet* d = init(dir_ + "/missing/deeper");
  SortworkString* s = nullptr;
  int32_t exhausted = 0;
  const int number = raisedMessageNumber(
      [&] { vhsw_get_extent_parallel(4 * d->blockSize, &s, &set_, &exhausted); });
  EXPECT_TRUE(number == 209 || number == 345) << number;
  EXPECT_EQ(s, nullptr);
}

}  // namespace
