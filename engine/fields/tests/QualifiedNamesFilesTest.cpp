// Names qualified by their layout ("r2.a", "l1.A") through the command program: the field of that
// layout, not the first field of the name. Two record layouts place a name at different bytes;
// two sources' headers place it in different fields, where the name qualified by one header's
// layout is that source's field alone (empty in the other source's records) and pairs a join's
// sides by their own fields, as the unqualified name does on each side. python3 is the oracle.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes fixed.txt (10-byte records: r1 puts a at bytes 1-4, r2 at bytes 7-10), s0.csv (header
// A,B,C) and s1.txt (header C;A;B) of 5-letter values, A unique within each source, and what
// each task of the test writes.
const char kGenerator[] = R"(
import random
random.seed(3307)
word = lambda n: ''.join(random.choice('abcdef') for _ in range(n))
fixed = [word(10) for _ in range(3000)]
top = max(sorted(set(r[6:] for r in fixed)), key=lambda a: sum(r[6:] == a for r in fixed))
def out(name, lines):
    with open(name, 'w') as f:
        f.writelines(l + '\n' for l in lines)
out('fixed.txt', fixed)
out('top.txt', [top])
out('fixed_reformat.want', [r[6:] + r[:4] for r in fixed])
out('fixed_sorted.want', sorted(fixed, key=lambda r: r[6:]))
out('fixed_picked.want', [r for r in fixed if r[6:] == top])
keys = random.sample(range(10000, 99999), 4000)
s0 = [{'A': 'k%d' % k, 'B': word(5), 'C': word(5)} for k in keys[:2500]]
s1 = [{'A': 'k%d' % k, 'B': word(5), 'C': word(5)} for k in keys[1500:]]
for r in s0[:40] + s1[:40]:
    r['B'] = 'bbbbb'
out('s0.csv', ['A,B,C'] + [','.join(r[n] for n in 'ABC') for r in s0])
out('s1.txt', ['C;A;B'] + [';'.join(r[n] for n in 'CAB') for r in s1])
out('names.want', ['|'.join([r['A'], r['A'], '']) for r in s0] +
                  ['|'.join([r['A'], '', r['A']]) for r in s1])
out('picked.want', [r['A'] for r in s1 if r['B'] == 'bbbbb'])
rows = [('', r['A']) for r in s0] + [(r['A'], r['A']) for r in s1]
out('sorted.want', [a for _, a in sorted(rows, key=lambda p: p[0])])
right = {r['A']: r for r in s1}
out('join.want', [r['B'] + right[r['A']]['C'] for r in sorted(s0, key=lambda r: r['A'])
                  if r['A'] in right])
# The sides in key order, the right side's keys in capitals: only a folded compare pairs them.
ordered = sorted(s0, key=lambda r: r['A'])
out('s0s.csv', ['A,B,C'] + [','.join(r[n] for n in 'ABC') for r in ordered])
out('s1u.txt', ['C;A;B'] + [';'.join([r['C'], r['A'].upper(), r['B']])
                            for r in sorted(s1, key=lambda r: r['A'])])
out('folded.want', [r['B'] + right[r['A']]['C'] for r in ordered if r['A'] in right])
)";

const char kLayouts[] =
    "/RECORDLAYOUT r1 { a CHARACTER 4, b CHARACTER 6 }\n"
    "/RECORDLAYOUT r2 { b CHARACTER 6, a CHARACTER 4 }\n"
    "/INFILE fixed.txt STREAM LF\n";

const char kHeaders[] =
    "/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT l0\n"
    "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n";

class QualifiedNamesFiles : public TalvaneDirectoryTest {};

TEST_F(QualifiedNamesFiles, AQualifiedNameIsTheFieldOfItsLayout) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  std::string top = readFile(dir_ + "/top.txt");
  top.resize(4);
  const std::string sources = std::string(kHeaders) +
                              "/INFILE s0.csv STREAM LF FIELDSEPARATOR ',' HEADER h0 LAYOUT l0\n"
                              "/INFILE s1.txt STREAM LF FIELDSEPARATOR ';' HEADER h1 LAYOUT l1\n";
  const char* target = "/OUTFILE out.txt STREAM LF OVERWRITE '|'\n";
  struct Case {
    const char* what;
    std::string task;
    const char* want;
  };
  const Case cases[] = {
      {"reformat by two layouts",
       std::string(kLayouts) +
           "/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT r2.a, r1.a\n",
       "fixed_reformat.want"},
      {"keys of the second layout",
       std::string(kLayouts) + "/KEYS r2.a\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
       "fixed_sorted.want"},
      {"condition on the second layout",
       std::string(kLayouts) + "/COPY\n/CONDITION c r2.a EQ \"" + top +
           "\"\n/OUTFILE out.txt STREAM LF OVERWRITE\n/INCLUDE c\n",
       "fixed_picked.want"},
      // A is each record's own source's A; l0.A and l1.A are those sources' alone.
      {"header names qualified by their layouts",
       sources + "/COPY\n" + target + "/REFORMAT A, l0.A, l1.A\n", "names.want"},
      {"condition on a header name qualified by its layout",
       sources + "/COPY\n/CONDITION c l1.B EQ \"bbbbb\"\n" + target + "/INCLUDE c /REFORMAT A\n",
       "picked.want"},
      {"keys of a header name qualified by its layout",
       sources + "/KEYS l1.A\n" + target + "/REFORMAT A\n", "sorted.want"},
      {"join keys and items qualified by their sides' layouts",
       std::string(kHeaders) +
           "/INFILE s0.csv STREAM LF FIELDSEPARATOR ',' HEADER h0 LAYOUT l0 /JOINKEYS l0.A\n"
           "/INFILE s1.txt STREAM LF FIELDSEPARATOR ';' HEADER h1 LAYOUT l1 /JOINKEYS l1.A\n"
           "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT LEFTSIDE:l0.B, RIGHTSIDE:l1.C\n",
       "join.want"},
      // Unqualified, each side's name is its own source's: the right side's A is its field 2.
      {"join keys and items of each side's own header",
       std::string(kHeaders) +
           "/INFILE s0.csv STREAM LF FIELDSEPARATOR ',' HEADER h0 LAYOUT l0 /JOINKEYS A\n"
           "/INFILE s1.txt STREAM LF FIELDSEPARATOR ';' HEADER h1 LAYOUT l1 /JOINKEYS A\n"
           "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT LEFTSIDE:B, RIGHTSIDE:C\n",
       "join.want"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    ASSERT_EQ(run(c.task, &log), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted): " << got.substr(0, 200);
  }
}

// A header name joined to a key with a collating sequence takes that sequence: the key compared
// is a value over the name, and it reads the field the right source's own header places (its
// second), not the first header's. The sides come in key order; the merge join runs in threads
// and inline.
TEST_F(QualifiedNamesFiles, AJoinKeyTakingItsPartnersSequenceReadsItsOwnHeadersField) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string task =
      std::string("/COLLATINGSEQUENCE f ASCII FOLDED\n") + kHeaders +
      "/INFILE s0s.csv STREAM LF FIELDSEPARATOR ',' HEADER h0 LAYOUT l0\n"
      "/DELIMITEDRECORDLAYOUT ll { la CHARACTER f, lb, lc } /JOINKEYS SORTED la\n"
      "/INFILE s1u.txt STREAM LF FIELDSEPARATOR ';' HEADER h1 LAYOUT l1 /JOINKEYS SORTED A\n"
      "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT LEFTSIDE:lb, RIGHTSIDE:C\n";
  const std::string want = readFile(dir_ + "/folded.want");
  for (const char* method : {"", "TLV_HIGH_SPEED_JOIN=7"}) {
    SCOPED_TRACE(method);
    std::string log;
    ASSERT_EQ(run(task, &log, method), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted): " << got.substr(0, 200);
  }
}

// A qualifier that names no layout of the field is no field: 297, as for a name not defined.
TEST_F(QualifiedNamesFiles, AQualifierOfNoLayoutOfTheNameIsNotDefined) {
  writeFile(dir_ + "/fixed.txt", "abcdefghij\n");
  std::string log;
  EXPECT_EQ(run(std::string(kLayouts) + "/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n"
                "/REFORMAT r3.a\n", &log), 2);
  EXPECT_NE(log.find("(FLND) the referenced field \"a\" is not defined"), std::string::npos)
      << log;
}

}  // namespace TALVANE_UNITY_ID
