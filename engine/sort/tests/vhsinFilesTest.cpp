// Phase 1 over file inputs end to end: records with few distinct keys, so that equal keys fall
// into many loads and sortwork strings, sorted at several memory limits and with and without CPU
// workers for the loads' sorts; the output must be GNU sort's stable order (LC_ALL=C sort -s)
// byte for byte, and a sort that fits one load uses no workspace.
#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Lines "<key> <number> <filler>": the key one of eight 3-letter words, the number the line's
// place in the input, so that a record out of its input order among equal keys shows.
std::string tiedLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  const char* keys[] = {"kiw", "abc", "zed", "abc", "moo", "kiw", "aaa", "zzz"};
  std::string s;
  for (int r = 0; r < count; ++r) {
    s += keys[rng() % 8];
    s += ' ';
    s += std::to_string(r);
    s += ' ';
    s += std::string(10 + rng() % 50, static_cast<char>('a' + rng() % 26));
    s += '\n';
  }
  return s;
}

class Phase1Files : public TalvaneDirectoryTest {
 protected:
  // Sorts in.txt by its first three bytes with the memory line and environment; the exit status.
  int sort(const std::string& memory, const std::string& environment, std::string* log) {
    writeFile(dir_ + "/job.task", memory + "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 3\n" +
                                      "/WORKSPACE " + dir_ + "/work\n/OUTFILE out.txt STREAM LF\n");
    const int status = shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
};

TEST_F(Phase1Files, EqualKeysKeepTheirInputOrderAtEveryMemoryLimit) {
  // About 4.5 MB: several loads at each limit below, one load without a limit.
  writeFile(dir_ + "/in.txt", tiedLines(100000, 3));
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 in.txt > gnu.out"), 0);
  const std::string expected = readFile(dir_ + "/gnu.out");
  mkdir((dir_ + "/work").c_str(), 0700);
  struct Case {
    const char* memory;
    const char* environment;
  };
  // VARNHOLT_ULTRA=0 keeps phase 1 on the serial control; VARNHOLT_MIN_PP_FSIZE=0 lets its
  // loads' sorts go to CPU workers although the input is small.
  const Case cases[] = {
      {"/MEMORY 1 MEGABYTES\n", "VARNHOLT_ULTRA=0"},
      {"/MEMORY 2 MEGABYTES\n", "VARNHOLT_ULTRA=0"},
      {"/MEMORY 3 MEGABYTES\n", "VARNHOLT_ULTRA=0 VARNHOLT_MIN_PP_FSIZE=0"},
      {"/MEMORY 1 MEGABYTES\n",
       "VARNHOLT_ULTRA=0 VARNHOLT_MIN_PP_FSIZE=0 VARNHOLT_MAXIMUM_CPU_PROCESSES=4"},
      {"/MEMORY 1 MEGABYTES\n", "VARNHOLT_ULTRA=0 VARNHOLT_MAXIMUM_CPU_PROCESSES=0"},
      {"", "VARNHOLT_ULTRA=0"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memory) + " " + c.environment);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(sort(c.memory, c.environment, &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs from sort -s";
    EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0) << "sortwork files are removed at the end";
  }
}

TEST_F(Phase1Files, InputThatFitsOneLoadUsesNoWorkspace) {
  writeFile(dir_ + "/in.txt", tiedLines(2000, 5));
  mkdir((dir_ + "/work").c_str(), 0700);
  // 2000 lines (about 80 KB) fit one load with the memory the sort plans and with 1 MiB.
  for (const char* memory : {"/STATISTICS\n", "/STATISTICS\n/MEMORY 1 MEGABYTES\n"}) {
    SCOPED_TRACE(memory);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(sort(memory, "VARNHOLT_ULTRA=0", &log), 0) << log;
    EXPECT_NE(log.find("Workspace used (bytes):                0\n"), std::string::npos) << log;
  }
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 in.txt > gnu.out"), 0);
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/gnu.out"));
  // Larger than the memory: the line shows what went to sortwork.
  writeFile(dir_ + "/in.txt", tiedLines(100000, 5));
  unlink((dir_ + "/out.txt").c_str());
  std::string log;
  ASSERT_EQ(sort("/STATISTICS\n/MEMORY 1 MEGABYTES\n", "VARNHOLT_ULTRA=0", &log), 0) << log;
  EXPECT_NE(log.find("Workspace used (bytes):"), std::string::npos) << log;
  EXPECT_EQ(log.find("Workspace used (bytes):                0\n"), std::string::npos) << log;
}

// Lines of exactly 64 bytes, so that the file is a whole number of 512-byte blocks when count
// is a multiple of 8.
std::string blockLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < count; ++r) {
    std::string line = std::string(1, static_cast<char>('a' + rng() % 26)) + "q " + std::to_string(r) + " ";
    line += std::string(63 - line.size(), '.');
    s += line + '\n';
  }
  return s;
}

TEST_F(Phase1Files, SeveralInputsAreReadAheadOfTheCutInTheirOrder) {
  // Each next buffer is read (on an I/O worker when the run has one) while the one before is cut:
  // an input switch, an empty input, one of whole blocks, one ending inside a block, and an input
  // whose own stop-after count runs out while the read after it is already in flight.
  writeFile(dir_ + "/a.txt", tiedLines(60000, 7));
  writeFile(dir_ + "/empty.txt", "");
  writeFile(dir_ + "/blocks.txt", blockLines(8 * 2000, 8));
  writeFile(dir_ + "/odd.txt", tiedLines(30001, 9));
  ASSERT_EQ(readFile(dir_ + "/blocks.txt").size() % 512, 0u);
  mkdir((dir_ + "/work").c_str(), 0700);
  const std::string inputs =
      "/INFILE empty.txt STREAM LF\n/INFILE blocks.txt STREAM LF\n/INFILE odd.txt STREAM LF\n";
  struct Case {
    const char* firstInput;
    const char* gnuInput;
  };
  const Case cases[] = {
      {"/INFILE a.txt STREAM LF\n", "cat a.txt empty.txt blocks.txt odd.txt"},
      {"/INFILE a.txt STREAM LF FSTOPAFTER 5000\n",
       "(head -n 5000 a.txt; cat empty.txt blocks.txt odd.txt)"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + c.gnuInput + " | LC_ALL=C sort -s -k1.1,1.3 > gnu.out"), 0);
    const std::string expected = readFile(dir_ + "/gnu.out");
    for (const char* memory : {"/MEMORY 1 MEGABYTES\n", ""}) {
      // VARNHOLT_MAXIMUM_PROCESSES=0: no worker, every read is made inline.
      for (const char* environment : {"VARNHOLT_ULTRA=0", "VARNHOLT_ULTRA=0 VARNHOLT_MAXIMUM_PROCESSES=0"}) {
        SCOPED_TRACE(std::string(c.firstInput) + memory + environment);
        unlink((dir_ + "/out.txt").c_str());
        writeFile(dir_ + "/job.task", std::string(memory) + c.firstInput + inputs +
                                          "/KEYS 1 CHARACTER 3\n/WORKSPACE " + dir_ +
                                          "/work\n/OUTFILE out.txt STREAM LF\n");
        std::string log;
        ASSERT_EQ(shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                        "' < job.task > job.log 2>&1"), 0)
            << readFile(dir_ + "/job.log");
        EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs from sort -s";
        EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
      }
    }
  }
}

}  // namespace
