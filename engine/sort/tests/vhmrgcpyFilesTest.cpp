// Merges and copies of files run end to end through the command program: the merge of sorted
// files equals GNU sort's merge (LC_ALL=C sort -m -s) whatever VARNHOLT_HIGH_SPEED_MERGE says,
// and a copy is byte for byte its input (cmp) whatever VARNHOLT_HIGH_SPEED_FILTER says.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Lines whose first 6 characters are keys from a small pool (equal keys across both files).
std::string makeLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 0; r < count; ++r) {
    std::string line;
    // Four letters in six places give 4096 keys, so a file of 6000 lines is certain to repeat
    // some.
    for (int i = 0; i < 6; ++i) line += static_cast<char>('a' + rng() % 4);
    // Seed and line number make each line unique, which lets a comparison of whole files show
    // equal keys that come out in the wrong order.
    line += "-" + std::to_string(seed) + "-" + std::to_string(r);
    const int pad = static_cast<int>(rng() % 40);
    line += std::string(static_cast<size_t>(pad), static_cast<char>('A' + rng() % 26));
    all += line + "\n";
  }
  return all;
}

// Gives each test a temporary directory of its own and runs the command program there as a child
// process. run() writes the task and feeds it on standard input; since the shell changes to the
// directory first, the file names in a task can be relative.
class FileMergeCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_mergecopy_XXXXXX";
    // mkdtemp writes the name into pattern, which therefore has to be a writable array. dir_ is
    // set only after success, so an empty dir_ tells TearDown there is nothing to remove.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
    struct stat st {};
    // A skip here keeps the test body from running, but TearDown still runs and removes the
    // directory.
    if (stat(program_.c_str(), &st) != 0) GTEST_SKIP() << "the command program is not built";
  }
  void TearDown() override {
    if (!dir_.empty()) shell("rm -rf '" + dir_ + "'");
  }
  static int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // system() gives a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally and matches no status the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int run(const std::string& task, std::string* log, const std::string& environment) {
    writeFile(dir_ + "/job.task", task);
    // environment goes straight before the program, so it must be an assignment such as NAME=1, a
    // command closed by a semicolon, or empty.
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
  std::string dir_;
  std::string program_;
};

TEST_F(FileMergeCopy, TheMergeOfSortedFilesIsGnuSortsMerge) {
  writeFile(dir_ + "/a.raw", makeLines(6000, 1));
  writeFile(dir_ + "/b.raw", makeLines(9000, 2));
  // LC_ALL=C compares bytes, and the lines hold no blanks, so field 1 is the whole line and
  // 1.1,1.6 its 6 key characters. With -s, equal keys keep their order within a file, and those of
  // a.txt come before those of b.txt.
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.6 a.raw > a.txt && " +
                  "LC_ALL=C sort -s -k1.1,1.6 b.raw > b.txt && " +
                  "LC_ALL=C sort -m -s -k1.1,1.6 a.txt b.txt > gnu.out"),
            0);
  const std::string expected = readFile(dir_ + "/gnu.out");
  // Small reads make both inputs refill their blocks many times during the merge.
  for (const char* setting : {"unset VARNHOLT_HIGH_SPEED_MERGE;", "VARNHOLT_HIGH_SPEED_MERGE=0",
                              "VARNHOLT_HIGH_SPEED_MERGE=1", "VARNHOLT_MBUFF_SIZE=1"}) {
    SCOPED_TRACE(setting);
    // Without this, a run that wrote nothing could pass on the output of the setting before.
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run("/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/MERGE\n"
                  "/KEYS 1 CHARACTER 6\n/OUTFILE out.txt STREAM LF\n",
                  &log, setting),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs";
  }
}

// Fixed records of 40 bytes whose last byte is a line feed: GNU sort sees them as lines. Three
// inputs, one of them empty, with a key in the middle of the record.
TEST_F(FileMergeCopy, FixedRecordsMergeAsGnuSortMergesTheirLines) {
  std::string all[3];
  for (int f = 0; f < 3; ++f) {
    std::mt19937 rng(static_cast<unsigned>(40 + f));
    // The inputs get 7000, 0 and 13000 records.
    const int count = f == 1 ? 0 : 7000 + 3000 * f;
    for (int r = 0; r < count; ++r) {
      std::string record(39, 'x');
      // Keys of 4 places with 3 letters have 81 values, so ties are frequent, and the random
      // letters in front of the key make a merge by the wrong columns show.
      for (int i = 0; i < 39; ++i) record[static_cast<size_t>(i)] = static_cast<char>('a' + rng() % 3);
      all[f] += record + "\n";
    }
    writeFile(dir_ + "/raw" + std::to_string(f), all[f]);
  }
  ASSERT_EQ(shell("cd '" + dir_ + "' && for f in 0 1 2; do LC_ALL=C sort -s -k1.5,1.8 raw$f > in$f; done && " +
                  "LC_ALL=C sort -m -s -k1.5,1.8 in0 in1 in2 > gnu.out"),
            0);
  for (const char* setting : {"unset VARNHOLT_MBUFF_SIZE;", "VARNHOLT_MBUFF_SIZE=1"}) {
    SCOPED_TRACE(setting);
    unlink((dir_ + "/out.dat").c_str());
    std::string log;
    ASSERT_EQ(run("/INFILE in0 40 FIXED\n/INFILE in1 40 FIXED\n/INFILE in2 40 FIXED\n/MERGE\n"
                  "/KEYS 5 CHARACTER 4\n/OUTFILE out.dat 40 FIXED\n",
                  &log, setting),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.dat") == readFile(dir_ + "/gnu.out")) << "output differs";
  }
}

// Inputs sorted in descending order merge in descending order, equal keys in input order.
TEST_F(FileMergeCopy, DescendingInputsMergeDescending) {
  writeFile(dir_ + "/a.raw", makeLines(4000, 7));
  writeFile(dir_ + "/b.raw", makeLines(4000, 8));
  // -r turns only the key order; together with -s, equal keys still stay in input order.
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -r -k1.1,1.6 a.raw > a.txt && " +
                  "LC_ALL=C sort -s -r -k1.1,1.6 b.raw > b.txt && " +
                  "LC_ALL=C sort -m -s -r -k1.1,1.6 a.txt b.txt > gnu.out"),
            0);
  std::string log;
  ASSERT_EQ(run("/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/MERGE\n"
                "/KEYS 1 CHARACTER 6 DESCENDING\n/OUTFILE out.txt STREAM LF\n",
                &log, ""),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/gnu.out")) << "output differs";
}

TEST_F(FileMergeCopy, ACopyIsItsInputByteForByte) {
  writeFile(dir_ + "/in.txt", makeLines(20000, 3));
  writeFile(dir_ + "/two.txt", makeLines(500, 4));
  for (const char* setting : {"unset VARNHOLT_HIGH_SPEED_FILTER;", "VARNHOLT_HIGH_SPEED_FILTER=0"}) {
    SCOPED_TRACE(setting);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/INFILE two.txt STREAM LF\n/COPY\n"
                  "/OUTFILE out.txt STREAM LF\n",
                  &log, setting),
              0)
        << log;
    // The pipeline's status is that of cmp, which is 0 only when length and bytes agree; cat joins
    // the inputs in the order the task names them.
    EXPECT_EQ(shell("cd '" + dir_ + "' && cat in.txt two.txt | cmp -s - out.txt"), 0);
  }
}

TEST_F(FileMergeCopy, AMissingInputEndsTheRunAndLeavesNoOutput) {
  writeFile(dir_ + "/a.txt", "a\nb\n");
  for (const char* application : {"/MERGE\n/KEYS 1 CHARACTER 1\n", "/COPY\n"}) {
    SCOPED_TRACE(application);
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE a.txt STREAM LF\n/INFILE missing.txt STREAM LF\n") +
                      application + "/OUTFILE out.txt STREAM LF\n",
                  &log, ""),
              2)
        << log;
    EXPECT_NE(log.find("(EOPEN) unable to open \"missing.txt\""), std::string::npos) << log;
    struct stat st {};
    EXPECT_NE(stat((dir_ + "/out.txt").c_str(), &st), 0) << "the output the run created is removed";
  }
}

}  // namespace TALVANE_UNITY_ID

