// The role "Phase1Processor" of a multi-process run, with the command program as the stage and
// the shell as the pipeline's parent (descriptors 7 and 8 on files, named in MPP_OUTPUT): the
// stage's records go to the MPP outputs as sorted runs, the task's own output takes nothing.
// Every record must arrive once (what a descriptor received, sorted whole, is the input sorted
// whole) and in runs ordered by the key.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count fixed records of 20 bytes (19 and a line feed), keys of 6 from a small pool.
std::string phase1Lines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 0; r < count; ++r) {
    char line[32];
    std::snprintf(line, sizeof line, "%06u %012d\n", static_cast<unsigned>(rng() % 5000), r);
    all += line;
  }
  return all;
}

// The number of ascending runs of 20-byte records by their first 6 bytes.
int keyRuns(const std::string& data) {
  int runs = data.empty() ? 0 : 1;
  for (size_t at = 20; at + 20 <= data.size(); at += 20) {
    if (data.compare(at, 6, data, at - 20, 6) < 0) ++runs;
  }
  return runs;
}

class MppPhase1Role : public TalvaneDirectoryTest {};

TEST_F(MppPhase1Role, SortedLoadsGoToBothDescriptorsAndNothingToTheOutput) {
  writeFile(dir_ + "/in.dat", phase1Lines(200000, 8));
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort in.dat > gnu.out"), 0);
  const std::string sorted = readFile(dir_ + "/gnu.out");
  writeFile(dir_ + "/job.task",
            "/MEMORY 2 MEGABYTES\n/INFILE in.dat 20 FIXED\n/KEYS 1 CHARACTER 6\n"
            "/OUTFILE out.dat 20 FIXED\n");
  // 1234: the parallel control hands every sorted load over; 0: the serial phase 1 and the merge
  // hand over one sorted run.
  for (const char* ultra : {"1234", "0"}) {
    SCOPED_TRACE(ultra);
    shell("rm -f '" + dir_ + "/out.dat'");
    const int status =
        shell("cd '" + dir_ + "' && VARNHOLT_ULTRA=" + ultra +
              " MPP_TYPE=Phase1Processor MPP_OUTPUT='2 7 0 8 0 ' '" + program_ +
              "' < job.task > job.log 2>&1 7> d7 8> d8");
    ASSERT_EQ(status, 0) << readFile(dir_ + "/job.log");
    const std::string d7 = readFile(dir_ + "/d7");
    EXPECT_TRUE(d7 == readFile(dir_ + "/d8"));
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort d7 > d7.sorted"), 0);
    EXPECT_TRUE(readFile(dir_ + "/d7.sorted") == sorted);
    EXPECT_EQ(readFile(dir_ + "/out.dat"), "") << "the task's own output takes nothing";
    if (std::string(ultra) == "1234") {
      EXPECT_GT(keyRuns(d7), 1) << "4 MB in 2 MB of memory: several sorted loads";
    } else {
      EXPECT_EQ(keyRuns(d7), 1);
    }
  }
}

}  // namespace
