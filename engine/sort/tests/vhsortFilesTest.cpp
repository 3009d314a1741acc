// Sorts of files run end to end through the command program: generated records in fixed,
// variable and line files, sorted by one or more keys in either order, compared byte for byte
// with what GNU sort (LC_ALL=C sort -s) makes of the same records; sorts larger than the memory
// limit that go through sortwork; and the numbered messages of inputs and outputs that cannot be
// opened.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count records of printable text: keys drawn from a small pool so that many repeat (the
// input order of equal keys then shows), each record numbered so that none is lost unseen.
// Lengths vary between shortest and longest.
std::vector<std::string> makeRecords(int count, int shortest, int longest, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> pool(97);
  for (auto& k : pool) {
    for (int i = 0; i < 12; ++i) k += static_cast<char>('!' + rng() % 94);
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

std::vector<std::string> fromFramed(const std::string& data) {
  std::vector<std::string> records;
  for (size_t at = 0; at + 2 <= data.size();) {
    const size_t n = (static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]);
    records.push_back(data.substr(at + 2, n));
    at += 2 + n;
  }
  return records;
}

class FileSort : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_filesort_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    if (!exists(program_)) GTEST_SKIP() << "the command program is not built";
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the task in the test's directory; the exit status, the printed lines in *log.
  int run(const std::string& task, std::string* log, const std::string& environment = "") {
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
  // GNU sort's order of the file with the given keys.
  std::string gnuSort(const std::string& keys, const std::string& files) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s " + keys + " " + files + " > gnu.out"),
              0);
    return readFile(dir_ + "/gnu.out");
  }
  std::string dir_;
  std::string program_;
};

TEST_F(FileSort, LinesSortedByKeysInEitherOrderMatchGnuSort) {
  writeFile(dir_ + "/in.txt", lines(makeRecords(20000, 30, 60, 7)));
  struct Case {
    const char* what;
    const char* keys;
    const char* gnu;
  };
  const Case cases[] = {
      {"one key", "/KEYS 1 CHARACTER 12", "-k1.1,1.12"},
      {"second key first", "/KEYS 13 CHARACTER 12, 1 CHARACTER 12", "-k1.13,1.24 -k1.1,1.12"},
      {"descending then ascending", "/KEYS 13 CHARACTER 12 DESCENDING, 1 CHARACTER 12",
       "-k1.13,1.24r -k1.1,1.12"},
      {"both descending", "/KEYS 1 CHARACTER 3 DESCENDING, 4 CHARACTER 20 DESCENDING",
       "-k1.1,1.3r -k1.4,1.23r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.txt STREAM LF\n") + c.keys + "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort(c.gnu, "in.txt")) << "output differs";
  }
}

TEST_F(FileSort, FixedRecordsMatchGnuSortOnTheirLines) {
  // Fixed records of 40 bytes whose last byte is a line feed: GNU sort sees them as lines.
  std::vector<std::string> records = makeRecords(30000, 39, 39, 11);
  writeFile(dir_ + "/in.dat", lines(records));
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat 40 FIXED\n/KEYS 5 CHARACTER 10\n/OUTFILE out.dat 40 FIXED\n", &log), 0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.dat") == gnuSort("-k1.5,1.14", "in.dat"));
}

TEST_F(FileSort, VariableRecordsKeepTheirLengths) {
  std::vector<std::string> records = makeRecords(20000, 1, 90, 5);
  writeFile(dir_ + "/in.var", framed(records));
  writeFile(dir_ + "/in.txt", lines(records));
  std::string log;
  // Records shorter than the key compare as if padded with blanks; the generated records hold
  // no blanks, so GNU sort's "shorter first" gives the same order.
  ASSERT_EQ(run("/INFILE in.var VARIABLE 200\n/KEYS 1 CHARACTER 6\n/OUTFILE out.var VARIABLE\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(lines(fromFramed(readFile(dir_ + "/out.var"))) == gnuSort("-k1.1,1.6", "in.txt"));
}

TEST_F(FileSort, TwoInputsIntoOneOutputKeepInputOrderForEqualKeys) {
  writeFile(dir_ + "/a.txt", lines(makeRecords(8000, 20, 40, 1)));
  writeFile(dir_ + "/b.txt", lines(makeRecords(8000, 20, 40, 2)));
  std::string log;
  ASSERT_EQ(run("/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/KEYS 1 CHARACTER 5\n"
                "/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort("-k1.1,1.5", "a.txt b.txt"));
}

TEST_F(FileSort, InputLargerThanTheMemoryLimitGoesThroughSortworkAndLeavesNoFile) {
  // About 14 MB of lines with 1 MiB of memory: many strings on sortwork, merged in passes.
  writeFile(dir_ + "/in.txt", lines(makeRecords(200000, 40, 100, 3)));
  mkdir((dir_ + "/work").c_str(), 0700);
  for (const char* limit : {"/MEMORY 1 MEGABYTES\n", ""}) {
    SCOPED_TRACE(limit);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    const std::string environment =
        std::string("TMPDIR='") + dir_ + "/work'" + (*limit == '\0' ? " TLV_CONFIGURED_MEM_LIMIT=2" : "");
    ASSERT_EQ(run(std::string(limit) + "/INFILE in.txt STREAM LF\n/KEYS 3 CHARACTER 8\n"
                  "/WORKSPACE " + dir_ + "/work\n/OUTFILE out.txt STREAM LF\n",
                  &log, environment),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort("-k1.3,1.10", "in.txt")) << "output differs";
    EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
  }
}

TEST_F(FileSort, WorkSpaceThatRunsOutOrCannotBeUsedEndsTheRunWithoutOutput) {
  // About 5 MB of lines with 1 MiB of memory: the run needs sortwork.
  writeFile(dir_ + "/in.txt", lines(makeRecords(80000, 40, 80, 5)));
  mkdir((dir_ + "/work").c_str(), 0700);
  const std::string longPath = dir_ + "/" + std::string(240, 'd');
  mkdir(longPath.c_str(), 0700);
  struct Case {
    const char* what;
    std::string workspace;  // the /WORKSPACE statement
    std::string limit;      // shell command or setting in front of the program, or empty
    const char* message;
  };
  const Case cases[] = {
      // Every sortwork write beyond 16 KiB fails: the space is exhausted.
      {"file size limit", "/WORKSPACE " + dir_ + "/work\n", "ulimit -f 16;",
       "(AAWS) all available work space is exhausted"},
      // A device that is full at once.
      {"full device", "/WORKSPACE /dev/full\n", "", "(AAWS) all available work space is exhausted"},
      // No directory the run can use: the one named has a path too long for a sortwork file
      // name (refused with warning 136), and the default (TMPDIR) is not there.
      {"no usable directory", "/WORKSPACE " + longPath + "\n",
       "TMPDIR='" + dir_ + "/missing'",
       "(ACWW) the application cannot be completed without work space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(run("/MEMORY 1 MEGABYTES\n/INFILE in.txt STREAM LF\n/KEYS 3 CHARACTER 8\n" +
                  c.workspace + "/OUTFILE out.txt STREAM LF\n",
                  &log, c.limit),
              2)
        << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    if (c.workspace.find(longPath) != std::string::npos) {
      EXPECT_NE(log.find("(INWOSP) invalid work space"), std::string::npos) << log;
    }
    // Nothing is reported as done, and neither output nor sortwork is left.
    EXPECT_EQ(log.find("(COMPL)"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
    EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
  }
}

TEST_F(FileSort, ATaskWithoutInputsAndOutputsSortsStandardInputToStandardOutput) {
  writeFile(dir_ + "/in.txt", lines(makeRecords(5000, 10, 30, 9)));
  // The task comes from the arguments (up to /END); the records from standard input, through a
  // pipe and from a file.
  for (const char* feed : {"cat in.txt | ", ""}) {
    SCOPED_TRACE(feed);
    const std::string redirect = *feed == '\0' ? " < in.txt" : "";
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + feed + "'" + program_ +
                    "' /KEYS 2 CHARACTER 4 /END" + redirect + " > out.txt 2> job.log"),
              0)
        << readFile(dir_ + "/job.log");
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort("-k1.2,1.5", "in.txt"));
  }
}

TEST_F(FileSort, OneInputsStopAfterCountAmongSeveralLimitsOnlyThatInput) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  writeFile(dir_ + "/b.txt", "c\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF FSTOPAFTER 1\n/INFILE b.txt STREAM LF\n"
                "/KEYS 1 CHARACTER 1\n/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "b\nc\n");
}

TEST_F(FileSort, AnEmptyInputGivesAnEmptyOutput) {
  writeFile(dir_ + "/in.txt", "");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 4\n/OUTFILE out.txt STREAM LF\n", &log),
            0)
      << log;
  ASSERT_TRUE(exists(dir_ + "/out.txt"));
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "");
}

TEST_F(FileSort, ALastLineWithoutItsLineFeedIsSortedWithTheOthers) {
  writeFile(dir_ + "/in.txt", "delta\nalpha\ncharlie\nbravo");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 5\n/OUTFILE out.txt STREAM LF\n", &log),
            1)
      << log;
  EXPECT_NE(log.find("(TERMMISSING)"), std::string::npos) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "alpha\nbravo\ncharlie\ndelta\n");
}

TEST_F(FileSort, InputsAndOutputsThatCannotBeOpenedEndTheRunWithTheirMessage) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  struct Case {
    const char* what;
    std::string task;
    const char* message;
  };
  const Case cases[] = {
      {"missing input", "/INFILE missing.txt STREAM LF\n/OUTFILE out.txt STREAM LF\n",
       "(EOPEN) unable to open \"missing.txt\""},
      {"output in a missing directory",
       "/INFILE in.txt STREAM LF\n/OUTFILE nodir/out.txt STREAM LF\n",
       "(EOPEN) unable to open \"nodir/out.txt\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    EXPECT_EQ(run(c.task, &log), 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    // The output the failed run created is removed again.
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

}  // namespace
