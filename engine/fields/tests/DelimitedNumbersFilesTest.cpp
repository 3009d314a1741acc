// Edited numerics in delimited fields as keys and in conditions, run end to end through the
// command program. Keys:
// records written by python3 (negative numbers, fractions below one, enclosed values, empty and
// missing fields) are ordered by value as python3 orders the numbers, an empty or
// missing value as zero, ascending and descending, in one load and through sortwork.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt: `count` records "number,value,filler" where value is an edited number (plain,
// with a fraction, negative, enclosed, empty) or missing; and want.txt, the record
// numbers in the order of the values, then of the numbers, descending when asked.
const char kGenerator[] = R"(
import random, sys
count, descending = int(sys.argv[1]), sys.argv[2] == '1'
random.seed(5)
rows = []
with open('in.txt', 'w') as f:
    for i in range(count):
        r = random.random()
        cents = random.randint(-99999999, 99999999) if r < 0.6 else random.randint(-300, 300)
        v = cents / 100
        if r < 0.03:
            text, v = '', 0
        elif r < 0.06:
            f.write('%06d\n' % i)
            rows.append((0, i))
            continue
        elif r < 0.2:
            text = '"%.2f"' % v
        elif r < 0.4:
            text = str(cents // 100) if cents >= 0 else '-' + str(-cents // 100)
            v = cents // 100 if cents >= 0 else -(-cents // 100)
        else:
            text = '%.2f' % v
        f.write('%06d,%s,x\n' % (i, text))
        rows.append((v, i))
rows.sort(key=lambda t: (-t[0] if descending else t[0], t[1]))
with open('want.txt', 'w') as f:
    for v, i in rows:
        f.write('%06d\n' % i)
)";

class DelimitedNumbers : public TalvaneDirectoryTest {};

TEST_F(DelimitedNumbers, OrderByValue) {
  writeFile(dir_ + "/gen.py", kGenerator);
  struct Case {
    bool descending;
    const char* memory;
  };
  const Case cases[] = {{false, ""}, {true, ""}, {false, "/MEMORY 1 MEGABYTES "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.descending ? "descending " : "ascending ") + c.memory);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + (*c.memory ? "60000 " : "8000 ") +
                    (c.descending ? "1" : "0")),
              0);
    std::string log;
    const std::string task = std::string(c.memory) + "/WORKSPACE " + dir_ +
                             " /INFILE in.txt STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'"
                             " /FIELDS t 1:, n 2: EN /KEYS n" +
                             (c.descending ? " DESCENDING" : "") +
                             ", t /OUTFILE out.txt STREAM LF OVERWRITE\n";
    ASSERT_EQ(run(task, &log), 0) << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && cut -c1-6 out.txt | cmp -s - want.txt"), 0)
        << "order differs from the values'";
  }
}

// A condition compares a delimited edited numeric by value, as awk compares the field as a
// number (an empty or missing field is zero).
TEST_F(DelimitedNumbers, ConditionsCompareByValueAsAwkDoes) {
  std::string data;
  unsigned seed = 3;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int cents = static_cast<int>((seed >> 8) % 200001) - 100000;
    char line[64];
    if (i % 37 == 0) {
      std::snprintf(line, sizeof line, "%06d\n", i);
    } else if (i % 41 == 0) {
      std::snprintf(line, sizeof line, "%06d,,x\n", i);
    } else {
      std::snprintf(line, sizeof line, "%06d,%s%d.%02d,x\n", i, cents < 0 ? "-" : "",
                    std::abs(cents) / 100, std::abs(cents) % 100);
    }
    data += line;
  }
  writeFile(dir_ + "/in.txt", data);
  struct Case {
    const char* condition;  // of the task
    const char* awk;        // the same test in awk
  };
  const Case cases[] = {
      {"n GT 3", "$2 + 0 > 3"},
      {"n LE -12.5", "$2 + 0 <= -12.5"},
      {"n EQ 0", "$2 + 0 == 0"},
      {"n NE 0.5", "$2 + 0 != 0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    std::string log;
    ASSERT_EQ(run(std::string("/COPY /INFILE in.txt STREAM LF FIELDSEPARATOR ','"
                              " /FIELDS t 1:, n 2: EN /CONDITION c ") +
                      c.condition + " /INCLUDE c /OUTFILE out.txt STREAM LF OVERWRITE\n",
                  &log),
              0)
        << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C awk -F, '" + c.awk +
                    "' in.txt | cmp -s - out.txt"),
              0)
        << "selection differs from awk's";
  }
}

}  // namespace TALVANE_UNITY_ID
