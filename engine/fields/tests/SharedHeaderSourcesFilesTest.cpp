// Sources that share a header definition with other sources: each source's records are read
// where its own header names its fields, whether the layout its header defines was first made
// by an earlier source or by itself. A join side, a sort and a copy of many such sources against
// python3 reading each file by its own header.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// gen.py count pattern: writes the left sources m<i>.csv, each with the header of the definition
// the pattern gives it (0 "A,B,C", 1 "C,A,B", 2 "B,C,A"), and two right sources r0.csv (header 1)
// and r1.csv (header 0), so the right side's sources read apart by headers the left side
// defined first. Keys are unique on each side. Writes defs.txt (each left source's definition),
// copy.want (each left record's A,B,C in source order), sort.want (the same in key order),
// join.want (the pairs' left A,B,C and right A,B,C in key order) and own.want (each left
// record's C as the layout g1 names it, empty in records of another header).
const char kGenerator[] = R"(
import random, sys
count, pattern = int(sys.argv[1]), sys.argv[2]
random.seed(5300 + count)
headers = [['A', 'B', 'C'], ['C', 'A', 'B'], ['B', 'C', 'A']]
defs = {'shared': lambda i: 0,
        'alternating': lambda i: i % 2,
        'first own': lambda i: 0 if i == 0 else 1,
        'middle own': lambda i: 1 if i == count // 2 else 0,
        'three': lambda i: i % 3}[pattern]
w = lambda: ''.join(random.choice('abcdefghij') for _ in range(random.randint(1, 6)))
keys = iter(random.sample(range(10000, 99999), count * 5))
def write(name, header, recs):
    with open(name, 'w') as f:
        f.write(','.join(header) + '\n')
        f.writelines(','.join(r[n] for n in header) + '\n' for r in recs)
left = []
for i in range(count):
    recs = [{'A': 'k%d' % next(keys), 'B': w(), 'C': w()} for _ in range(random.randint(1, 4))]
    write('m%d.csv' % i, headers[defs(i)], recs)
    left += [(defs(i), r) for r in recs]
lkeys = [r['A'] for d, r in left]
right = [{'A': k, 'B': w(), 'C': w()} for k in random.sample(lkeys, len(lkeys) // 2)]
right += [{'A': 'k%d' % next(keys), 'B': w(), 'C': w()} for _ in range(3)]
random.shuffle(right)
half = len(right) // 2
write('r0.csv', headers[1], right[:half])
write('r1.csv', headers[0], right[half:])
abc = lambda r: ','.join(r[n] for n in 'ABC')
def out(name, lines):
    with open(name, 'w') as f:
        f.writelines(l + '\n' for l in lines)
out('defs.txt', [str(defs(i)) for i in range(count)])
out('copy.want', [abc(r) for d, r in left])
out('sort.want', [abc(r) for d, r in sorted(left, key=lambda x: x[1]['A'])])
out('own.want', [r['C'] if d == 1 else '' for d, r in left])
byKey = {r['A']: r for r in right}
out('join.want', [abc(r) + ',' + abc(byKey[r['A']])
                  for d, r in sorted(left, key=lambda x: x[1]['A']) if r['A'] in byKey])
)";

class SharedHeaderSources : public TalvaneDirectoryTest {
 protected:
  // The header definitions and the left sources, each with the header defs.txt gives it.
  std::string sources(int count) {
    std::string task;
    for (int d = 0; d < 3; ++d) {
      task += "/HEADER h" + std::to_string(d) + " 1 RECORDS NAMESRECORD 1 LAYOUT g" +
              std::to_string(d) + "\n";
    }
    const std::string defs = readFile(dir_ + "/defs.txt");
    for (int i = 0; i < count; ++i) {
      task += "/INFILE m" + std::to_string(i) + ".csv ALIAS s" + std::to_string(i) +
              " STREAM LF FIELDSEPARATOR ',' HEADER h" + defs.substr(2 * i, 1) + "\n";
    }
    return task;
  }
};

TEST_F(SharedHeaderSources, EachSourceIsReadByItsOwnHeaderWhenOthersShareItsDefinition) {
  writeFile(dir_ + "/gen.py", kGenerator);
  struct Case {
    int count;
    const char* pattern;
  };
  const Case cases[] = {
      {2, "shared"},     {10, "shared"},      {2, "alternating"}, {10, "alternating"},
      {41, "alternating"}, {3, "first own"},  {12, "first own"},  {3, "middle own"},
      {11, "middle own"}, {9, "three"},       {30, "three"},
  };
  const std::string abc = " STREAM LF \",\" OVERWRITE\n/REFORMAT A, B, C\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " sources, " + c.pattern);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + std::to_string(c.count) + " '" +
                    c.pattern + "'"),
              0);
    const std::string left = sources(c.count);
    std::string log;
    ASSERT_EQ(run(left + "/COPY\n/OUTFILE copy.out" + abc, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/copy.out"), readFile(dir_ + "/copy.want"));
    ASSERT_EQ(run(left + "/KEYS A\n/OUTFILE sort.out" + abc, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/sort.out"), readFile(dir_ + "/sort.want"));
    // A name qualified by a layout is read in the records of the sources whose headers define
    // that layout alone.
    if (c.pattern != std::string("shared")) {
      ASSERT_EQ(run(left + "/COPY\n/OUTFILE own.out STREAM LF OVERWRITE\n/REFORMAT G1.C\n", &log),
                0)
          << log;
      EXPECT_EQ(readFile(dir_ + "/own.out"), readFile(dir_ + "/own.want"));
    }
    const std::string join =
        left + "/JOINKEYS A\n/INFILE r0.csv ALIAS rzero STREAM LF FIELDSEPARATOR ',' HEADER h1\n"
               "/INFILE r1.csv ALIAS rone STREAM LF FIELDSEPARATOR ',' HEADER h0\n/JOINKEYS A\n"
               "/OUTFILE join.out STREAM LF \",\" OVERWRITE\n/REFORMAT LEFTSIDE:A, LEFTSIDE:B, "
               "LEFTSIDE:C, RIGHTSIDE:A, RIGHTSIDE:B, RIGHTSIDE:C\n";
    for (const char* environment : {"", "TLV_HIGH_SPEED_JOIN=7"}) {
      SCOPED_TRACE(environment);
      ASSERT_EQ(run(join, &log, environment), 0) << log;
      EXPECT_EQ(readFile(dir_ + "/join.out"), readFile(dir_ + "/join.want"));
    }
  }
}

}  // namespace TALVANE_UNITY_ID
