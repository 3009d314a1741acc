// The roles "Sorter" and "Merger" of a multi-process run, with the command program as the stage
// and the shell as the pipeline's parent: the parent opens descriptors 7 and 8 on files and names
// them in MPP_OUTPUT; the stage's merged records go there instead of to the task's output. The
// records must be GNU sort's (LC_ALL=C sort -s, sort -m) on every descriptor that takes every
// batch; a malformed MPP_OUTPUT ends the run with a numbered message.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count fixed records of 20 bytes (19 and a line feed), keys of 6 from a small pool.
std::string fixedLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 0; r < count; ++r) {
    char line[32];
    std::snprintf(line, sizeof line, "%06u %012d\n", static_cast<unsigned>(rng() % 5000), r);
    all += line;
  }
  return all;
}

class MppRoles : public TalvaneDirectoryTest {
 protected:
  // Runs the task as a stage in the role with MPP_OUTPUT; descriptors 7 and 8 write to d7, d8.
  int stage(const std::string& role, const std::string& outputs, const std::string& task,
            std::string* log) {
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && MPP_TYPE=" + role + " MPP_OUTPUT='" + outputs +
                             "' '" + program_ + "' < job.task > job.log 2>&1 7> d7 8> d8");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
  std::string gnu(const std::string& options) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort " + options + " > gnu.out"), 0);
    return readFile(dir_ + "/gnu.out");
  }
};

TEST_F(MppRoles, ASorterWritesEveryBatchToBothDescriptors) {
  writeFile(dir_ + "/in.dat", fixedLines(40000, 3));
  std::string log;
  ASSERT_EQ(stage("Sorter", "2 7 0 8 0 ",
                  "/INFILE in.dat 20 FIXED\n/KEYS 1 CHARACTER 6\n/OUTFILE out.dat 20 FIXED\n",
                  &log),
            0)
      << log;
  const std::string sorted = gnu("-s -k1.1,1.6 in.dat");
  EXPECT_TRUE(readFile(dir_ + "/d7") == sorted);
  EXPECT_TRUE(readFile(dir_ + "/d8") == sorted);
  EXPECT_EQ(readFile(dir_ + "/out.dat"), "") << "the task's own output takes nothing";
}

TEST_F(MppRoles, AMergerWritesTheMergedInputsToBothDescriptors) {
  writeFile(dir_ + "/a.dat", fixedLines(20000, 5));
  writeFile(dir_ + "/b.dat", fixedLines(20000, 6));
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.6 a.dat > sa.dat && "
                  "LC_ALL=C sort -s -k1.1,1.6 b.dat > sb.dat"),
            0);
  std::string log;
  ASSERT_EQ(stage("Merger", "2 7 0 8 0 ",
                  "/MERGE\n/INFILE sa.dat 20 FIXED\n/INFILE sb.dat 20 FIXED\n"
                  "/KEYS 1 CHARACTER 6\n/OUTFILE out.dat 20 FIXED\n",
                  &log),
            0)
      << log;
  const std::string merged = gnu("-m -s -k1.1,1.6 sa.dat sb.dat");
  EXPECT_TRUE(readFile(dir_ + "/d7") == merged);
  EXPECT_TRUE(readFile(dir_ + "/d8") == merged);
}

// Each malformed text is refused with message 3170 (MPP_OUTPUT named in it); the process ends
// normally with the failure exit code.
TEST_F(MppRoles, AMalformedOutputListIsANumberedError) {
  writeFile(dir_ + "/in.dat", fixedLines(100, 7));
  const char* texts[] = {"1 7 0", "2 7 0 x 0 ", "0 ", "2 7 0 "};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string log;
    EXPECT_EQ(stage("Sorter", text,
                    "/INFILE in.dat 20 FIXED\n/KEYS 1 CHARACTER 6\n/OUTFILE out.dat 20 FIXED\n",
                    &log),
              2)
        << log;
    EXPECT_NE(log.find("MPP_OUTPUT"), std::string::npos) << log;
  }
}

}  // namespace
