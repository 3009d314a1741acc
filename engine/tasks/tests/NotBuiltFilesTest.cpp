// Tasks that need a statement or feature the engine does not have yet end with message 1402
// and a line that names it, run through the command program.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class NotBuiltTask : public TalvaneDirectoryTest {};

TEST_F(NotBuiltTask, TheMessageNamesWhatIsNotBuilt) {
  struct Case {
    const char* task;
    const char* named;
    const char* environment = "";
  };
  writeFile(dir_ + "/a.txt", "a 1\nb 2\n");
  writeFile(dir_ + "/b.txt", "a x\nc y\n");
  const Case cases[] = {
      // The writer of a join's target partitioned by conditions lays every record out by one
      // build; groups of the target taking records by different reformats would need one each.
      {"/INFILE a.txt STREAM LF /FIELDS k1 1 CHARACTER 1 /JOINKEYS k1"
       " /INFILE b.txt STREAM LF /FIELDS k2 1 CHARACTER 1 /JOINKEYS k2 /JOIN UNPAIRED"
       " /CONDITION c LEFTSIDE:k1 = \"a\" /CONDITION d RIGHTSIDE:k2 = \"c\""
       " /PARTITION p BYCONDITION c /OUTFILE out.txt STREAM LF OVERWRITE PARTITION p"
       " /INCLUDE c /REFORMAT LEFTSIDE:k1 /INCLUDE d /REFORMAT RIGHTSIDE:k2\n",
       "not built: partitions of a join's target by conditions, or by bytes with record "
       "numbers within each, whose record groups lay their records out by different "
       "reformats"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    std::string log;
    EXPECT_EQ(run(c.task, &log, c.environment), 2) << log;
    const size_t at = log.find("(CALLNOTAPPLICABLE) an unexpected subroutine has been called\n");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(c.named, at), std::string::npos) << log;
  }
}

}  // namespace TALVANE_UNITY_ID
