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
  writeFile(dir_ + "/c.txt", "k,1,2,a\nj,3,4,b\n");
  const Case cases[] = {
      // The join builds the records before the target's partitioner places them by their
      // bytes.
      {"/INFILE a.txt STREAM LF /FIELDS k1 1 CHARACTER 1 /JOINKEYS k1"
       " /INFILE b.txt STREAM LF /FIELDS k2 1 CHARACTER 1 /JOINKEYS k2 /PARTITION p RANDOM"
       " 12 BYTES PARTITIONCOUNT 2 /OUTFILE out.txt STREAM LF OVERWRITE PARTITION p"
       " RECORDNUMBER EACHPARTITION /REFORMAT RECORDNUMBER, LEFTSIDE:k1\n",
       "not built: record numbers within each partition of a join's target whose partitions "
       "take records by their bytes"},
      {"/INFILE a.txt STREAM LF /FIELDS k1 1 CHARACTER 1 /JOINKEYS k1"
       " /INFILE b.txt STREAM LF /FIELDS k2 1 CHARACTER 1 /JOINKEYS k2 /PARTITION p RANDOM"
       " PARTITIONSIZE 10 BYTES /OUTFILE out.txt STREAM LF OVERWRITE PARTITION p"
       " RECORDNUMBER EACHPARTITION /REFORMAT RECORDNUMBER, LEFTSIDE:k1\n",
       "not built: record numbers within each partition of a join's target whose partitions "
       "take records by their bytes"},
      // An input reformat keeping a delimited field that repeats, alone or in its group.
      {"/INFILE c.txt STREAM LF FIELDSEPARATOR \",\" /DELIMITEDRECORDLAYOUT d { k, v EN REPEAT 2,"
       " t } /REFORMAT k, v /KEYS k /OUTFILE out.txt STREAM LF OVERWRITE\n",
       "not built: keeping a repeated delimited field, or a repeated group of delimited fields, "
       "in an input reformat"},
      {"/INFILE c.txt STREAM LF FIELDSEPARATOR \",\" /DELIMITEDRECORDLAYOUT d { k, g { v EN, w }"
       " REPEAT 2 } /REFORMAT k, g /KEYS k /OUTFILE out.txt STREAM LF OVERWRITE\n",
       "not built: keeping a repeated delimited field, or a repeated group of delimited fields, "
       "in an input reformat"},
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
