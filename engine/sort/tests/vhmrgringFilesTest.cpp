// External sorts through the command program whose merge reads its sortwork strings through the
// buffer ring: the strings the forecast names first are read ahead into free buffers, and the
// unfinished record at the end of each buffer is carried in front of the next one. Lines and
// variable records of many lengths (some longer than several I/O blocks, some so short that a
// buffer holds more than its table of record addresses takes), with many equal keys,
// sorted in one pass or in several, with and without I/O workers and the parallel output, must
// come out as GNU sort (LC_ALL=C sort -s) orders them, leaving no sortwork file behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count records: a key of two words from a small pool (so that many keys repeat and the input
// order of equal keys shows), the record number, and filler up to a length between shortest
// and longest.
std::vector<std::string> makeRecords(int count, int shortest, int longest, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> pool(61);
  for (auto& k : pool) {
    for (int i = 0; i < 6; ++i) k += static_cast<char>('!' + rng() % 94);
  }
  std::vector<std::string> records;
  for (int r = 0; r < count; ++r) {
    std::string rec = pool[rng() % pool.size()] + pool[rng() % pool.size()] + std::to_string(r);
    const int length = shortest + static_cast<int>(rng() % (longest - shortest + 1));
    while (static_cast<int>(rec.size()) < length) rec += static_cast<char>('a' + rng() % 26);
    rec.resize(static_cast<size_t>(length));
    records.push_back(rec);
  }
  return records;
}

std::string lines(const std::vector<std::string>& records) {
  std::string s;
  for (const auto& r : records) s += r + "\n";
  return s;
}

// Variable records behind a 2-byte big-endian length.
std::string framed(const std::vector<std::string>& records) {
  std::string s;
  for (const auto& r : records) {
    s += static_cast<char>(r.size() >> 8);
    s += static_cast<char>(r.size() & 0xff);
    s += r;
  }
  return s;
}

std::string linesOfFramed(const std::string& data) {
  std::string s;
  for (size_t at = 0; at + 2 <= data.size();) {
    const size_t n = (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    s += data.substr(at + 2, n) + "\n";
    at += 2 + n;
  }
  return s;
}

class ForecastMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_forecast_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    if (!exists(program_)) GTEST_SKIP() << "the command program is not built";
    mkdir((dir_ + "/work").c_str(), 0700);
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the task in the test's directory with the environment; the exit status, the log.
  int run(const std::string& task, const std::string& environment, std::string* log) {
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "'/out.*");
    const int status = shell("cd '" + dir_ + "' && TMPDIR='" + dir_ + "/work' " + environment +
                             " '" + program_ + "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    // A run that completes has met no internal error on the way (freeing buffers included).
    EXPECT_EQ(log->find("INERR"), std::string::npos) << *log;
    return status;
  }
  std::string gnuSort(const std::string& keys, const std::string& file) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + keys + " " + file + " > gnu.out"), 0);
    return readFile(dir_ + "/gnu.out");
  }
  std::string dir_;
  std::string program_;
};

// Memory limits that give one merge pass and several; the settings that change how the strings
// are read (no workers: no reads ahead; the serial output merge).
struct Setting {
  const char* memory;
  const char* environment;
};
const Setting kSettings[] = {
    {"/MEMORY 4 MEGABYTES\n", ""},
    {"/MEMORY 4 MEGABYTES\n", "VARNHOLT_PARALLEL_OUTPUT=0"},
    {"/MEMORY 4 MEGABYTES\n", "VARNHOLT_MAXIMUM_PROCESSES=0"},
    {"/MEMORY 1 MEGABYTES\n", ""},
    {"/MEMORY 1 MEGABYTES\n", "VARNHOLT_MAXIMUM_PROCESSES=0"},
};

TEST_F(ForecastMerge, LinesMergedFromSortworkMatchGnuSort) {
  // About 8 MB of lines.
  writeFile(dir_ + "/in.txt", lines(makeRecords(120000, 20, 120, 17)));
  const std::string expected = gnuSort("-k1.1,1.12", "in.txt");
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.memory) + s.environment);
    std::string log;
    ASSERT_EQ(run(std::string(s.memory) + "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 12\n"
                  "/WORKSPACE " + dir_ + "/work\n/OUTFILE out.txt STREAM LF\n",
                  s.environment, &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs";
    EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
  }
}

TEST_F(ForecastMerge, LongVariableRecordsCarriedBetweenBuffersMatchGnuSort) {
  // Records up to 6000 bytes, longer than the I/O blocks, so that many end in the next buffer.
  const std::vector<std::string> records = makeRecords(2500, 10, 6000, 29);
  writeFile(dir_ + "/in.var", framed(records));
  writeFile(dir_ + "/in.txt", lines(records));
  const std::string expected = gnuSort("-k1.1,1.12", "in.txt");
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.memory) + s.environment);
    std::string log;
    ASSERT_EQ(run(std::string(s.memory) + "/INFILE in.var VARIABLE 6000\n/KEYS 1 CHARACTER 12\n"
                  "/WORKSPACE " + dir_ + "/work\n/OUTFILE out.var VARIABLE\n",
                  s.environment, &log),
              0)
        << log;
    EXPECT_TRUE(linesOfFramed(readFile(dir_ + "/out.var")) == expected) << "output differs";
    EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
  }
}

TEST_F(ForecastMerge, ShortVariableRecordsThatFillTheAddressTablesMatchGnuSort) {
  // Records of 1 to 5 bytes: a buffer holds more of them than its table of record addresses
  // takes, so whole records wait behind a full table for the next fill. A record shorter than
  // the key compares as if padded with blanks; the records hold no blanks, so GNU sort's
  // "shorter first" gives the same order.
  const std::vector<std::string> records = makeRecords(300000, 1, 5, 41);
  writeFile(dir_ + "/in.var", framed(records));
  writeFile(dir_ + "/in.txt", lines(records));
  const std::string expected = gnuSort("-k1.1,1.3", "in.txt");
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(std::string(s.memory) + s.environment);
    std::string log;
    ASSERT_EQ(run(std::string(s.memory) + "/INFILE in.var VARIABLE 5\n/KEYS 1 CHARACTER 3\n"
                  "/WORKSPACE " + dir_ + "/work\n/OUTFILE out.var VARIABLE\n",
                  s.environment, &log),
              0)
        << log;
    EXPECT_TRUE(linesOfFramed(readFile(dir_ + "/out.var")) == expected) << "output differs";
  }
}

}  // namespace
