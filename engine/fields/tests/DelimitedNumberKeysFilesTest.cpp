// Keys over edited numerics in delimited fields, run end to end through the command program:
// records written by python3 (negative numbers, fractions below one, enclosed values, empty and
// missing fields) are ordered by value as python3 orders the numbers, an empty or
// missing value as zero, ascending and descending, in one load and through sortwork.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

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

class DelimitedNumberKeys : public TalvaneDirectoryTest {};

TEST_F(DelimitedNumberKeys, OrderByValue) {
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

}  // namespace
