// Sorts of files run end to end through the command program: generated records in fixed,
// variable and line files, sorted by one or more keys in either order, compared byte for byte
// with what GNU sort (LC_ALL=C sort -s) makes of the same records; sorts larger than the memory
// limit that go through sortwork; and the numbered messages of inputs and outputs that cannot be
// opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

class FileSort : public TalvaneDirectoryTest {};

TEST_F(FileSort, LinesSortedByKeysInEitherOrderMatchGnuSort) {
  writeFile(dir_ + "/in.txt", lines(makeKeyedRecords(20000, 30, 60, 7)));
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
  std::vector<std::string> records = makeKeyedRecords(30000, 39, 39, 11);
  writeFile(dir_ + "/in.dat", lines(records));
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat 40 FIXED\n/KEYS 5 CHARACTER 10\n/OUTFILE out.dat 40 FIXED\n", &log), 0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.dat") == gnuSort("-k1.5,1.14", "in.dat"));
}

TEST_F(FileSort, VariableRecordsKeepTheirLengths) {
  std::vector<std::string> records = makeKeyedRecords(20000, 1, 90, 5);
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
  writeFile(dir_ + "/a.txt", lines(makeKeyedRecords(8000, 20, 40, 1)));
  writeFile(dir_ + "/b.txt", lines(makeKeyedRecords(8000, 20, 40, 2)));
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
  writeFile(dir_ + "/in.txt", lines(makeKeyedRecords(200000, 40, 100, 3)));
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
  writeFile(dir_ + "/in.txt", lines(makeKeyedRecords(80000, 40, 80, 5)));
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
  writeFile(dir_ + "/in.txt", lines(makeKeyedRecords(5000, 10, 30, 9)));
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
