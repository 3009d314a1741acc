// Names written with subscripts wherever a field stands (keys, reformat items, conditions), run
// end to end through the command program: the occurrence chosen is the bytes python3 slices
// from the same lines, a sort by it python3's stable order; subscripts that do not fit the
// field's array, or a name not defined, refuse the task with the name as written. A date
// component written after a field is that field's date in the component's parts; a name not
// defined is reported once however often the task uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class SubscriptedReferencesFiles : public TalvaneDirectoryTest {};

TEST_F(SubscriptedReferencesFiles, AnOccurrenceStandsWhereAFieldStands) {
  writeFile(dir_ + "/gen.py", R"(
import random
random.seed(66)
lines = [''.join(random.choice('abcdefgh') for _ in range(4)) for _ in range(5000)]
open('in.txt', 'w').writelines(l + '\n' for l in lines)
open('keys.txt', 'w').writelines(l + '\n' for l in sorted(lines, key=lambda l: l[2]))
open('items.txt', 'w').writelines(l[3] + l[1] + '\n' for l in lines)
open('selected.txt', 'w').writelines(l + '\n' for l in lines if l[2] == 'c')
)");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string input = "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { h 1, a 1 REPEAT 3 }\n";
  struct Case {
    const char* statements;
    const char* oracle;
  };
  const Case cases[] = {
      {"/KEYS a[2]\n/OUTFILE out.txt STREAM LF OVERWRITE\n", "keys.txt"},
      {"/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT a[3], a[1]\n", "items.txt"},
      {"/COPY\n/CONDITION isC a[2] EQ \"c\"\n/INCLUDE isC\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
       "selected.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    std::string log;
    ASSERT_EQ(run(input + c.statements, &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/" + c.oracle))
        << "the output differs from python3's";
  }
}

TEST_F(SubscriptedReferencesFiles, SubscriptsThatDoNotFitRefuseTheTask) {
  writeFile(dir_ + "/in.txt", "xabc\n");
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"a[4]", "(IDXER) field reference \"a[4]\" references a subscript which is larger"},
      {"h[1]", "(SUBOF) field reference \"h[1]\" contains too many subscripts"},
      {"b[1]", "(FLND) the referenced field \"b[1]\" is not defined"},
      {"v[1]", "(SUBOF) field reference \"v[1]\" contains too many subscripts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { h 1, a 1 REPEAT 3 }\n"
                              "/DERIVEDFIELD v h 1 CHARACTER\n/KEYS ") +
                      c.keys + "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              2)
        << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

TEST_F(SubscriptedReferencesFiles, DateComponentsAndNamesNotDefined) {
  writeFile(dir_ + "/in.txt", "2024-03-05 10:11:12 ab\n");
  struct Case {
    const char* items;
    const char* message;  // the one line the task is refused with
  };
  const std::string fields = "/INFILE in.txt STREAM LF\n/FIELDS x 1 DATETIME (YEAR-MM0-DD0 "
                             "HH0:MI0:SE0) 19, c 21 CHARACTER 2, y 1 DATETIME (YEAR-MM0-DD0) 10\n"
                             "/COPY\n/REFORMAT ";
  // A component of a date field is the field's date written in the component's parts.
  const struct {
    const char* items;
    const char* line;
  } components[] = {{"x.YEAR", "2024"}, {"x.month", "03"}, {"x.TIME, y.DAY", "10:11:1205"}};
  for (const auto& c : components) {
    SCOPED_TRACE(c.items);
    std::string log;
    ASSERT_EQ(run(fields + c.items + "\n/OUTFILE out.txt STREAM LF OVERWRITE\n", &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), std::string(c.line) + "\n");
  }
  std::remove((dir_ + "/out.txt").c_str());
  const Case cases[] = {
      // A component the field's mask does not hold.
      {"y.HOUR", "(DATECOMPNOTAV) date component not available in field"},
      // A component of a field that is no date, and of a name not defined.
      {"c.YEAR", "(COMPNOTDATETIMEFLD)"},
      {"nosuch.YEAR", "(FLND) the referenced field \"YEAR\" is not defined"},
      // A name the task uses twice is reported once.
      {"zz, c, zz", "(FLND) the referenced field \"zz\" is not defined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    std::string log;
    const std::string task = fields + c.items + "\n/OUTFILE out.txt STREAM LF\n";
    EXPECT_EQ(run(task, &log), 2) << log;
    const size_t at = log.find(c.message);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(c.message, at + 1), std::string::npos) << "reported twice:\n" << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

}  // namespace TALVANE_UNITY_ID
