// The key-range merge of stored records and the final pass over sortwork strings it serves: the
// merge writes the merged order (key, then sequence) into every target at its place, from inputs
// whose bytes lie in stretches of several files cut inside records, from a table of records in
// memory, from an input whose keys fill only a narrow band (none in most ranges) and from an
// empty one, also when it gives the inputs' stretches back as the ranges end; equal keys across
// range cuts keep their input order; a failed read leaves the targets as they were. End to end
// through the command program, external sorts with the final merge cut into ranges on several
// CPU workers or run on one thread give GNU sort's output and leave no sortwork behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhmrgfr.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhppctl.h"
#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

constexpr int kSpan = 24;        // the sequence number and 16 bytes of data
constexpr int kPrefix = 8;
constexpr int kData = kSpan - kPrefix;
constexpr int kKeyLength = 3;

// Stored records ([sequence][data], the key the data's first three bytes) dealt over four sorted
// inputs: 0 and 1 with keys from a pool of `distinct`, 2 with keys from a band of three only, 3
// empty. The sequence numbers count in input order.
class StoredInputs {
 public:
  StoredInputs(int records, int distinct, bool descending, unsigned seed)
      : descending_(descending), inputs_(4) {
    std::mt19937 rng(seed);
    for (int r = 0; r < records; ++r) {
      const int input = static_cast<int>(rng() % 3);
      const int k = input == 2 ? 400 + static_cast<int>(rng() % 3)
                               : static_cast<int>(rng() % static_cast<unsigned>(distinct));
      std::string stored(kPrefix, '\0');
      uint64_t seq = static_cast<uint64_t>(r);
      for (int i = kPrefix - 1; i >= 0; --i, seq >>= 8) stored[i] = static_cast<char>(seq & 0xFF);
      std::string data;
      data += static_cast<char>('A' + k / 676 % 26);
      data += static_cast<char>('A' + k / 26 % 26);
      data += static_cast<char>('A' + k % 26);
      data += std::to_string(r);
      data.resize(kData, '.');
      inputs_[input].push_back(stored + data);
    }
    for (auto& in : inputs_) {
      std::sort(in.begin(), in.end(),
                [this](const std::string& a, const std::string& b) { return before(a, b); });
    }
    parts_[0] = KeyPart{};
    parts_[0].kind = kKeyBytes;
    parts_[0].length = kKeyLength;
    parts_[0].descending = descending ? 1 : 0;
    parts_[1] = KeyPart{};
    parts_[1].kind = kKeyBytes;
    parts_[1].offset = -kPrefix;  // the hidden sequence part
    parts_[1].length = kPrefix;
  }
  // Key (reversed when descending), then the sequence number.
  bool before(const std::string& a, const std::string& b) const {
    int r = std::memcmp(a.data() + kPrefix, b.data() + kPrefix, kKeyLength);
    if (descending_) r = -r;
    if (r != 0) return r < 0;
    return std::memcmp(a.data(), b.data(), kPrefix) < 0;
  }
  // The data of every record in merge order.
  std::string expected() const {
    std::vector<std::string> all;
    for (const auto& in : inputs_) all.insert(all.end(), in.begin(), in.end());
    std::sort(all.begin(), all.end(),
              [this](const std::string& a, const std::string& b) { return before(a, b); });
    std::string out;
    for (const auto& s : all) out += s.substr(kPrefix);
    return out;
  }
  std::string bytes(int input) const {
    std::string out;
    for (const auto& s : inputs_[static_cast<size_t>(input)]) out += s;
    return out;
  }
  // Data addresses of an input's records, in order.
  std::vector<unsigned char*> table(int input) {
    std::vector<unsigned char*> t;
    for (auto& s : inputs_[static_cast<size_t>(input)]) {
      t.push_back(reinterpret_cast<unsigned char*>(s.data()) + kPrefix);
    }
    return t;
  }
  int64_t records(int input) const {
    return static_cast<int64_t>(inputs_[static_cast<size_t>(input)].size());
  }
  const KeyPart* parts() const { return parts_; }

 private:
  bool descending_;
  std::vector<std::vector<std::string>> inputs_;
  KeyPart parts_[2];
};

// The merge starts CPU workers when the run has them: they end with the test, before its
// invocation does.
class StoredRangeMerge : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/tlv_ranges_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
    vhppctl_init();
  }
  void TearDown() override {
    vh_workers_end();
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    closeFiles();
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    InvocationTest::TearDown();
  }
  int openFile(const std::string& name, const std::string& bytes) {
    writeFile(dir_ + "/" + name, bytes);
    const int fd = open((dir_ + "/" + name).c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  void closeFiles() {
    for (int fd : fds_) close(fd);
    fds_.clear();
  }
  std::string dir_;
  std::vector<int> fds_;
};

// The inputs laid out as the merge reads them: input 0 in three stretches cut inside records
// over two files, out of their order in the files; input 1 in memory; input 2 in one stretch;
// input 3 empty. Two targets: an empty one, and one behind a 5-byte head.
struct Layout {
  std::vector<RangeSegment> segments;
  std::vector<unsigned char*> table;
  RangeInput inputs[4];
  int targets[2];
  int64_t places[2] = {0, 5};
};

TEST_F(StoredRangeMerge, WritesTheMergeOrderAtEveryTargetsPlace) {
  struct Case {
    const char* what;
    int distinct;
    bool descending;
    int64_t memory;   // of all buffers: one record per buffer at the least
    int32_t release;  // the stretches are given back as the ranges end
  };
  const Case cases[] = {
      {"many keys", 5000, false, int64_t{1} << 20, 0},
      {"descending", 5000, true, int64_t{1} << 20, 0},
      {"few keys across every cut", 4, false, int64_t{1} << 20, 0},
      {"one record per read", 300, false, 1, 0},
      {"stretches given back", 300, false, int64_t{1} << 20, 1},
      {"stretches given back, one record per read", 4, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoredInputs stored(200000, c.distinct, c.descending, 5);
    const std::string zero = stored.bytes(0);
    const std::string two = stored.bytes(2);
    const int64_t cut1 = static_cast<int64_t>(zero.size()) / 3 + 7;
    const int64_t cut2 = 2 * static_cast<int64_t>(zero.size()) / 3 + 13;
    // File a: 100 bytes of gap, zero's last stretch, 50 of gap, zero's first stretch; file b:
    // zero's middle stretch, then input 2.
    const std::string fileA = std::string(100, '#') + zero.substr(cut2) + std::string(50, '#') +
                              zero.substr(0, cut1);
    const std::string fileB = zero.substr(cut1, cut2 - cut1) + two;
    const int a = openFile("a", fileA);
    const int b = openFile("b", fileB);
    Layout l;
    const int64_t last = static_cast<int64_t>(zero.size()) - cut2;
    l.segments = {{a, 100 + last + 50, cut1, 0},
                  {b, 0, cut2 - cut1, cut1},
                  {a, 100, last, cut2},
                  {b, cut2 - cut1, static_cast<int64_t>(two.size()), 0}};
    l.table = stored.table(1);
    l.inputs[0] = RangeInput{l.segments.data(), 3, stored.records(0), nullptr};
    l.inputs[1] = RangeInput{nullptr, 0, stored.records(1), l.table.data()};
    l.inputs[2] = RangeInput{l.segments.data() + 3, 1, stored.records(2), nullptr};
    l.inputs[3] = RangeInput{nullptr, 0, 0, nullptr};
    l.targets[0] = openFile("t1", "");
    l.targets[1] = openFile("t2", "HEAD!");
    const RangeFileMerge merge{l.inputs,  4,          kSpan, kPrefix,  kData,      stored.parts(),
                               2,         l.targets,  l.places, 2, c.memory,  c.release};
    RangeMergeFailure failure{};
    ASSERT_TRUE(vh_merge_stored_by_key_ranges(&merge, &failure));
    EXPECT_EQ(failure.input, -1);
    const std::string want = stored.expected();
    EXPECT_TRUE(readFile(dir_ + "/t1") == want) << "first target differs";
    EXPECT_TRUE(readFile(dir_ + "/t2") == "HEAD!" + want) << "second target differs";
    EXPECT_EQ(lseek(l.targets[0], 0, SEEK_CUR), static_cast<off_t>(want.size()));
    EXPECT_EQ(lseek(l.targets[1], 0, SEEK_CUR), static_cast<off_t>(5 + want.size()));
    if (c.release != 0) {
      // Where the file system punches holes, the inputs' stretches are gone; the gaps between
      // them stay.
      EXPECT_EQ(readFile(dir_ + "/a").substr(0, 100), std::string(100, '#'));
    }
    closeFiles();
  }
}

// A target that refuses its writes (a full device) while many buffers of several ranges wait
// for theirs: the failure names that target and its errno, no step is left waiting for a write,
// and the other target is cut back to its place.
TEST_F(StoredRangeMerge, ATargetThatRefusesItsWritesLeavesTheOtherAsItWas) {
  StoredInputs stored(200000, 5000, false, 11);
  const std::string zero = stored.bytes(0);
  const std::string one = stored.bytes(1);
  Layout l;
  const int a = openFile("a", zero);
  const int b = openFile("b", one);
  l.segments = {{a, 0, static_cast<int64_t>(zero.size()), 0},
                {b, 0, static_cast<int64_t>(one.size()), 0}};
  l.inputs[0] = RangeInput{l.segments.data(), 1, stored.records(0), nullptr};
  l.inputs[1] = RangeInput{l.segments.data() + 1, 1, stored.records(1), nullptr};
  l.targets[0] = openFile("t1", "HEAD!");
  l.targets[1] = open("/dev/full", O_WRONLY);
  ASSERT_GE(l.targets[1], 0);
  fds_.push_back(l.targets[1]);
  const int64_t places[2] = {5, 0};
  const RangeFileMerge merge{l.inputs, 2,         kSpan,  kPrefix, kData, stored.parts(),
                             2,        l.targets, places, 2,       int64_t{1} << 20, 0};
  RangeMergeFailure failure{};
  ASSERT_TRUE(vh_merge_stored_by_key_ranges(&merge, &failure));
  EXPECT_EQ(failure.input, -2);
  EXPECT_EQ(failure.target, 1);
  EXPECT_EQ(failure.error, ENOSPC);
  EXPECT_EQ(readFile(dir_ + "/t1"), "HEAD!");
  closeFiles();
}

// An input whose stretch ends short of its records: the failure names the input and the
// stretch, and both targets are cut back to their places.
TEST_F(StoredRangeMerge, AShortInputLeavesTheTargetsAsTheyWere) {
  StoredInputs stored(60000, 300, false, 9);
  const std::string zero = stored.bytes(0);
  const std::string one = stored.bytes(1);
  const int a = openFile("a", zero.substr(0, zero.size() / 2));
  const int b = openFile("b", one);
  Layout l;
  l.segments = {{a, 0, static_cast<int64_t>(zero.size() / 2), 0},
                {a, static_cast<int64_t>(zero.size() / 2),
                 static_cast<int64_t>(zero.size() - zero.size() / 2),
                 static_cast<int64_t>(zero.size() / 2)},
                {b, 0, static_cast<int64_t>(one.size()), 0}};
  l.inputs[0] = RangeInput{l.segments.data(), 2, stored.records(0), nullptr};
  l.inputs[1] = RangeInput{l.segments.data() + 2, 1, stored.records(1), nullptr};
  l.targets[0] = openFile("t1", "");
  l.targets[1] = openFile("t2", "HEAD!");
  const RangeFileMerge merge{l.inputs, 2,         kSpan,    kPrefix, kData, stored.parts(),
                             2,        l.targets, l.places, 2,       int64_t{1} << 20, 0};
  RangeMergeFailure failure{};
  ASSERT_TRUE(vh_merge_stored_by_key_ranges(&merge, &failure));
  EXPECT_EQ(failure.input, 0);
  EXPECT_EQ(failure.segment, 1);
  EXPECT_EQ(failure.error, EIO);
  EXPECT_EQ(readFile(dir_ + "/t1"), "");
  EXPECT_EQ(readFile(dir_ + "/t2"), "HEAD!");
}

// ---- End to end through the command program ----

class SortworkRangeMergeCommand : public TalvaneDirectoryTest {
 protected:
  // The figure after a label of the statistics.
  static std::string countAfter(const std::string& log, const std::string& label) {
    const size_t at = log.find(label);
    if (at == std::string::npos) return "";
    const size_t from = log.find_first_not_of(' ', at + label.size());
    return log.substr(from, log.find(' ', from) - from);
  }
  int runWith(const std::string& task, const std::string& environment, std::string* log) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.fix'");
    const int status = shell("cd '" + dir_ + "' && env " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
};

// Fixed records larger than the memory limit: strings on sortwork and the last loads in memory
// meet in one final pass, merged serially with one CPU worker and cut into key ranges with more.
// The keys come from few values (equal keys across every range cut, kept in input order), or fill
// the whole range only in the first third of the input and a narrow band after it (strings with
// no record in most ranges); descending and short keys too. Every output is GNU sort's, the
// records are counted, and the sortwork is gone.
TEST_F(SortworkRangeMergeCommand, TheFinalMergeGivesGnuSortsOutput) {
  std::mt19937 rng(31);
  std::string few;
  std::string band;
  constexpr int kRecords = 400000;
  for (int r = 0; r < kRecords; ++r) {
    std::string f;
    f += static_cast<char>('a' + rng() % 3);
    f += static_cast<char>('a' + rng() % 2);
    f += static_cast<char>('a' + rng() % 26);
    f += ' ' + std::to_string(r) + ' ';
    f.resize(39, '.');
    few += f + '\n';
    std::string g;
    const bool wide = r < kRecords / 3;
    for (int i = 0; i < 8; ++i) {
      g += static_cast<char>(wide || i > 1 ? '!' + rng() % 94 : 'M' + i);
    }
    g += ' ' + std::to_string(r) + ' ';
    g.resize(39, '.');
    band += g + '\n';
  }
  writeFile(dir_ + "/few.fix", few);
  writeFile(dir_ + "/band.fix", band);
  mkdir((dir_ + "/work").c_str(), 0700);
  struct Case {
    const char* what;
    const char* input;
    const char* keys;
    const char* gnu;
  };
  const Case cases[] = {
      {"few keys", "few.fix", "/KEYS 1 CHARACTER 2", "-k1.1,1.2"},
      {"few keys descending", "few.fix", "/KEYS 1 CHARACTER 3 DESCENDING", "-k1.1,1.3r"},
      {"a narrow band", "band.fix", "/KEYS 1 CHARACTER 8", "-k1.1,1.8"},
      {"two keys", "band.fix", "/KEYS 3 CHARACTER 2, 1 CHARACTER 1", "-k1.3,1.4 -k1.1,1.1"},
  };
  const char* environments[] = {
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=1",
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=2",
      "VARNHOLT_MAXIMUM_CPU_PROCESSES=3",
  };
  for (const Case& c : cases) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + c.gnu + " " + c.input +
                    " > gnu.txt"),
              0);
    const std::string expected = readFile(dir_ + "/gnu.txt");
    for (const char* environment : environments) {
      SCOPED_TRACE(std::string(c.what) + ", " + environment);
      std::string log;
      ASSERT_EQ(runWith(std::string("/MEMORY 8 MEGABYTES\n/INFILE ") + c.input + " 40 FIXED\n" +
                            c.keys + "\n/WORKSPACE " + dir_ + "/work\n/OUTFILE out.fix 40 FIXED\n",
                        environment, &log),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/out.fix") == expected) << "output differs";
      EXPECT_EQ(countAfter(log, "Records output:"), "400,000") << log;
      EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
    }
  }
}

// The merge of plain fixed files through the command program: another process cuts one input down
// to ten records as soon as the merge has taken the inputs' sizes (its target then has their
// total allocated). The run ends with "unable to read from file" naming that input, and no target
// is left behind. A run that read the input whole
// before the cut came may succeed, with GNU sort's merge; it is made again on the input made
// whole again.
class FileRangeMergeCommand : public TalvaneDirectoryTest {};

// Whether the folder holds a file of some bytes whose name begins with `prefix`.
bool holdsFileOfBytes(const std::string& folder, const std::string& prefix) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    struct stat st {};
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 &&
        stat((folder + "/" + e->d_name).c_str(), &st) == 0 && st.st_size > 0) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

TEST_F(FileRangeMergeCommand, AnInputCutShortDuringTheMergeEndsWithTheReadError) {
  std::mt19937 rng(41);
  std::string a;
  std::string b;
  for (int r = 0; r < 400000; ++r) {
    std::string line;
    for (int i = 0; i < 10; ++i) line += static_cast<char>('!' + rng() % 94);
    line += ' ' + std::to_string(r) + ' ';
    line.resize(39, '.');
    (r % 2 == 0 ? a : b) += line + '\n';
  }
  writeFile(dir_ + "/a.raw", a);
  writeFile(dir_ + "/b.raw", b);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.10 a.raw > a.fix && " +
                  "LC_ALL=C sort -s -k1.1,1.10 b.raw > b.sorted"),
            0);
  writeFile(dir_ + "/job.task",
            "/MERGE\n/INFILE a.fix 40 FIXED\n/INFILE b.fix 40 FIXED\n/KEYS 1 CHARACTER 10\n"
            "/OUTFILE out.fix 40 FIXED\n");
  const std::string cutName = dir_ + "/b.fix";
  bool failed = false;
  for (int attempt = 0; attempt < 10 && !failed; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ASSERT_EQ(shell("cd '" + dir_ + "' && cp b.sorted b.fix && rm -f out.fix"), 0);
    std::atomic<int> status{-1};
    std::thread program([&] {
      status = shell("cd '" + dir_ + "' && VARNHOLT_MAXIMUM_CPU_PROCESSES=3 '" + program_ +
                     "' < job.task > job.log 2>&1");
    });
    // The target, written under a name of its own until the run ends, has a size once the
    // inputs' sizes are taken.
    while (status == -1) {
      if (holdsFileOfBytes(dir_, ".out.fix.")) {
        EXPECT_EQ(truncate(cutName.c_str(), 10 * 40), 0);
        break;
      }
    }
    program.join();
    const std::string log = readFile(dir_ + "/job.log");
    if (status == 0) {
      EXPECT_TRUE(readFile(dir_ + "/out.fix") == gnuSort("-m -k1.1,1.10", "a.fix b.sorted"))
          << "a run that succeeded lost records";
      continue;
    }
    failed = true;
    EXPECT_NE(log.find("unable to read from file"), std::string::npos) << log;
    EXPECT_NE(log.find("b.fix"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.fix")) << "a failed run left its target";
  }
  EXPECT_TRUE(failed) << "no run met the cut";
}

// The suite's merge (sorted 100-byte records dealt round into eight files, keys from a small pool
// so that equal keys meet across the files) through the command program on three CPU processes:
// by key ranges the target is GNU sort's stable merge; with the sequence check the files merge
// over their blocks instead, an input that steps back is named, the run ends with status 1, and
// the records still come out as GNU sort's merge of the same files puts them.
TEST_F(FileRangeMergeCommand, EightDealtFilesMergeAsGnuSortAndTheCheckNamesAStepBack) {
  std::mt19937 rng(53);
  std::string all;
  for (int r = 0; r < 80000; ++r) {
    std::string line;
    for (int i = 0; i < 10; ++i) line += static_cast<char>('a' + rng() % (i < 7 ? 2 : 26));
    line += ' ' + std::to_string(r) + ' ';
    line.resize(99, 'x');
    all += line + '\n';
  }
  writeFile(dir_ + "/all.raw", all);
  const std::string sorted = gnuSort("-k1.1,1.10", "all.raw");
  struct Case {
    const char* what;
    const char* check;  // the sequence check, or none
    int backward;       // the file (from 1) in which two records change places; 0: none
  };
  const Case cases[] = {
      {"by key ranges", "", 0},
      {"checked, in order", "/CHECKSEQUENCE\n", 0},
      {"checked, the first file steps back", "/CHECKSEQUENCE\n", 1},
      {"checked, the sixth file steps back", "/CHECKSEQUENCE\n", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string parts[8];
    for (size_t r = 0; r * 100 < sorted.size(); ++r) parts[r % 8] += sorted.substr(r * 100, 100);
    if (c.backward != 0) {
      // A record of a greater key goes before one 40 records up.
      std::string& part = parts[c.backward - 1];
      const size_t a = part.size() - 50 * 100;
      const size_t b = part.size() - 10 * 100;
      ASSERT_LT(part.compare(a, 10, part, b, 10), 0);
      const std::string first = part.substr(a, 100);
      part.replace(a, 100, part.substr(b, 100));
      part.replace(b, 100, first);
    }
    std::string task = "/MERGE\n";
    std::string files;
    for (int f = 0; f < 8; ++f) {
      const std::string name = "part" + std::to_string(f);
      writeFile(dir_ + "/" + name, parts[f]);
      task += "/INFILE " + name + " 100 FIXED\n";
      files += " " + name;
    }
    task += std::string("/KEYS 1 CHARACTER 10\n") + c.check + "/OUTFILE out.fix 100 FIXED\n";
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && rm -f out.fix && VARNHOLT_MAXIMUM_CPU_PROCESSES=3 '" +
                             program_ + "' < job.task > job.log 2>&1");
    const std::string log = readFile(dir_ + "/job.log");
    const size_t warning = log.find("(KYSEQ) a record is out of sequence in input source ");
    EXPECT_EQ(status, c.backward != 0 ? 1 : 0) << log;
    EXPECT_EQ(warning != std::string::npos, c.backward != 0) << log;
    if (c.backward != 0 && warning != std::string::npos) {
      EXPECT_EQ(log.find("(KYSEQ) a record is out of sequence in input source " +
                         std::to_string(c.backward) + "\n"),
                warning)
          << log;
    }
    EXPECT_TRUE(readFile(dir_ + "/out.fix") == gnuSort("-m -k1.1,1.10", files))
        << "order differs from GNU sort's merge";
  }
}

// A merge whose input steps back under the sequence check. The command program reports the
// step back, goes on and ends with status 1, its target holding every record as GNU sort's merge
// of the same files puts them. Through the call interface the error ends the call (-1, 1066): the
// run's target is never put in place, and the target an earlier run left stays as it was, neither
// emptied nor half written.
TEST_F(FileRangeMergeCommand, AStepBackUnderTheSequenceCheckEndsTheCallAndKeepsTheOldTarget) {
  std::string a;
  std::string b;
  for (int r = 0; r < 3000; ++r) {
    char line[21];
    std::snprintf(line, sizeof line, "%08d %010d\n", r * 2 + (r % 2), r);
    (r % 2 == 0 ? a : b) += line;
  }
  const std::string early = b.substr(20 * 20, 20);  // two records of the second file change places
  b.replace(20 * 20, 20, b.substr(40 * 20, 20));
  b.replace(40 * 20, 20, early);
  writeFile(dir_ + "/a.fix", a);
  writeFile(dir_ + "/b.fix", b);
  const std::string merged = gnuSort("-m -k1.1,1.8", "a.fix b.fix");
  const std::string earlier = "an earlier run's target\n";
  const std::string text = "/MERGE /INFILE " + dir_ + "/a.fix 20 FIXED /INFILE " + dir_ +
                           "/b.fix 20 FIXED /KEYS 1 CHARACTER 8 /CHECKSEQUENCE /OUTFILE " + dir_ +
                           "/out.fix 20 FIXED OVERWRITE\n";
  {
    SCOPED_TRACE("through the command program");
    writeFile(dir_ + "/out.fix", earlier);
    std::string log;
    EXPECT_EQ(run(text, &log), 1) << log;
    EXPECT_NE(log.find("(KYSEQ) a record is out of sequence in input source 2"), std::string::npos)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.fix") == merged) << "the merged records are not all there";
  }
  {
    SCOPED_TRACE("through the call interface");
    writeFile(dir_ + "/out.fix", earlier);
    int handle = 0;
    int length = static_cast<int>(text.size());
    EXPECT_EQ(varn_setup(text.c_str(), &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &handle),
              -1);
    EXPECT_EQ(varn_get_error_number(), 1066);
    varn_end(&handle);
    EXPECT_EQ(readFile(dir_ + "/out.fix"), earlier);
  }
}

}  // namespace TALVANE_UNITY_ID
