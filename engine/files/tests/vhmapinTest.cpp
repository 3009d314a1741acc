// Mapped input files: what a reader sees of a file cut short while it is mapped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhintr.h"
#include "engine/files/vhmapin.h"

namespace TALVANE_UNITY_ID {

class MappedInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<int64_t>(sysconf(_SC_PAGESIZE));
    char name[] = "/tmp/vhmapinXXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    unlink(name);
    std::vector<unsigned char> bytes(static_cast<size_t>(3 * page_));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>('a' + i % 26);
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Files are mapped only while the trap handlers take a cut file's fault.
    callMapped([](StateRecord*) { vh_install_trap_handler(); }, StatePair{0, 7}, &handle_);
  }
  void TearDown() override {
    callMapped([](StateRecord*) { vhtrphdl_restore(); }, StatePair{0, 7}, &handle_);
    close(fd_);
    endAllInvocations();
  }
  int handle_ = 0;
  int64_t page_ = 0;
  int fd_ = -1;
};

TEST_F(MappedInputs, ReadsTheFileFromAnOffsetWithinAPage) {
  MappedInput map;
  ASSERT_TRUE(vh_map_input(fd_, page_ + 3, page_, kMappedInputSequential, &map));
  EXPECT_EQ(map.length, page_);
  EXPECT_EQ(map.base[0], 'a' + (page_ + 3) % 26);
  EXPECT_EQ(map.base[page_ - 1], 'a' + (2 * page_ + 2) % 26);
  EXPECT_FALSE(vh_mapped_input_cut(map));
  vh_unmap_input(&map);
  EXPECT_EQ(map.base, nullptr);
  vh_unmap_input(&map);  // twice is harmless
}

TEST_F(MappedInputs, WhatCannotBeMappedIsLeftToTheReader) {
  MappedInput map;
  // Without the trap handlers a cut file would end the process.
  callMapped([](StateRecord*) { vhtrphdl_restore(); }, StatePair{0, 7}, &handle_);
  EXPECT_FALSE(vh_map_input(fd_, 0, page_, 0, &map));
  callMapped([](StateRecord*) { vh_install_trap_handler(); }, StatePair{0, 7}, &handle_);
  EXPECT_FALSE(vh_map_input(fd_, 0, 3 * page_ + 1, 0, &map));  // past the end
  EXPECT_FALSE(vh_map_input(fd_, 0, 0, 0, &map));
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(vh_map_input(pipeEnds[0], 0, 10, 0, &map));
  EXPECT_EQ(map.slot, -1);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// The pages the file lost read as zeros, the mapping says it was cut, the pages before the cut
// keep their bytes; the trap handler does not end the process.
TEST_F(MappedInputs, AFileCutShortWhileMappedIsReportedNotATrap) {
  MappedInput map;
  ASSERT_TRUE(vh_map_input(fd_, 0, 3 * page_, kMappedInputPopulate, &map));
  ASSERT_EQ(ftruncate(fd_, page_ + 10), 0);
  const volatile unsigned char* bytes = map.base;
  EXPECT_EQ(bytes[2 * page_ + 5], 0);
  EXPECT_EQ(bytes[3 * page_ - 1], 0);
  EXPECT_TRUE(vh_mapped_input_cut(map));
  EXPECT_EQ(bytes[5], 'a' + 5);
  EXPECT_EQ(vhtrphdl_trapped(), 0);
  vh_unmap_input(&map);
}

// A cut inside a page leaves that page mapped, its bytes past the cut zeros: no fault is taken,
// but the file's size tells.
TEST_F(MappedInputs, ACutInsideAPageIsToldByTheFileSize) {
  MappedInput map;
  ASSERT_TRUE(vh_map_input(fd_, 5, page_, kMappedInputPopulate, &map));
  EXPECT_FALSE(vh_mapped_input_cut(map));
  ASSERT_EQ(ftruncate(fd_, page_ + 4), 0);  // one byte short of the mapping's end
  const volatile unsigned char* bytes = map.base;
  EXPECT_EQ(bytes[page_ - 2], 'a' + (page_ + 3) % 26);
  EXPECT_EQ(bytes[page_ - 1], 0);
  EXPECT_TRUE(vh_mapped_input_cut(map));
  vh_unmap_input(&map);
}

// A fault outside every mapping stays a trap.
TEST(MappedInputTraps, AnotherBusErrorStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int handle = 0;
        callMapped([](StateRecord*) { vh_install_trap_handler(); }, StatePair{0, 7}, &handle);
        raise(SIGBUS);
      },
      ::testing::KilledBySignal(SIGBUS), "an internal error has occurred \\(7 in VHTRPHDL\\)");
}

}  // namespace TALVANE_UNITY_ID
