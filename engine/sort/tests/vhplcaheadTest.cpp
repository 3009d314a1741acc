// The writer of sorted loads ahead of the final pass: it writes, behind each target's head, the
// records of the loads sorted from the first on, in key order and none of a load whose loads
// before it are not all sorted, in pieces that end mid-load, also with its steps writing at once;
// it stops when told; a failed write is kept; and a cancel cuts every target back to its place,
// the blocks reserved for the records included.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhplcahead.h"
#include "engine/sort/vhsrtcore.h"

namespace TALVANE_UNITY_ID {

// A file of a given head in /tmp, open for writing (or reading only) at the head's end.
struct Target {
  explicit Target(const std::string& head, int flags = O_RDWR) {
    char name[] = "/tmp/vhplcaheadXXXXXX";
    const int made = mkstemp(name);
    path = name;
    if (made >= 0) {
      writeFile(path, head);
      close(made);
    }
    fd = open(path.c_str(), flags);
    if (fd >= 0) lseek(fd, static_cast<off_t>(head.size()), SEEK_SET);
  }
  ~Target() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string path;
  int fd = -1;
};

// Loads of fixed records whose tables hold them out of their storage order, as a sort leaves
// them: load j's records are "j:" and its record number, padded to length.
struct Loads {
  Loads(const std::vector<int32_t>& sizes, int32_t length) : counts(sizes), length(length) {
    for (size_t j = 0; j < sizes.size(); ++j) {
      std::string& data = storage.emplace_back();
      for (int32_t r = 0; r < sizes[j]; ++r) {
        std::string rec = std::to_string(j) + ":" + std::to_string(r);
        rec.resize(static_cast<size_t>(length), '.');
        data += rec;
      }
      std::vector<KeyAddress>& table = tables.emplace_back();
      // The table in reverse: the records go out as the table orders them, not as stored.
      for (int32_t r = sizes[j] - 1; r >= 0; --r) {
        table.push_back(reinterpret_cast<KeyAddress>(data.data()) + int64_t{r} * length);
      }
    }
    for (auto& t : tables) heads.push_back(t.data());
  }
  // Load j's records as its table orders them.
  std::string sortedOf(size_t j) const {
    std::string s;
    for (KeyAddress r : tables[j]) s.append(reinterpret_cast<const char*>(r), length);
    return s;
  }
  std::vector<int32_t> counts;
  int32_t length;
  std::vector<std::string> storage;
  std::vector<std::vector<KeyAddress>> tables;
  std::vector<KeyAddress*> heads;
};

// The writer's memory comes from an invocation's general area.
class PlacedAheadWriter : public InvocationTest {};

// Whether the file holds want, then nothing but the zeros of blocks reserved behind it.
bool holds(const std::string& path, const std::string& want) {
  const std::string data = readFile(path);
  return data.size() >= want.size() && data.compare(0, want.size(), want) == 0 &&
         data.find_first_not_of('\0', want.size()) == std::string::npos;
}

// A run whose outputs are the given descriptors.
struct RunOver {
  explicit RunOver(std::vector<int> fds) : outputs(std::move(fds)) {
    run.outputFds = outputs.data();
    run.outputCount = static_cast<int32_t>(outputs.size());
  }
  ~RunOver() { vh_free_placed_ahead(vh_take_placed_ahead(&run)); }
  std::vector<int> outputs;
  SortRunState run{};
};

// The loads are marked sorted in the case's order, the writer run after each: each target then
// holds its head and the records of the loads sorted from the first on, and the writer waits
// exactly while a sorted load is not yet written.
TEST_F(PlacedAheadWriter, WritesTheLoadsSortedFromTheFirstOnBehindEachHead) {
  struct Case {
    const char* what;
    std::vector<int32_t> sizes;
    int32_t length;
    std::vector<int> order;  // the loads in the order their sorts end
  };
  const Case cases[] = {
      {"in key order", {3, 5000, 2}, 100, {0, 1, 2}},
      {"out of order", {4000, 7, 3000, 1}, 100, {2, 0, 3, 1}},
      {"empty loads among them", {0, 6, 0, 3000, 0}, 64, {3, 1}},
      {"records that do not fill a piece evenly", {9000, 9000}, 37, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target first("head");
    Target second("a longer head");
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    RunOver run({first.fd, second.fd});
    Loads loads(c.sizes, c.length);
    PlacedAhead* ahead = vh_placed_ahead_make(&run.run, c.length,
                                              static_cast<int32_t>(c.sizes.size()),
                                              loads.heads.data(), loads.counts.data());
    ASSERT_NE(ahead, nullptr);
    run.run.placedAhead = ahead;
    std::vector<bool> sorted(c.sizes.size(), false);
    for (size_t j = 0; j < c.sizes.size(); ++j) sorted[j] = c.sizes[j] == 0;
    for (int j : c.order) {
      sorted[j] = true;
      vh_placed_ahead_sorted(ahead, loads.heads[j]);
      std::string want;
      int64_t records = 0;
      bool waits = false;
      for (size_t k = 0; k < c.sizes.size() && sorted[k]; ++k) {
        want += loads.sortedOf(k);
        records += c.sizes[k];
        waits = waits || c.sizes[k] > 0;
      }
      // Only the records already written are not waited for.
      waits = waits && records > ahead->written.load();
      EXPECT_EQ(vh_placed_ahead_waits(ahead), waits) << "after load " << j;
      vh_write_placed_ahead(ahead);
      EXPECT_FALSE(vh_placed_ahead_waits(ahead)) << "after load " << j;
      EXPECT_EQ(ahead->failed.load(), -1);
      EXPECT_EQ(ahead->written.load(), records) << "after load " << j;
      EXPECT_TRUE(holds(first.path, "head" + want)) << "after load " << j;
      EXPECT_TRUE(holds(second.path, "a longer head" + want)) << "after load " << j;
    }
    // The targets' positions stay at their places: the final pass sets them.
    EXPECT_EQ(lseek(first.fd, 0, SEEK_CUR), 4);
    EXPECT_EQ(lseek(second.fd, 0, SEEK_CUR), 13);
  }
}

// Every step writing at once, each on its own thread with its own buffer, while the loads' sorts
// end one after the other: once all have ended, each target holds its head and every record in
// the loads' order.
TEST_F(PlacedAheadWriter, StepsWritingAtOnceLeaveTheRecordsInTheirOrder) {
  Target first("head");
  Target second("a longer head");
  ASSERT_GE(first.fd, 0);
  ASSERT_GE(second.fd, 0);
  RunOver run({first.fd, second.fd});
  const std::vector<int32_t> sizes = {30000, 1, 0, 25000, 41000};
  Loads loads(sizes, 100);
  PlacedAhead* ahead = vh_placed_ahead_make(&run.run, 100, static_cast<int32_t>(sizes.size()),
                                            loads.heads.data(), loads.counts.data());
  ASSERT_NE(ahead, nullptr);
  run.run.placedAhead = ahead;
  std::string want;
  for (size_t j = 0; j < sizes.size(); ++j) {
    vh_placed_ahead_sorted(ahead, loads.heads[j]);
    want += loads.sortedOf(j);
    std::vector<std::thread> steps;
    for (int32_t k = 0; k < kPlacedAheadSteps; ++k) {
      steps.emplace_back([ahead, k] { vh_write_placed_ahead(ahead, k); });
    }
    for (auto& t : steps) t.join();
    EXPECT_EQ(ahead->failed.load(), -1);
    EXPECT_EQ(ahead->written.load(), static_cast<int64_t>(want.size() / 100));
  }
  EXPECT_TRUE(holds(first.path, "head" + want));
  EXPECT_TRUE(holds(second.path, "a longer head" + want));
}

// Told to stop, the writer writes nothing more and waits for nothing, whatever is sorted.
TEST_F(PlacedAheadWriter, AStoppedWriterWritesNothingMore) {
  Target target("head");
  ASSERT_GE(target.fd, 0);
  RunOver run({target.fd});
  Loads loads({10, 10}, 50);
  PlacedAhead* ahead =
      vh_placed_ahead_make(&run.run, 50, 2, loads.heads.data(), loads.counts.data());
  ASSERT_NE(ahead, nullptr);
  run.run.placedAhead = ahead;
  vh_placed_ahead_sorted(ahead, loads.heads[0]);
  vh_write_placed_ahead(ahead);
  ahead->stop.store(true);
  vh_placed_ahead_sorted(ahead, loads.heads[1]);
  EXPECT_FALSE(vh_placed_ahead_waits(ahead));
  vh_write_placed_ahead(ahead);
  EXPECT_EQ(ahead->written.load(), 10);
  EXPECT_TRUE(holds(target.path, "head" + loads.sortedOf(0)));
}

// A target that cannot be written ends the writes at once, kept with its errno; the writer waits
// no more; the cut back leaves every target as it was, and the run no longer holds the writer.
TEST_F(PlacedAheadWriter, AFailedWriteIsKeptAndTheCancelCutsTheTargetsBack) {
  Target first("head");
  Target second("other", O_RDONLY);
  ASSERT_GE(first.fd, 0);
  ASSERT_GE(second.fd, 0);
  RunOver run({first.fd, second.fd});
  Loads loads({4000, 4000}, 100);
  PlacedAhead* ahead =
      vh_placed_ahead_make(&run.run, 100, 2, loads.heads.data(), loads.counts.data());
  ASSERT_NE(ahead, nullptr);
  run.run.placedAhead = ahead;
  vh_placed_ahead_sorted(ahead, loads.heads[0]);
  vh_placed_ahead_sorted(ahead, loads.heads[1]);
  vh_write_placed_ahead(ahead);
  EXPECT_EQ(ahead->failed.load(), 1);
  EXPECT_EQ(ahead->error, EBADF);
  EXPECT_EQ(ahead->written.load(), 0);
  EXPECT_FALSE(vh_placed_ahead_waits(ahead));
  // The first target took the first piece before the second failed.
  EXPECT_GT(readFile(first.path).size(), 4u);
  vh_cancel_placed_ahead(&run.run);
  EXPECT_EQ(run.run.placedAhead, nullptr);
  EXPECT_TRUE(readFile(first.path) == "head");
  EXPECT_TRUE(readFile(second.path) == "other");
}

// Outputs that cannot be written at their places (a pipe, a file opened for appending) give no
// writer, as none is made for fewer than one record byte.
TEST_F(PlacedAheadWriter, NoWriterForTargetsThatCannotBeWrittenAtTheirPlaces) {
  Loads loads({3, 3}, 20);
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  Target appended("head", O_WRONLY | O_APPEND);
  Target plain("head");
  struct Case {
    const char* what;
    int fd;
    int32_t length;
  };
  const Case cases[] = {
      {"a pipe", pipeEnds[1], 20},
      {"a file opened for appending", appended.fd, 20},
      {"records of no bytes", plain.fd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOver run({c.fd});
    EXPECT_EQ(vh_placed_ahead_make(&run.run, c.length, 2, loads.heads.data(), loads.counts.data()),
              nullptr);
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace TALVANE_UNITY_ID
