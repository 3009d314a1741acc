// Tasks that need a statement or feature the engine does not have yet end with message 1402
// and a line that names it, run through the command program.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class NotBuiltTask : public TalvaneDirectoryTest {};

TEST_F(NotBuiltTask, TheMessageNamesWhatIsNotBuilt) {
  writeFile(dir_ + "/a.txt", "a 1\nb 2\n");
  writeFile(dir_ + "/b.txt", "a x\nc y\n");
  writeFile(dir_ + "/s.txt", "1.5E+02   x\n");
  writeFile(dir_ + "/h1.csv", "A,B\na,1\n");
  writeFile(dir_ + "/h3.csv", "K\na\n");
  struct Case {
    const char* task;
    const char* named;
    const char* environment = "";
  };
  const Case cases[] = {
      {"/INFILE a.txt STREAM LF /FIELDS k1 1 CHARACTER 1 /JOINKEYS k1"
       " /INFILE b.txt STREAM LF /FIELDS k2 1 CHARACTER 1 /JOINKEYS k2"
       " /OUTFILE out.txt STREAM LF OVERWRITE /REFORMAT RECORDNUMBER, LEFTSIDE:k1\n",
       "not built: join target items other than the fields of a side"},
      // The right side's header lacks the key's name: its records would be sorted by another
      // field than the one the pairing reads.
      {"/HEADER n1 1 RECORDS NAMESRECORD 1 LAYOUT l1 /HEADER n3 1 RECORDS NAMESRECORD 1 LAYOUT l3"
       " /INFILE h1.csv STREAM LF FIELDSEPARATOR ',' HEADER n1 LAYOUT l1 /JOINKEYS A"
       " /INFILE h3.csv STREAM LF FIELDSEPARATOR ',' HEADER n3 LAYOUT l3 /JOINKEYS A"
       " /OUTFILE out.txt STREAM LF OVERWRITE /REFORMAT LEFTSIDE:A, RIGHTSIDE:K\n",
       "not built: join keys the header of their side's source does not name"},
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
