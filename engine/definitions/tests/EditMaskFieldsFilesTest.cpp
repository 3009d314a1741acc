// Fields derived through a numeric edit mask, run end to end through the command program: the
// mask's text is character data, so a key sorts it, a condition compares it and an input reformat
// keeps it as that text, byte by byte, as python3 does with the same texts. A number against such
// a field is refused before the run (CMIC), as against any character field.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt (an edited number of two decimals at 1, an id at 11) and, for each case of the
// table below, its want file. A sign shown in parentheses or as a leading "+" or "-" orders the
// texts otherwise than the numbers (a blank before "(", "+" before "-").
const char kGenerator[] = R"(
import random
random.seed(43)
rows = []
for i in range(60000):
    v = random.randint(-99999, 99999)
    rows.append((v, 'r%05d' % i))
def paren(v):
    t = '%6.2f' % (abs(v) / 100)
    return '(' + t + ')' if v < 0 else ' ' + t + ' '
def signed(v):
    return ('-' if v < 0 else '+') + '%6.2f' % (abs(v) / 100)
def write(name, lines):
    with open(name, 'w') as f:
        f.writelines(line + '\n' for line in lines)
write('in.txt', ['%9.2f %s' % (v / 100, i) for v, i in rows])
write('byparen.txt', [paren(v) + i for v, i in sorted(rows, key=lambda r: paren(r[0]))])
write('bysigneddown.txt', [i + signed(v) for v, i in
                           sorted(rows, key=lambda r: signed(r[0]), reverse=True)])
write('parenbelow.txt', ['%9.2f %s' % (v / 100, i) for v, i in rows if paren(v) < ' 500.00 '])
write('signedabove.txt', [signed(v) + i for v, i in rows if signed(v) > '+500.00'])
)";

constexpr const char* kInput =
    "/INFILE in.txt STREAM LF\n/FIELDS n 1 EN 9, id 11 CHARACTER 6\n"
    "/DERIVEDFIELD p n (PZZ9V99)\n/DERIVEDFIELD s n (+ZZ9V99)\n";

class EditMaskFields : public TalvaneDirectoryTest {};

TEST_F(EditMaskFields, KeysConditionsAndKeptCopiesReadTheMasksText) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  struct Case {
    std::string statements;
    const char* want;
  };
  const Case cases[] = {
      {"/KEYS p\n/REFORMAT p, id\n", "byparen.txt"},
      {"/KEYS p\n/REFORMAT p, id\n" + sortwork, "byparen.txt"},
      // Kept by the input reformat, the field is read back where its copy now lies.
      {"/REFORMAT id, s\n/KEYS s DESCENDING\n", "bysigneddown.txt"},
      {"/CONDITION c p LT \" 500.00 \"\n/INCLUDE c\n/COPY\n", "parenbelow.txt"},
      {"/CONDITION c s GT \"+500.00\"\n/REFORMAT s, id\n/INCLUDE c\n/COPY\n", "signedabove.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(kInput + c.statements + "/OUTFILE out.txt STREAM LF OVERWRITE\n", &log,
                  "LC_ALL=C"),
              0)
        << log;
    EXPECT_GT(readFile(dir_ + "/" + c.want).size(), 100000u);
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt " + c.want), 0)
        << "output differs from python's";
    if (c.statements.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
}

TEST_F(EditMaskFields, ANumberAgainstTheMasksTextIsRefusedBeforeTheRun) {
  writeFile(dir_ + "/in.txt", "   -12.50 r00001\n");
  for (const char* condition : {"p GT 500", "0 LE s"}) {
    SCOPED_TRACE(condition);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    EXPECT_EQ(run(std::string(kInput) + "/CONDITION c " + condition +
                      "\n/INCLUDE c\n/COPY\n/OUTFILE out.txt STREAM LF\n",
                  &log, "LC_ALL=C"),
              2)
        << log;
    EXPECT_NE(log.find("(CMIC)"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

}  // namespace TALVANE_UNITY_ID
