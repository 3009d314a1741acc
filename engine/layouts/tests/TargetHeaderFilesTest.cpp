// Header records of delimited targets through the command program: the names of the fields a
// reformat writes go first, separated and enclosed as the data; reformats that cannot name
// their fields in one record refuse the header before the run.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class TargetHeaderFiles : public TalvaneDirectoryTest {
 protected:
  // The task over in.csv with a HEADER target o written by the reformat.
  int runHeader(const std::string& definitions, const std::string& reformat, std::string* log) {
    return run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n" + definitions +
                   "\n/COPY\n/OUTFILE o STREAM LF \",\" HEADER\n" + reformat + "\n",
               log);
  }
};

TEST_F(TargetHeaderFiles, TheNamesOfAListsFieldsGoFirst) {
  writeFile(dir_ + "/in.csv", "a,b,c\nd,e,f\n");
  std::string log;
  ASSERT_EQ(runHeader("/DELIMITEDRECORDLAYOUT rec { f1, f2, f3 }", "/REFORMAT f3, f1", &log), 0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/o"), "f3,f1\nc,a\nf,d\n");
}

TEST_F(TargetHeaderFiles, ReformatsThatCannotNameTheirFieldsRefuseTheHeader) {
  writeFile(dir_ + "/in.csv", "a,b,c,d\n");
  struct Case {
    const char* definitions;
    const char* reformat;
    const char* message;
  };
  const Case cases[] = {
      {"/RECORDLAYOUT rec { a 2, b 2 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec",
       "/REFORMAT LAYOUT out",
       "(IVRFTHDR) Header used in target \"o\" when delimited reformat is not specified."},
      {"/DELIMITEDRECORDLAYOUT rec { f1, g { f2, f3 } }\n"
       "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec",
       "/REFORMAT LAYOUT out",
       "(IVFLDHDR) Header used in target \"o\" when reformat has composite or array fields."},
      {"/FIELDS f1 1:, f2 2: - 3:", "/REFORMAT f1, f2", "(IVFLDHDR)"},
      {"/DELIMITEDRECORDLAYOUT rec { f1, f2, f3 }", "/REFORMAT rec.f1, f3",
       "(IVCHRHDR) Header used in target \"o\" when reformat field name has invalid \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string log;
    EXPECT_EQ(runHeader(c.definitions, c.reformat, &log), 2) << log;
    const size_t at = log.find(c.message);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(c.message, at + 1), std::string::npos) << "reported twice\n" << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

}  // namespace TALVANE_UNITY_ID
