// Layouts of join targets end to end through the command program: a dynamic or mapped layout
// whose fields are the sides' fields writes each joined record as the sides hold them (checked
// against python3's join of the same files, and against the same join with the fields listed),
// and a layout that would convert a side's field stops the run naming what is not built.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class JoinSideLayoutFiles : public TalvaneDirectoryTest {
 protected:
  // Left lines: a 6-digit key and 4 letters; right lines: a 6-digit key and 6 letters. Keys are
  // unique on each side, some on both; inner.want is python3's inner join in key order: the
  // left letters, then the right ones.
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(5)\n"
                    "L='abcdefghijklmnopqrstuvwxyz'\n"
                    "w=lambda k: ''.join(random.choice(L) for _ in range(k))\n"
                    "left={k: w(4) for k in random.sample(range(100000, 200000), 3000)}\n"
                    "right={k: w(6).upper() for k in random.sample(range(100000, 200000), 3000)}\n"
                    "for k in random.sample(sorted(left), 1500): right[k] = w(6).upper()\n"
                    "out=lambda n, t: open(n,'w').write(''.join(x+'\\\\n' for x in t))\n"
                    "out('l.txt', [str(k)+v for k, v in left.items()])\n"
                    "out('r.txt', [str(k)+v for k, v in right.items()])\n"
                    "out('inner.want', [left[k]+right[k] for k in sorted(set(left) & set(right))])"
                    "\""),
              0);
  }
  static std::string task(const std::string& join, const std::string& layouts,
                          const std::string& reformat) {
    return "/INFILE l.txt STREAM LF\n/FIELDS lk 1 CHARACTER 6, lv 7 CHARACTER 4\n/JOINKEYS lk\n"
           "/INFILE r.txt STREAM LF\n/FIELDS rk 1 CHARACTER 6, rv 7 CHARACTER 6\n/JOINKEYS rk\n" +
           join + layouts + "/OUTFILE o STREAM LF OVERWRITE\n/REFORMAT " + reformat + "\n";
  }
};

constexpr const char* kDynamic =
    "/RECORDLAYOUT rec { a 4, b 6 }\n"
    "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec "
    "MODIFICATION out.a REPLACEWITH LEFTSIDE:lv, out.b REPLACEWITH RIGHTSIDE:rv\n";
constexpr const char* kMapped = "/RECORDLAYOUT tgt { x 4, y 6 }\n";
constexpr const char* kMappings = "LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:lv, tgt.y EQ RIGHTSIDE:rv";

TEST_F(JoinSideLayoutFiles, ALayoutOfTheSidesFieldsWritesThemAsTheSidesHoldThem) {
  struct Case {
    const char* join;
    const char* layouts;
    const char* reformat;
  };
  const Case cases[] = {
      {"", kDynamic, "LAYOUT out"},
      {"", kMapped, kMappings},
      // A side's field named among the base layout's fields, and a moved one.
      {"", "/RECORDLAYOUT rec { a 4, b 6 }\n/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec "
           "MODIFICATION out.b REPLACEWITH LEFTSIDE:lv, out.a REPLACEWITH RIGHTSIDE:rv, "
           "out.rv MOVEAFTER out.lv\n",
       "LAYOUT out"},
      // Records of one side alone: the missing side's fields are filled as for listed fields.
      {"/JOIN UNPAIRED\n", kDynamic, "LAYOUT out"},
      {"/JOIN UNPAIRED LEFTSIDE\n", kMapped, kMappings},
      {"/JOIN UNPAIRED RIGHTSIDE ONLY\n", kDynamic, "LAYOUT out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.join) + c.layouts + c.reformat);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task(c.join, "", "LEFTSIDE:lv, RIGHTSIDE:rv"), &log), 0) << log;
    const std::string listed = readFile(dir_ + "/o");
    if (c.join[0] == '\0') EXPECT_EQ(listed, readFile(dir_ + "/inner.want"));
    shell("rm -f '" + dir_ + "/o'");
    ASSERT_EQ(run(task(c.join, c.layouts, c.reformat), &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/o"), listed);
  }
}

TEST_F(JoinSideLayoutFiles, ALayoutThatConvertsASidesFieldStopsNamingWhatIsNotBuilt) {
  struct Case {
    std::string task;
    const char* message;
  };
  const Case cases[] = {
      {task("", "/RECORDLAYOUT tgt { x 5, y 6 }\n",
            "LAYOUT tgt MAPPINGS tgt.x EQ LEFTSIDE:lv, tgt.y EQ RIGHTSIDE:rv"),
       "not built: join sides in a mapped layout that converts their values"},
      {task("", "/DELIMITEDRECORDLAYOUT rec { a, b }\n/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec "
                "MODIFICATION out.a REPLACEWITH LEFTSIDE:lv, out.b REPLACEWITH RIGHTSIDE:rv\n",
            "LAYOUT out"),
       "not built: join sides in a dynamic layout that converts, encloses or delimits them"},
      // A side's field outside a join, as for a listed item.
      {"/INFILE l.txt STREAM LF\n/FIELDS lv 7 CHARACTER 4\n/RECORDLAYOUT rec { a 4 }\n"
       "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec MODIFICATION out.a REPLACEWITH LEFTSIDE:lv\n"
       "/COPY\n/OUTFILE o STREAM LF\n/REFORMAT LAYOUT out\n",
       "not built: fields of a join side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string log;
    shell("rm -f '" + dir_ + "/o'");
    EXPECT_EQ(run(c.task, &log), 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

}  // namespace TALVANE_UNITY_ID
