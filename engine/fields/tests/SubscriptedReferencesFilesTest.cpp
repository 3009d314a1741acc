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

// Every form a subscripted key can take (a list after the last part, a subscript after each
// part, a group's occurrence, an inner array as a whole, a date period) orders fixed and
// delimited records as GNU sort does by the same bytes, in memory, through sortwork and in a
// merge; a list that does not fit is refused once, with the name as written.
TEST_F(SubscriptedReferencesFiles, KeyFormsOrderAsGnuSortDoes) {
  writeFile(dir_ + "/gen.py", R"(
import random
random.seed(67)
fixed = [random.choice('xy') + ''.join(random.choice('abcd') for _ in range(6)) + '%06d' % i
         for i in range(100000)]
open('in.txt', 'w').writelines(l + '\n' for l in fixed)
rows = [random.choice('pq') + ',' +
        ','.join(''.join(random.choice('abc') for _ in range(random.randint(0, 3)))
                 for _ in range(3)) + ',%05d' % i for i in range(20000)]
open('in.csv', 'w').writelines(l + '\n' for l in rows)
dates = ['%04d-%02d-%02d' % (random.randint(2000, 2003), random.randint(1, 12),
                             random.randint(1, 28)) for _ in range(8000)]
open('dates.txt', 'w').writelines(dates[i] + dates[i + 1] + '%05d\n' % i for i in range(7999))
)");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string fixed =
      "/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { h 1, g { a 1 REPEAT 2 } REPEAT 3, seq 6 }\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n";
  struct Case {
    std::string task;
    const char* gnuKeys;
    const char* files;
  };
  const Case cases[] = {
      {fixed + "/KEYS a[2,1]\n", "-k1.4,1.4", "in.txt"},
      {fixed + "/KEYS g[3].a[2] DESCENDING, h\n", "-k1.7,1.7r -k1.1,1.1", "in.txt"},
      {fixed + "/KEYS g.a[1,2]\n", "-k1.3,1.3", "in.txt"},
      {fixed + "/KEYS a[2]\n", "-k1.4,1.5", "in.txt"},  // the inner array of the second g
      {fixed + "/KEYS g[2] DESCENDING\n", "-k1.4,1.5r", "in.txt"},
      {sortwork + fixed + "/KEYS a[3,1], a[1,2] DESCENDING\n", "-k1.6,1.6 -k1.3,1.3r",
       "in.txt"},
      {"/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"\n"
       "/DELIMITEDRECORDLAYOUT d { h, v REPEAT 3, seq }\n/KEYS v[3] DESCENDING, v[1]\n",
       "-t, -k4,4r -k2,2", "in.csv"},
      {"/INFILE dates.txt STREAM LF\n"
       "/RECORDLAYOUT r { d DATETIME (YEAR-MM0-DD0) 10 REPEAT 2, seq 5 }\n"
       "/KEYS d[2] BYMONTH DESCENDING\n",
       "-k1.11,1.17r", "dates.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    std::string log;
    ASSERT_EQ(run(c.task + "/OUTFILE out.txt STREAM LF OVERWRITE\n", &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort(c.gnuKeys, c.files))
        << "the order differs from GNU sort's " << c.gnuKeys;
  }
  // Two inputs in the key's order merge as GNU sort merges them.
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -50000 in.txt | LC_ALL=C sort -s -k1.4,1.4 > m1 && "
                  "tail -50000 in.txt | LC_ALL=C sort -s -k1.4,1.4 > m2"),
            0);
  std::string log;
  ASSERT_EQ(run("/INFILE m1 STREAM LF\n/INFILE m2 STREAM LF\n"
                "/RECORDLAYOUT r { h 1, g { a 1 REPEAT 2 } REPEAT 3, seq 6 }\n/MERGE\n"
                "/KEYS g[2].a[1]\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == gnuSort("-m -k1.4,1.4", "m1 m2"));
  std::remove((dir_ + "/out.txt").c_str());
  const struct {
    const char* keys;
    const char* message;
  } refused[] = {
      {"a[4,1]", "(IDXER) field reference \"a[4,1]\" references a subscript which is larger"},
      {"g[2].a[1,1]", "(SUBOF) field reference \"g[2].a[1,1]\" contains too many subscripts"},
      {"a[1,1], a[2,2] DESCENDING, nosuch[1]",
       "(FLND) the referenced field \"nosuch[1]\" is not defined"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.keys);
    ASSERT_EQ(run(fixed + "/KEYS " + c.keys + "\n/OUTFILE out.txt STREAM LF\n", &log), 2) << log;
    const size_t at = log.find(c.message);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(c.message, at + 1), std::string::npos) << "reported twice:\n" << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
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
