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
      // An XML target's document is written from the records the join lays out: a join's XML
      // target partitioned by conditions would need its writer to build the document's records.
      {"/INFILE a.txt STREAM LF /FIELDS k1 1 CHARACTER 1 /JOINKEYS k1"
       " /INFILE b.txt STREAM LF /FIELDS k2 1 CHARACTER 1, v2 3 CHARACTER 1 /JOINKEYS k2"
       " /JOIN UNPAIRED /CONDITION c LEFTSIDE:k1 = \"a\" /RECORDLAYOUT rec { R { a 1, b 1 } }"
       " /DYNAMICLAYOUT D XML BASELAYOUT rec"
       " MODIFICATION D.R.a REPLACEWITH LEFTSIDE:k1, D.R.b REPLACEWITH RIGHTSIDE:v2"
       " /PARTITION p BYCONDITION c /OUTFILE out.xml XML ENCODING UTF-8 OVERWRITE PARTITION p"
       " /REFORMAT LAYOUT D\n",
       "not built: partitions of a join's XML target by conditions, or by bytes with record "
       "numbers within each"},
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
