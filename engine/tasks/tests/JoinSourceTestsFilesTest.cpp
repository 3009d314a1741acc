// Source-name (ALIAS) tests in the selections of a join's targets, through the command program: a
// joined record holds a record of each side present, so a test of a side's source holds for the
// joined records that hold that side. An outer join against python3's join of the same files.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Left lines: a 6-digit key and 4 letters; right lines: a 6-digit key and 6 letters; keys unique
// on each side, about half on both. Writes, in key order, each joined record's left letters (4
// blanks without a left record) and its right letters (6 blanks without a right one): all of
// them (all.want), those holding a right record, no left record, both, no right record.
const char kGenerator[] = R"(
import random
random.seed(49)
L = 'abcdefghijklmnopqrstuvwxyz'
w = lambda k: ''.join(random.choice(L) for _ in range(k))
left = {k: w(4) for k in random.sample(range(100000, 200000), 3000)}
right = {k: w(6).upper() for k in random.sample(range(100000, 200000), 2000)}
for k in random.sample(sorted(left), 1500):
    right[k] = w(6).upper()
def out(name, lines):
    with open(name, 'w') as f:
        f.writelines(l + '\n' for l in lines)
out('l.txt', [str(k) + v for k, v in left.items()])
out('r.txt', [str(k) + v for k, v in right.items()])
rows = [(k in left, k in right, left.get(k, '    ') + right.get(k, '      '))
        for k in sorted(set(left) | set(right))]
out('holds_right.want', [t for l, r, t in rows if r])
out('right_only.want', [t for l, r, t in rows if r and not l])
out('paired.want', [t for l, r, t in rows if r and l])
out('left_only.want', [t for l, r, t in rows if l and not r])
out('all.want', [t for l, r, t in rows])
)";

class JoinSourceTests : public TalvaneDirectoryTest {};

TEST_F(JoinSourceTests, ATestOfASidesSourceHoldsForTheJoinedRecordsHoldingThatSide) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string sides =
      "/INFILE l.txt ALIAS lft STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4\n"
      "/JOINKEYS lk\n"
      "/INFILE r.txt ALIAS rgt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n"
      "/JOINKEYS rk\n/JOIN UNPAIRED\n";
  struct Case {
    const char* condition;
    const char* selection;
    const char* want;
  };
  const Case cases[] = {
      {"ALIAS EQ rgt", "INCLUDE", "holds_right.want"},
      {"ALIAS NE lft", "INCLUDE", "right_only.want"},
      {"ALIAS EQ lft AND ALIAS EQ rgt", "INCLUDE", "paired.want"},
      {"ALIAS EQ rgt", "OMIT", "left_only.want"},
      {"ALIAS EQ lft OR ALIAS EQ rgt", "INCLUDE", "all.want"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selection) + " " + c.condition);
    std::string log;
    ASSERT_EQ(run(sides + "/CONDITION c " + c.condition +
                      "\n/OUTFILE out.txt STREAM LF OVERWRITE\n"
                      "/REFORMAT LEFTSIDE:lv, RIGHTSIDE:rv\n/" + c.selection + " c\n",
                  &log),
              0)
        << log;
    const std::string got = readFile(dir_ + "/out.txt");
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted): " << got.substr(0, 200);
  }
}

}  // namespace TALVANE_UNITY_ID
