// The parser's stacks through the command program: a condition nested to half the largest stack
// defines and selects, one nested past it ends the task with VALIDERR and no output.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class NestingDepthFiles : public TalvaneDirectoryTest {};

TEST_F(NestingDepthFiles, AConditionDeeperThanTheStacksEndsTheTaskWithValiderr) {
  writeFile(dir_ + "/in.txt", "a\nb\na\n");
  struct Case {
    int depth;
    int status;
    const char* output;  // null: no output file
  };
  const Case cases[] = {{5000, 0, "a\na\n"}, {10001, 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    shell("rm -f '" + dir_ + "/out.txt'");
    const std::string condition =
        std::string(static_cast<size_t>(c.depth), '(') + "a EQ \"a\"" +
        std::string(static_cast<size_t>(c.depth), ')');
    std::string log;
    EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 1\n/COPY\n/CONDITION c " +
                      condition + "\n/INCLUDE c\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              c.status)
        << log.substr(0, 2000);
    if (c.output != nullptr) {
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.output);
    } else {
      EXPECT_NE(log.find("(VALIDERR) Talvane encountered an error during task validation"),
                std::string::npos)
          << log.substr(0, 2000);
      EXPECT_FALSE(exists(dir_ + "/out.txt"));
    }
  }
}

}  // namespace TALVANE_UNITY_ID
