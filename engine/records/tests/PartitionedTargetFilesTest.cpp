// A file target with a partition scheme, run end to end through the command program: its records
// would be spread over partition files by the output partitioners, which are not built, so every
// application stops with 1402 and leaves no file behind instead of writing one whole file and
// reporting the run complete.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

using PartitionedTarget = TalvaneDirectoryTest;

TEST_F(PartitionedTarget, EveryApplicationStopsWithoutWritingAnyFile) {
  writeFile(dir_ + "/in.txt", "bbb\naaa\nddd\nccc\n");
  struct Case {
    const char* what;
    const char* application;
    const char* targets;
  };
  const Case cases[] = {
      {"sort", "/KEYS k\n", "/OUTFILE out.txt STREAM LF PARTITION p\n"},
      {"merge", "/MERGE\n/KEYS k\n", "/OUTFILE out.txt STREAM LF PARTITION p\n"},
      {"copy", "/COPY\n", "/OUTFILE out.txt STREAM LF PARTITION p\n"},
      // An unpartitioned target opened first is not left behind either.
      {"sort with a plain target first", "/KEYS k\n",
       "/OUTFILE plain.txt STREAM LF\n/OUTFILE out.txt STREAM LF PARTITION p\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    EXPECT_EQ(run(std::string("/PARTITION p RANDOM PARTITIONCOUNT 2\n/INFILE in.txt STREAM LF\n"
                              "/FIELDS k 1 CHARACTER 3\n") +
                      c.application + c.targets,
                  &log),
              2)
        << log;
    EXPECT_NE(log.find("(CALLNOTAPPLICABLE)"), std::string::npos) << log;
    EXPECT_EQ(log.find("(COMPL)"), std::string::npos) << log;
    for (const char* name : {"out.txt", "out_1.txt", "out_2.txt", "plain.txt"}) {
      EXPECT_FALSE(exists(dir_ + "/" + name)) << name;
    }
  }
}

}  // namespace
