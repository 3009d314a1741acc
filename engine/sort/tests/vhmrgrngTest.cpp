// The final merge by key ranges: the cuts follow the merge order, the ranged merge gives the
// serial merge's records (with the copies for the outputs, with some, and without, or written
// straight into files at their places, which a failed write cuts back), and sorts
// through the command program give GNU sort's output whether the final merge is cut into ranges
// on several CPU workers or runs on one thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhmrgloop.h"
#include "engine/sort/vhmrgrng.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr int kKeyLength = 3;

// Sorted loads of stored records ([sequence][length when variable][data]) with keys from a
// small pool, so that many keys repeat across loads; sequence numbers count in input order.
class Loads {
 public:
  Loads(int loads, int records, int distinct, bool variable, bool descending, unsigned seed)
      : variable_(variable), descending_(descending) {
    std::mt19937 rng(seed);
    tables_.resize(static_cast<size_t>(loads));
    storage_.reserve(static_cast<size_t>(records));
    for (int r = 0; r < records; ++r) {
      std::string data;
      const int k = static_cast<int>(rng() % static_cast<unsigned>(distinct));
      data += static_cast<char>('A' + k / 676);
      data += static_cast<char>('A' + k / 26 % 26);
      data += static_cast<char>('A' + k % 26);
      data += std::to_string(r);
      if (variable) data.resize(data.size() + rng() % 40, '.');
      data.resize(variable ? data.size() : 16, '.');
      std::string stored(8, '\0');
      uint64_t seq = static_cast<uint64_t>(r);
      for (int i = 7; i >= 0; --i, seq >>= 8) stored[i] = static_cast<char>(seq & 0xFF);
      if (variable) {
        stored += static_cast<char>(data.size() >> 8);
        stored += static_cast<char>(data.size() & 0xFF);
      }
      storage_.push_back(stored + data);
      // Load 0 stays empty when there are more than two: an empty load takes part too.
      const int load = loads > 2 ? 1 + static_cast<int>(rng() % (loads - 1)) : r % loads;
      tables_[load].push_back(dataOf(storage_.back()));
    }
    for (auto& t : tables_) std::sort(t.begin(), t.end(), [this](KeyAddress a, KeyAddress b) {
      return before(a, b);
    });
    for (auto& t : tables_) loads_.push_back({t.data(), static_cast<int32_t>(t.size())});
    key_.kind = kKeyBytes;
    key_.length = kKeyLength;
    key_.descending = descending ? 1 : 0;
    run_.context = vh_sort_core_context(&key_, 1, variable ? 1 : 0, 16, ' ');
    if (variable) run_.context->lengthAdjustment = 2;
    run_.recordLength = variable ? 64 : 16;
    run_.variable = variable ? 1 : 0;
    run_.modes = &modes_;
  }
  // The merge order: key bytes (reversed when descending), then the sequence number.
  bool before(KeyAddress a, KeyAddress b) const {
    int r = std::memcmp(a, b, kKeyLength);
    if (descending_) r = -r;
    if (r != 0) return r < 0;
    return std::memcmp(a - prefix(), b - prefix(), 8) < 0;
  }
  // Every record in merge order, prefix and data.
  std::vector<std::string> expected() const {
    std::vector<KeyAddress> all;
    for (const auto& t : tables_) all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end(), [this](KeyAddress a, KeyAddress b) { return before(a, b); });
    std::vector<std::string> out;
    for (KeyAddress a : all) out.push_back(stored(a));
    return out;
  }
  std::string stored(KeyAddress a) const {
    const int32_t length = variable_ ? (a[-2] << 8) | a[-1] : 16;
    return std::string(reinterpret_cast<const char*>(a - prefix()), prefix() + length);
  }
  int prefix() const { return variable_ ? 10 : 8; }
  SortRunState* run() { return &run_; }
  const std::vector<RangeMergeLoad>& loads() const { return loads_; }

 private:
  KeyAddress dataOf(std::string& s) const {
    return reinterpret_cast<KeyAddress>(s.data()) + prefix();
  }
  bool variable_;
  bool descending_;
  std::vector<std::string> storage_;
  std::vector<std::vector<KeyAddress>> tables_;
  std::vector<RangeMergeLoad> loads_;
  KeyPart key_{};
  RunModes modes_{};
  SortRunState run_{};
};

// The ranged merges start CPU workers: they end with the test, before its invocation does.
class RangeMerge : public InvocationTest {
 protected:
  void TearDown() override {
    vh_workers_end();
    InvocationTest::TearDown();
  }
};

// Every record of a range orders before every record of the next one, in every pair of loads;
// the rows rise from 0 to the loads' sizes, also when all keys are equal (the sequence numbers
// cut), when a load is empty, and when more ranges are asked for than there are records.
TEST_F(RangeMerge, CutsFollowTheMergeOrder) {
  struct Case {
    const char* what;
    int loads;
    int records;
    int distinct;
    int ranges;
  };
  const Case cases[] = {
      {"many keys", 4, 20000, 2000, 16},
      {"one key", 3, 5000, 1, 8},
      {"few keys, an empty load", 5, 3000, 3, 64},
      {"more ranges than records", 2, 10, 4, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loads loads(c.loads, c.records, c.distinct, false, false, 7);
    MergeControl* control = vh_merge_control_setup(loads.run(), c.loads);
    const auto& l = loads.loads();
    std::vector<int32_t> bounds(static_cast<size_t>((c.ranges + 1) * c.loads));
    const int32_t made = vh_cut_key_ranges(control, l.data(), c.loads, c.ranges, bounds.data());
    ASSERT_GE(made, 1);
    ASSERT_LE(made, c.ranges);
    auto row = [&](int k) { return bounds.data() + static_cast<size_t>(k) * c.loads; };
    for (int i = 0; i < c.loads; ++i) {
      EXPECT_EQ(row(0)[i], 0);
      EXPECT_EQ(row(made)[i], l[i].count);
      for (int k = 0; k < made; ++k) EXPECT_LE(row(k)[i], row(k + 1)[i]);
    }
    for (int k = 1; k < made; ++k) {
      for (int i = 0; i < c.loads; ++i) {
        if (row(k)[i] == 0) continue;
        const KeyAddress last = l[i].records[row(k)[i] - 1];
        for (int j = 0; j < c.loads; ++j) {
          if (row(k)[j] == l[j].count) continue;
          EXPECT_TRUE(loads.before(last, l[j].records[row(k)[j]])) << "range " << k;
        }
      }
    }
  }
}

// Blocks collected from the ranged merge.
struct Collected {
  const Loads* loads;
  int32_t blockRecords;
  std::vector<std::string> records;
  bool blockTooLarge = false;
};

void collect(void* context, const MergeOutputBlock* block) {
  auto* c = static_cast<Collected*>(context);
  if (block->count > c->blockRecords) c->blockTooLarge = true;
  for (int32_t i = 0; i < block->count; ++i) {
    c->records.push_back(c->loads->stored(block->records[i]));
  }
}

// The ranged merge delivers the records of the serial merge order, byte for byte: ascending and
// descending keys, one key for all, variable records; with copies for the whole range, copies
// for part of it (the rest is delivered from the loads) and none; in blocks of the size asked.
// Loads that follow one another cut at the edges of groups of records whose bytes are known:
// every range starts at a group's edge, holds at least kRangeRecords records unless it is the
// last or the next group would pass the most, never more than the most, and its place is the
// bytes of the groups before it. Groups that cross a load's end, one larger than the most,
// groups of more or fewer records than the loads hold, and too few rows give no cut.
TEST(GroupRanges, RangesStartAtGroupEdgesWithTheBytesBeforeThem) {
  constexpr int64_t kMost = 4 * int64_t{kRangeRecords};
  struct Case {
    const char* what;
    std::vector<int32_t> loads;   // records of each load
    std::vector<int64_t> groups;  // records of each group, in order
    int32_t rows;
    bool cut;
  };
  const std::vector<int64_t> small(300, 1000);  // 300,000 records
  std::vector<int64_t> mixed;
  for (int g = 0; g < 200; ++g) mixed.push_back(g % 7 == 0 ? 0 : (g * 7919) % 6000 + 1);
  int64_t mixedTotal = 0;
  for (int64_t n : mixed) mixedTotal += n;
  std::vector<int64_t> large = small;
  large[150] = kMost - 500;  // closes the range before it
  const Case cases[] = {
      {"groups of equal size in three loads", {100000, 0, 200000}, small, 20, true},
      {"groups of mixed size, some empty", {static_cast<int32_t>(mixedTotal)}, mixed, 40, true},
      {"a group near the most", {150000, static_cast<int32_t>(kMost - 500), 149000}, large, 20,
       true},
      {"a group across a load's end", {100500, 199500}, small, 20, false},
      {"a group over the most", {static_cast<int32_t>(kMost + 1)}, {kMost + 1}, 20, false},
      {"fewer records in the groups", {300001}, small, 20, false},
      {"more records in the groups", {299999}, small, 20, false},
      {"too few rows", {300000}, small, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto count = static_cast<int32_t>(c.loads.size());
    std::vector<RangeMergeLoad> loads;
    for (int32_t n : c.loads) loads.push_back({nullptr, n});
    std::vector<int64_t> bytes;
    for (size_t g = 0; g < c.groups.size(); ++g) bytes.push_back(c.groups[g] * (g % 5 + 2));
    std::vector<int32_t> bounds(static_cast<size_t>(c.rows + 1) * count, -1);
    std::vector<int64_t> places(static_cast<size_t>(c.rows + 1), -1);
    const int32_t ranges = vh_cut_group_ranges(
        loads.data(), count, c.groups.data(), bytes.data(), static_cast<int32_t>(c.groups.size()),
        kMost, c.rows, bounds.data(), places.data());
    if (!c.cut) {
      EXPECT_EQ(ranges, 0);
      continue;
    }
    ASSERT_GT(ranges, 0);
    // The groups' edges: records before each group and the bytes before it.
    std::vector<std::pair<int64_t, int64_t>> edges{{0, 0}};
    for (size_t g = 0; g < c.groups.size(); ++g) {
      edges.push_back({edges.back().first + c.groups[g], edges.back().second + bytes[g]});
    }
    size_t edge = 0;
    for (int32_t k = 0; k <= ranges; ++k) {
      // Row k: every load before the range's first taken whole, none after it.
      int64_t before = 0;
      bool inside = false;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t at = bounds[static_cast<size_t>(k) * count + i];
        ASSERT_GE(at, 0);
        ASSERT_LE(at, c.loads[i]);
        if (inside) EXPECT_EQ(at, 0) << "row " << k << ", load " << i;
        if (at < c.loads[i]) inside = true;
        before += at;
      }
      while (edge < edges.size() && edges[edge].first < before) ++edge;
      ASSERT_LT(edge, edges.size()) << "row " << k;
      EXPECT_EQ(edges[edge].first, before) << "range " << k << " starts inside a group";
      EXPECT_EQ(places[k], edges[edge].second) << "range " << k;
      if (k == 0) continue;
      int64_t previous = 0;
      for (int32_t i = 0; i < count; ++i) previous += bounds[static_cast<size_t>(k - 1) * count + i];
      const int64_t held = before - previous;
      EXPECT_GT(held, 0) << "range " << k - 1 << " is empty";
      EXPECT_LE(held, kMost) << "range " << k - 1;
      // A range short of kRangeRecords is the last, or the group after it would pass the most.
      if (held < kRangeRecords && k < ranges) {
        size_t next = edge;
        while (next + 1 < edges.size() && edges[next + 1].first == edges[next].first) ++next;
        ASSERT_LT(next + 1, edges.size());
        EXPECT_GT(held + edges[next + 1].first - edges[next].first, kMost) << "range " << k - 1;
      }
    }
    EXPECT_EQ(places[ranges], edges.back().second);
  }
}

TEST_F(RangeMerge, DeliversTheMergeOrderInBlocks) {
  struct Case {
    const char* what;
    int distinct;
    bool variable;
    bool descending;
  };
  const Case cases[] = {
      {"ascending", 500, false, false},
      {"descending", 500, false, true},
      {"one key", 1, false, false},
      {"variable", 40, true, false},
  };
  struct Gather {
    const char* what;
    int64_t bytes;
  };
  const Gather gathers[] = {{"copies", int64_t{64} << 20}, {"some copies", 600000}, {"none", 0}};
  for (const Case& c : cases) {
    Loads loads(4, 3 * kRangeRecords + 1234, c.distinct, c.variable, c.descending, 11);
    const std::vector<std::string> want = loads.expected();
    for (const Gather& g : gathers) {
      for (int32_t blockRecords : {4096, 7}) {
        SCOPED_TRACE(std::string(c.what) + ", " + g.what + ", blocks of " +
                     std::to_string(blockRecords));
        MergeControl* control = vh_merge_control_setup(loads.run(), 4);
        Collected got{&loads, blockRecords, {}};
        ASSERT_TRUE(vh_merge_by_key_ranges(control, loads.loads().data(), 4, blockRecords, g.bytes,
                                           collect, &got));
        EXPECT_FALSE(got.blockTooLarge);
        ASSERT_EQ(got.records.size(), want.size());
        EXPECT_TRUE(got.records == want);
      }
    }
  }
}

// The data part of stored fixed records, one after another, as a file of them holds them.
std::string dataOf(const std::vector<std::string>& stored, int prefix) {
  std::string data;
  for (const std::string& r : stored) data += r.substr(static_cast<size_t>(prefix));
  return data;
}

// A file of the test's own, open for writing, removed with the test.
struct TargetFile {
  explicit TargetFile(const std::string& head, int flags = O_RDWR) {
    char pattern[] = "/tmp/tlv_placed_XXXXXX";
    const int made = mkstemp(pattern);
    path = pattern;
    if (made >= 0) {
      const auto wrote = head.empty() ? 0 : write(made, head.data(), head.size());
      if (wrote != static_cast<ssize_t>(head.size())) path.clear();
      close(made);
    }
    fd = open(path.c_str(), flags);
    if (fd >= 0) lseek(fd, static_cast<off_t>(head.size()), SEEK_SET);
  }
  ~TargetFile() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string path;
  int fd = -1;
};

// With targets the ranges' data goes straight into every file after what it held (its place),
// the serial merge order byte for byte, and each file's position ends after it; a merge whose
// copies cannot hold a whole range delivers its blocks instead and writes nothing. A target
// that cannot be written ends the writes: the merge tells which target and why, and leaves
// every target cut back to its place, the one written before it too.
TEST_F(RangeMerge, WritesTheMergeOrderAtTheTargetsPlaces) {
  struct Case {
    const char* what;
    int distinct;
    bool descending;
    int64_t gather;
    bool placed;
    bool failing;  // the second target is open for reading only
  };
  const int64_t enough = int64_t{64} << 20;
  const Case cases[] = {
      {"ascending", 500, false, enough, true, false},
      {"descending", 500, true, enough, true, false},
      {"one key", 1, false, enough, true, false},
      {"copies too small for a range", 500, false, 600000, false, false},
      {"a target that cannot be written", 500, false, enough, true, true},
  };
  const std::string head1(64, 'g');
  const std::string head2(100, 'h');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loads loads(4, 3 * kRangeRecords + 1234, c.distinct, false, c.descending, 13);
    const std::vector<std::string> want = loads.expected();
    TargetFile first(head1);
    TargetFile second(head2, c.failing ? O_RDONLY : O_RDWR);
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    const int fds[] = {first.fd, second.fd};
    const int64_t places[] = {64, 100};
    RangeMergeTargets targets{fds, places, 2, 0, 0, -1, 0};
    MergeControl* control = vh_merge_control_setup(loads.run(), 4);
    Collected got{&loads, 4096, {}};
    ASSERT_TRUE(vh_merge_by_key_ranges(control, loads.loads().data(), 4, 4096, c.gather, collect,
                                       &got, &targets));
    EXPECT_EQ(targets.placed, c.placed ? 1 : 0);
    EXPECT_TRUE(got.records == (c.placed ? std::vector<std::string>{} : want));
    if (!c.placed || c.failing) {
      EXPECT_EQ(targets.failed, c.failing ? 1 : -1);
      if (c.failing) {
        EXPECT_EQ(targets.error, EBADF);
      }
      EXPECT_EQ(targets.written, 0);
      EXPECT_EQ(readFile(first.path), head1);
      EXPECT_EQ(readFile(second.path), head2);
      continue;
    }
    EXPECT_EQ(targets.failed, -1);
    EXPECT_EQ(targets.written, static_cast<int64_t>(want.size()));
    const std::string data = dataOf(want, loads.prefix());
    EXPECT_TRUE(readFile(first.path) == head1 + data);
    EXPECT_TRUE(readFile(second.path) == head2 + data);
    EXPECT_EQ(lseek(first.fd, 0, SEEK_CUR), static_cast<off_t>(64 + data.size()));
    EXPECT_EQ(lseek(second.fd, 0, SEEK_CUR), static_cast<off_t>(100 + data.size()));
  }
}

// ---- End to end through the command program ----

class RangeMergeCommand : public TalvaneDirectoryTest {
 protected:
  int runWith(const std::string& task, const std::string& environment) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.txt'");
    return shell("cd '" + dir_ + "' && env " + environment + " '" + program_ +
                 "' < job.task > job.log 2>&1");
  }
};

// More than two ranges' records in two loads or more, all held in memory: with one CPU worker
// the final merge runs on one thread, with more it is cut into key ranges; every output is GNU
// sort's (equal keys in input order), and a summary gives the serial merge's output.
TEST_F(RangeMergeCommand, CutAndSerialMergesGiveGnuSortsOutput) {
  std::mt19937 rng(23);
  std::string lines;
  std::string fixed;
  for (int r = 0; lines.size() < 9u << 20; ++r) {
    std::string line;
    for (int i = 0; i < 2; ++i) line += static_cast<char>('A' + rng() % 5);
    line += std::to_string(100000 + rng() % 900000) + ' ' + std::to_string(r) + ' ';
    std::string f = line;
    f.resize(39, '.');
    fixed += f + '\n';
    line.resize(line.size() + rng() % 60, 'x');
    lines += line + '\n';
  }
  writeFile(dir_ + "/in.txt", lines);
  writeFile(dir_ + "/in.fix", fixed);
  struct Case {
    const char* what;
    const char* task;
    const char* gnu;  // GNU sort's options and input; none: compared with the serial merge
  };
  const Case cases[] = {
      {"lines", "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 2\n/OUTFILE out.txt STREAM LF\n",
       "-k1.1,1.2 in.txt"},
      {"descending", "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 2 DESCENDING\n"
                     "/OUTFILE out.txt STREAM LF\n",
       "-k1.1,1.2r in.txt"},
      {"two keys, fixed", "/INFILE in.fix 40 FIXED\n/KEYS 2 CHARACTER 1, 3 CHARACTER 3\n"
                          "/OUTFILE out.txt 40 FIXED\n",
       "-k1.2,1.2 -k1.3,1.5 in.fix"},
      {"summary", "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 2, n 3 EN 6\n/KEYS k\n"
                  "/SUMMARIZE MAXIMUM n\n/OUTFILE out.txt STREAM LF\n",
       nullptr},
  };
  const char* environments[] = {
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=1",
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=2",
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=7",
      "VARNHOLT_ULTRA=0 VARNHOLT_MAXIMUM_CPU_PROCESSES=3",
  };
  for (const Case& c : cases) {
    std::string expected;
    if (c.gnu != nullptr) {
      ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + c.gnu + " > gnu.txt"), 0);
      expected = readFile(dir_ + "/gnu.txt");
    }
    for (const char* environment : environments) {
      SCOPED_TRACE(std::string(c.what) + ", " + environment);
      ASSERT_EQ(runWith(std::string(c.task), environment), 0) << readFile(dir_ + "/job.log");
      const std::string out = readFile(dir_ + "/out.txt");
      // The first environment merges on one thread: the summary's reference.
      if (c.gnu == nullptr && expected.empty()) expected = out;
      EXPECT_FALSE(out.empty());
      EXPECT_TRUE(out == expected) << "output differs";
    }
  }
}

// A target that fails while merge steps of later ranges are still running ends the run with
// its numbered message; the steps finish before the run's memory goes.
TEST_F(RangeMergeCommand, AFailingTargetEndsTheRunWithItsMessage) {
  std::string lines;
  for (int r = 0; lines.size() < 8u << 20; ++r) {
    lines += static_cast<char>('a' + r * 7919LL % 26);
    lines += std::to_string(r) + '\n';
  }
  writeFile(dir_ + "/in.txt", lines);
  EXPECT_EQ(runWith("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n"
                    "/OUTFILE /dev/full STREAM LF\n",
                    "VARNHOLT_MAXIMUM_CPU_PROCESSES=3"),
            2);
  EXPECT_NE(readFile(dir_ + "/job.log").find("(OFEXH)"), std::string::npos)
      << readFile(dir_ + "/job.log");
}

}  // namespace
