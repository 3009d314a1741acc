// Keys over numbers compared by value where they lie, run end to end through the command
// program: display decimals with a sign (LS, TS, LP, TP, LZ, ZD), big-endian binary integers and
// numbers in scientific notation.
// Records written by python3 are ordered by value as python3 orders the numbers (negative zero
// equal to zero), ascending and descending, in one load and through sortwork.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt: `count` records of an 8-byte field in the form, a 6-digit line number and a
// line feed; and want.txt, the line numbers in the order of the values (then of the numbers),
// descending when asked. Values repeat often and include negative zeros.
const char kGenerator[] = R"(
import random, sys
form, count, descending = sys.argv[1], int(sys.argv[2]), sys.argv[3] == '1'
random.seed(7)
def encode(v, negzero=False):
    neg = v < 0 or negzero
    a = abs(v)
    if form in ('LS', 'TS'):
        d = '%07d' % a
        s = '-' if neg else '+'
        return s + d if form == 'LS' else d + s
    d = '%08d' % a
    if form in ('LP', 'TP'):
        over = ('}JKLMNOPQR' if neg else '{ABCDEFGHI')
    else:
        over = ('pqrstuvwxy' if neg else '0123456789')
    if form in ('LP', 'LZ'):
        return over[int(d[0])] + d[1:]
    return d[:-1] + over[int(d[-1])]
rows = []
with open('in.txt', 'w') as f:
    for i in range(count):
        r = random.random()
        if r < 0.05:
            v, nz = 0, True
        elif r < 0.5:
            v, nz = random.randint(-30, 30), False
        else:
            v, nz = random.randint(-9999999, 9999999), False
        f.write(encode(v, nz) + '%06d' % i + '\n')
        rows.append((v, i))
rows.sort(key=lambda t: (-t[0] if descending else t[0], t[1]))
with open('want.txt', 'w') as f:
    for v, i in rows:
        f.write('%06d\n' % i)
)";

class SignDecimalKeys : public TalvaneDirectoryTest {};

TEST_F(SignDecimalKeys, OrderByValueInEveryForm) {
  writeFile(dir_ + "/gen.py", kGenerator);
  struct Case {
    const char* form;
    bool descending;
    const char* memory;  // "" one load
  };
  const Case cases[] = {
      {"LS", false, ""}, {"TS", false, ""}, {"LP", false, ""}, {"TP", false, ""},
      {"LZ", false, ""}, {"ZD", false, ""}, {"ZD", true, ""},  {"TP", true, ""},
      {"LS", true, "/MEMORY 1 MEGABYTES "}, {"ZD", false, "/MEMORY 1 MEGABYTES "},
  };
  for (const Case& c : cases) {
    const std::string trace = std::string(c.form) + (c.descending ? " descending " : " ") + c.memory;
    SCOPED_TRACE(trace);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + c.form + (*c.memory ? " 60000 " : " 8000 ") +
                    (c.descending ? "1" : "0")),
              0);
    std::string log;
    const std::string task = std::string(c.memory) + "/WORKSPACE " + dir_ +
                             " /INFILE in.txt STREAM LF /FIELDS k 1 " + c.form +
                             " 8, t 9 CHARACTER 6 /KEYS k" + (c.descending ? " DESCENDING" : "") +
                             ", t /OUTFILE out.txt STREAM LF OVERWRITE\n";
    ASSERT_EQ(run(task, &log), 0) << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && cut -c9-14 out.txt | cmp -s - want.txt"), 0)
        << "order differs from the values'";
  }
}

// Values that are no numbers of their form (a bad sign, a blank among the digits) order before
// the numbers, by their bytes; the numbers keep their order by value.
TEST_F(SignDecimalKeys, ValuesThatAreNoNumbersOrderFirst) {
  writeFile(dir_ + "/in.txt", "0000012a\n0000003-b\n00 0003+c\n0000003+d\n0000003xe\n0000000-f\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF /FIELDS k 1 TS 8, t 9 CHARACTER 1 /KEYS k, t"
                " /OUTFILE out.txt STREAM LF OVERWRITE\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"),
            "00 0003+c\n0000003xe\n0000012a\n0000003-b\n0000000-f\n0000003+d\n");
}

// Writes in.dat: `count` fixed records of a big-endian integer of `length` bytes (signed or not)
// and a 6-digit record number; and want.txt, the numbers in the order of the values (then of the
// numbers), descending when asked. Values take the extremes of their range too.
const char kBigEndianGenerator[] = R"(
import random, struct, sys
length, signed, count, descending = int(sys.argv[1]), sys.argv[2] == '1', int(sys.argv[3]), sys.argv[4] == '1'
random.seed(11)
low, high = (-(1 << (8 * length - 1)), (1 << (8 * length - 1)) - 1) if signed else (0, (1 << (8 * length)) - 1)
rows = []
with open('in.dat', 'wb') as f:
    for i in range(count):
        r = random.random()
        v = random.choice([low, high, 0, -1 if signed else 1]) if r < 0.1 else random.randint(low, high)
        f.write(v.to_bytes(length, 'big', signed=signed) + b'%06d' % i)
        rows.append((v, i))
rows.sort(key=lambda t: (-t[0] if descending else t[0], t[1]))
with open('want.txt', 'w') as f:
    for v, i in rows:
        f.write('%06d\n' % i)
)";

class BigEndianKeys : public TalvaneDirectoryTest {};

TEST_F(BigEndianKeys, OrderByValue) {
  writeFile(dir_ + "/gen.py", kBigEndianGenerator);
  struct Case {
    const char* type;
    int length;
    bool descending;
    const char* memory;
  };
  const Case cases[] = {
      {"INTEGER", 2, false, ""},  {"INTEGER", 4, false, ""},
      {"INTEGER", 8, true, ""},   {"UINTEGER", 4, false, ""},
      {"UINTEGER", 8, true, ""},  {"INTEGER", 4, false, "/MEMORY 1 MEGABYTES "},
  };
  for (const Case& c : cases) {
    const int record = c.length + 6;
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.length) +
                 (c.descending ? " descending " : " ") + c.memory);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + std::to_string(c.length) + " " +
                    (c.type[0] == 'I' ? "1 " : "0 ") + (*c.memory ? "60000 " : "8000 ") +
                    (c.descending ? "1" : "0")),
              0);
    std::string log;
    const std::string task =
        std::string(c.memory) + "/WORKSPACE " + dir_ + " /INFILE in.dat " +
        std::to_string(record) + " FIXED /FIELDS k 1 " + c.type + " BIGENDIAN " +
        std::to_string(c.length) + ", t " + std::to_string(c.length + 1) +
        " CHARACTER 6 /KEYS k" + (c.descending ? " DESCENDING" : "") + ", t /OUTFILE out.dat " +
        std::to_string(record) + " FIXED OVERWRITE\n";
    ASSERT_EQ(run(task, &log), 0) << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import sys; d=open('out.dat','rb').read(); "
                    "sys.stdout.write(''.join(d[i+" + std::to_string(c.length) + ":i+" +
                    std::to_string(record) + "].decode()+'\\n' for i in range(0,len(d)," +
                    std::to_string(record) + ")))\" | cmp -s - want.txt"),
              0)
        << "order differs from the values'";
  }
}

// Writes in.txt: `count` records of a 16-byte number in scientific notation (mixed spellings,
// zeros of both signs, repeats, a few that are no numbers), a 6-digit line number and a line
// feed; want.txt, the line numbers as python3's Decimal orders the values (no numbers first).
const char kScientificGenerator[] = R"(
import random, sys
from decimal import Decimal, InvalidOperation
count, descending = int(sys.argv[1]), sys.argv[2] == '1'
random.seed(11)
rows = []
with open('in.txt', 'w') as f:
    for i in range(count):
        r = random.random()
        if r < 0.03:
            text = random.choice(['n/a', '', '1E', '-'])
        elif r < 0.08:
            text = random.choice(['0', '-0.0E0', '0e-5'])
        else:
            v = random.uniform(-10, 10) * 10 ** random.randint(-20, 20)
            text = random.choice(['%.4E', '%.2e', '%+.7E', '%.3g'])
            text = text % v
        f.write('%-16s%06d\n' % (text, i))
        try:
            key = (1, Decimal(text))
        except InvalidOperation:
            key = (0, Decimal(0))
        rows.append((key, i))
rows.sort(key=lambda t: t[0], reverse=descending)
with open('want.txt', 'w') as f:
    for key, i in rows:
        f.write('%06d\n' % i)
)";

// Exits 0 when merged.txt holds the records of out.txt, in the order of their values (the
// order within equal values follows the merge's inputs).
const char kScientificMergeCheck[] = R"(
import sys
from decimal import Decimal, InvalidOperation
descending = sys.argv[1] == '1'
def key(line):
    try:
        return (1, Decimal(line[:16].strip()))
    except InvalidOperation:
        return (0, Decimal(0))
merged = open('merged.txt').read().splitlines()
keys = [key(l) for l in merged]
ordered = keys == sorted(keys, reverse=descending)
sys.exit(0 if ordered and sorted(merged) == sorted(open('out.txt').read().splitlines()) else 1)
)";

class ScientificKeys : public TalvaneDirectoryTest {};

TEST_F(ScientificKeys, OrderByValueSortedAndMerged) {
  writeFile(dir_ + "/gen.py", kScientificGenerator);
  writeFile(dir_ + "/check.py", kScientificMergeCheck);
  struct Case {
    bool descending;
    const char* memory;  // "" one load
  };
  for (const Case c : {Case{false, ""}, Case{true, ""}, Case{false, "/MEMORY 1 MEGABYTES "}}) {
    SCOPED_TRACE(std::string(c.descending ? "descending " : "ascending ") + c.memory);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + (*c.memory ? "60000 " : "8000 ") +
                    (c.descending ? "1" : "0")),
              0);
    std::string log;
    const std::string fields = " /FIELDS k 1 SN 16 /KEYS k" +
                               std::string(c.descending ? " DESCENDING" : "");
    ASSERT_EQ(run(std::string(c.memory) + "/WORKSPACE " + dir_ + " /INFILE in.txt STREAM LF" +
                      fields + " /OUTFILE out.txt STREAM LF OVERWRITE\n",
                  &log),
              0)
        << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && cut -c17-22 out.txt | cmp -s - want.txt"), 0)
        << "order differs from the values'";
    // The sorted halves merge back into the order of the values.
    ASSERT_EQ(shell("cd '" + dir_ + "' && awk 'NR % 2' out.txt > a.txt && "
                    "awk 'NR % 2 == 0' out.txt > b.txt"),
              0);
    ASSERT_EQ(run("/INFILE a.txt STREAM LF /INFILE b.txt STREAM LF" + fields +
                      " /MERGE /OUTFILE merged.txt STREAM LF OVERWRITE\n",
                  &log),
              0)
        << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 check.py " + (c.descending ? "1" : "0")), 0)
        << "merge differs";
  }
}

}  // namespace TALVANE_UNITY_ID
