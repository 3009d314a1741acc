// Targets that reformat their records, run end to end through the command program: fields of
// the record as read laid out in the order /REFORMAT lists them, in stream, fixed and variable
// targets and per selection group (hand-made expected bytes), records that end inside a field,
// and a larger sort whose output is what GNU sort and awk make of the same lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class ReformatFiles : public TalvaneDirectoryTest {};

TEST_F(ReformatFiles, EachOrganisationGetsTheListedFieldsInTheirOrder) {
  // Sorted by the 3 bytes at 5: "mm" ends before them (blanks), then "ef1", then "vu2".
  writeFile(dir_ + "/in.txt", "zyxwvu2\nabcdef1\nmm\n");
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS f1 1 CHARACTER 2, f2 3 CHARACTER 2, f3 5 CHARACTER 3\n"
      "/CONDITION isAB f1 EQ \"ab\"\n/CONDITION isZY f1 EQ \"zy\"\n/KEYS f3\n";
  struct Case {
    const char* what;
    const char* target;
    std::string bytes;
    int status;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"stream, the adjacent f1 and f2 as one copy", "/OUTFILE out STREAM LF\n/REFORMAT f3, f1, f2\n",
       "   mm  \nef1abcd\nvu2zyxw\n", 0},
      {"fixed of the reformat's length", "/OUTFILE out 5 FIXED\n/REFORMAT f3, f1\n",
       "   mmef1abvu2zy", 0},
      {"fixed longer than the reformat: padded, with warnings", "/OUTFILE out 6 FIXED\n/REFORMAT f2, f1\n",
       "  mm  cdab  xwzy  ", 0},
      {"variable behind a 2-byte length", "/OUTFILE out VARIABLE\n/REFORMAT 6 CHARACTER 2, f1\n",
       "\0\4  mm\0\4f1ab\0\4u2zy"s, 0},
      {"a field repeated", "/OUTFILE out STREAM LF\n/REFORMAT f1, f1\n",
       "mmmm\nabab\nzyzy\n", 0},
      {"a group's own list; a group without one keeps the record",
       "/OUTFILE out STREAM LF\n/INCLUDE isAB\n/REFORMAT f2, f1\n/INCLUDE isZY\n",
       "cdab\nzyxwvu2\n", 0},
      {"a group without a list takes the target's",
       "/OUTFILE out STREAM LF\n/REFORMAT f3\n/INCLUDE isAB\n/REFORMAT f2, f1\n/INCLUDE ALL\n",
       "   \ncdab\nvu2\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(fields + c.target, &log), c.status) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
    if (std::string(c.target).find("6 FIXED") != std::string::npos) {
      EXPECT_NE(log.find("(RPADD) record 1 to target 1 (length 4) is padded to the minimum length (6)"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(ReformatFiles, ASortedAndSelectedReformatMatchesGnuSortAndAwk) {
  std::mt19937 rng(23);
  std::string lines;
  for (int r = 0; r < 40000; ++r) {
    std::string line;
    for (int i = 0; i < 12; ++i) line += static_cast<char>('A' + rng() % 26);
    lines += line + std::to_string(r) + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3, b 4 CHARACTER 4, "
                "c 8 CHARACTER 5\n/CONDITION notB a GT \"B\"\n/KEYS b, a\n"
                "/OUTFILE out STREAM LF\n/REFORMAT c, b, a\n/INCLUDE notB\n",
                &log),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && awk 'substr($0,1,3) > \"B\"' in.txt | "
                  "LC_ALL=C sort -s -k1.4,1.7 -k1.1,1.3 | "
                  "awk '{print substr($0,8,5) substr($0,4,4) substr($0,1,3)}' > expected"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out") == readFile(dir_ + "/expected")) << "output differs";
}

TEST_F(ReformatFiles, AnItemTheRunCannotBuildEndsItWithoutAnOutput) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF\n"
                "/REFORMAT RECORDNUMBER\n",
                &log),
            2)
      << log;
  EXPECT_NE(log.find("(CALLNOTAPPLICABLE)"), std::string::npos) << log;
  EXPECT_FALSE(exists(dir_ + "/out"));
}

}  // namespace
