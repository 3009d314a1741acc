// External sorts through the command program whose merge reads its sortwork strings through the
// buffer ring: the strings the forecast names first are read ahead into free buffers, and the
// unfinished record at the end of each buffer is carried in front of the next one. Lines and
// variable records of many lengths (some longer than several I/O blocks, some so short that a
// buffer holds more than its table of record addresses takes), with many equal keys,
// sorted in one pass or in several, with and without I/O workers and the parallel output, must
// come out as GNU sort (LC_ALL=C sort -s) orders them, leaving no sortwork file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// count records keyed by two 6-character words from a pool of 61: short keys that repeat often.
std::vector<std::string> shortKeyRecords(int count, int shortest, int longest, unsigned seed) {
  return makeKeyedRecords(count, shortest, longest, seed, 61, 6);
}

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

// The command program run with its temporary files (TMPDIR) in the directory's "work".
class ForecastMerge : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    mkdir((dir_ + "/work").c_str(), 0700);
  }
  // Runs the task in the test's directory with the environment; the exit status, the log.
  int run(const std::string& task, const std::string& environment, std::string* log) {
    shell("rm -f '" + dir_ + "'/out.*");
    const int status =
        TalvaneDirectoryTest::run(task, log, "TMPDIR='" + dir_ + "/work' " + environment);
    // A run that completes has met no internal error on the way (freeing buffers included).
    EXPECT_EQ(log->find("INERR"), std::string::npos) << *log;
    return status;
  }
  // Runs the input and keys to the output file under every setting: each run must give the
  // expected lines (a VARIABLE output is read back as lines) and leave no sortwork file.
  void expectUnderEverySetting(const std::string& inputAndKeys, const std::string& outputFile,
                               const std::string& outputFormat, const std::string& expected) {
    for (const Setting& s : kSettings) {
      SCOPED_TRACE(std::string(s.memory) + s.environment);
      std::string log;
      ASSERT_EQ(run(std::string(s.memory) + inputAndKeys + "/WORKSPACE " + dir_ + "/work\n" +
                        "/OUTFILE " + outputFile + " " + outputFormat + "\n",
                    s.environment, &log),
                0)
          << log;
      const std::string output = readFile(dir_ + "/" + outputFile);
      EXPECT_TRUE((outputFormat == "VARIABLE" ? lines(fromFramed(output)) : output) == expected)
          << "output differs";
      EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
    }
  }
};

TEST_F(ForecastMerge, LinesMergedFromSortworkMatchGnuSort) {
  // About 8 MB of lines.
  writeFile(dir_ + "/in.txt", lines(shortKeyRecords(120000, 20, 120, 17)));
  const std::string expected = gnuSort("-k1.1,1.12", "in.txt");
  expectUnderEverySetting("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 12\n", "out.txt",
                          "STREAM LF", expected);
}

TEST_F(ForecastMerge, LongVariableRecordsCarriedBetweenBuffersMatchGnuSort) {
  // Records up to 6000 bytes, longer than the I/O blocks, so that many end in the next buffer.
  const std::vector<std::string> records = shortKeyRecords(2500, 10, 6000, 29);
  writeFile(dir_ + "/in.var", framed(records));
  writeFile(dir_ + "/in.txt", lines(records));
  const std::string expected = gnuSort("-k1.1,1.12", "in.txt");
  expectUnderEverySetting("/INFILE in.var VARIABLE 6000\n/KEYS 1 CHARACTER 12\n", "out.var",
                          "VARIABLE", expected);
}

TEST_F(ForecastMerge, ShortVariableRecordsThatFillTheAddressTablesMatchGnuSort) {
  // Records of 1 to 5 bytes: a buffer holds more of them than its table of record addresses
  // takes, so whole records wait behind a full table for the next fill. A record shorter than
  // the key compares as if padded with blanks; the records hold no blanks, so GNU sort's
  // "shorter first" gives the same order.
  const std::vector<std::string> records = shortKeyRecords(300000, 1, 5, 41);
  writeFile(dir_ + "/in.var", framed(records));
  writeFile(dir_ + "/in.txt", lines(records));
  const std::string expected = gnuSort("-k1.1,1.3", "in.txt");
  expectUnderEverySetting("/INFILE in.var VARIABLE 5\n/KEYS 1 CHARACTER 3\n", "out.var",
                          "VARIABLE", expected);
}

}  // namespace TALVANE_UNITY_ID
