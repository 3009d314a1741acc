// Records written at their places through the targets' mappings: a merged block's fixed records
// are gathered straight into the reserved and mapped bytes of every target after what it held,
// and where the file can no longer give a page (its blocks gone after the mapping was made) the
// gather neither faults nor loses a record: those pieces are written by writes instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgplc.h"

namespace TALVANE_UNITY_ID {

constexpr int32_t kLength = 100;

// A file of the test's own holding `head`, open as `flags` says and positioned after the head.
struct PlacedFile {
  PlacedFile(const std::string& head, int flags) {
    char pattern[] = "/tmp/tlv_mapped_XXXXXX";
    const int made = mkstemp(pattern);
    path = pattern;
    if (made >= 0) {
      if (write(made, head.data(), head.size()) != static_cast<ssize_t>(head.size())) path.clear();
      close(made);
    }
    fd = open(path.c_str(), flags);
  }
  ~PlacedFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string path;
  int fd = -1;
};

// count records of kLength random letters, each in a buffer of its own as a load holds them.
std::vector<std::string> records(int count) {
  std::mt19937 rng(5);
  std::vector<std::string> made(static_cast<size_t>(count));
  for (auto& r : made) {
    for (int i = 0; i < kLength; ++i) r += static_cast<char>('a' + rng() % 26);
  }
  return made;
}

// The gather of a merged block of records into targets mapped at their places: pieces of
// kPiece records (each piece's pages faulted in before it is copied); with `kept` >= 0 each file
// is cut back to its place plus `kept` bytes once mapped, as if its blocks were lost. Every
// target must end as its head and the records in block order, every record counted and no write
// failed: the pieces whose pages are gone are written by writes.
TEST(MappedPlaces, GatherWritesEveryRecordIntoTheMappedTargets) {
  constexpr int32_t kPiece = 64;
  struct Case {
    const char* what;
    int targets;
    int flags;
    int64_t kept;  // bytes each file keeps past its place once mapped (-1: all of them)
  };
  const Case cases[] = {
      {"one target", 1, O_RDWR, -1},
      {"two targets, open for writing only", 2, O_WRONLY, -1},
      {"every page gone", 1, O_RDWR, 0},
      {"pages gone after the first pieces", 2, O_RDWR, 3 * kPiece * kLength + 777},
  };
  const std::vector<std::string> data = records(3000);
  std::string want;
  for (const auto& r : data) want += r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string heads[] = {std::string(37, 'h'), std::string(4096, 'g')};
    std::vector<std::unique_ptr<PlacedFile>> files;
    int fds[2];
    int64_t places[2];
    for (int t = 0; t < c.targets; ++t) {
      files.push_back(std::make_unique<PlacedFile>(heads[t], c.flags));
      ASSERT_GE(files.back()->fd, 0);
      fds[t] = files.back()->fd;
      places[t] = static_cast<int64_t>(heads[t].size());
    }
    const auto bytes = static_cast<int64_t>(want.size());
    ASSERT_TRUE(vh_reserve_places(fds, places, c.targets, bytes));
    MappedPlaces map;
    ASSERT_TRUE(vh_map_places(fds, places, c.targets, bytes, &map));
    if (c.kept >= 0) {
      for (int t = 0; t < c.targets; ++t) ASSERT_EQ(ftruncate(fds[t], places[t] + c.kept), 0);
    }
    std::vector<KeyAddress> addresses;
    for (const auto& r : data) {
      addresses.push_back(reinterpret_cast<KeyAddress>(const_cast<char*>(r.data())));
    }
    MergeOutputBlock block{addresses.data(), static_cast<int32_t>(addresses.size()),
                           static_cast<int32_t>(addresses.size()), nullptr};
    std::vector<unsigned char> area(kPiece * kLength);
    MergePlacedWrite write{fds, places, c.targets, 0, -1, 0, &map};
    MergeControl control{};
    control.output = &block;
    control.fixedLength = kLength;
    control.gatherArea = area.data();
    control.gatherBytes = static_cast<int64_t>(area.size());
    control.gatherData = 1;
    control.placedWrite = &write;
    vh_merge_gather(&control);
    vh_unmap_places(&map);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(control.gathered, block.count);
    EXPECT_EQ(write.failed, -1) << "errno " << write.error;
    EXPECT_EQ(write.offset, bytes);
    for (int t = 0; t < c.targets; ++t) {
      EXPECT_TRUE(readFile(files[t]->path) == heads[t] + want) << "target " << t << " differs";
    }
  }
}

// A mapping is refused, with nothing left mapped, where the bytes could not be had as a file's
// pages: a descriptor that cannot write, and a file that does not reach past the bytes (no
// blocks were reserved). Populating pages the file has lost answers false rather than faulting.
TEST(MappedPlaces, MapsOnlyWhatTheFilesHold) {
  PlacedFile readable(std::string(10, 'r'), O_RDONLY);
  PlacedFile writable(std::string(10, 'w'), O_RDWR);
  ASSERT_GE(readable.fd, 0);
  ASSERT_GE(writable.fd, 0);
  const int64_t places[] = {10, 10};
  MappedPlaces map;
  const int both[] = {writable.fd, readable.fd};
  EXPECT_FALSE(vh_map_places(both, places, 2, 5000, &map));
  EXPECT_EQ(map.count, 0);
  EXPECT_FALSE(vh_map_places(&writable.fd, places, 1, 5000, &map)) << "the file is 10 bytes";
  EXPECT_EQ(map.count, 0);
  ASSERT_TRUE(vh_reserve_places(&writable.fd, places, 1, 50000));
  ASSERT_TRUE(vh_map_places(&writable.fd, places, 1, 50000, &map));
  EXPECT_TRUE(vh_populate_places(&map, 0, 50000));
  ASSERT_EQ(ftruncate(writable.fd, 20000), 0);
  EXPECT_TRUE(vh_populate_places(&map, 0, 10000));
  EXPECT_FALSE(vh_populate_places(&map, 30000, 10000));
  vh_unmap_places(&map);
  EXPECT_EQ(readFile(writable.path).substr(0, 10), std::string(10, 'w'));
}

}  // namespace TALVANE_UNITY_ID
