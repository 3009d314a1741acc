// Conditions over dates, run end to end through the command program: python3 writes records of a
// date with the month's name (no length written for its field, so the field is as long as the
// mask's longest text), a date and time, and an id, and selects them as each condition does. A
// date component is compared with a number as the number of its part (a month's name as its
// month); two dates, or components of them, are compared by the parts their masks share; a date
// written through a mask is compared as the mask's text. Dates whose masks share no part, a date
// of several parts against a number and a date against a text are refused before the run (CMIC).
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt (the date padded to 17 bytes, the date and time at 19, the id at 39) and, for
// each condition of the table below (by its number), want<n>.txt: the records it selects.
const char kGenerator[] = R"(
import datetime, random
random.seed(61)
rows = []
for i in range(20000):
    # Years from a short range, so that the two dates often share a year or a month.
    w = datetime.date(random.randint(2000, 2009), random.randint(1, 12), random.randint(1, 28))
    s = datetime.datetime(random.randint(2000, 2009), random.randint(1, 12), random.randint(1, 28),
                          random.randint(0, 23), random.randint(0, 59), random.randint(0, 59))
    rows.append((w, s, '%s %s r%05d\n' % (w.strftime('%d %B %Y').ljust(17),
                                          s.strftime('%Y-%m-%d %H:%M:%S'), i)))
with open('in.txt', 'w') as f:
    f.writelines(line for w, s, line in rows)
tests = [
    lambda w, s: s.year > 2004,
    lambda w, s: w.month == 9,
    lambda w, s: 2003 >= w.year,
    lambda w, s: s.hour < 12 and s.minute >= 30,
    lambda w, s: s.year == w.year,
    lambda w, s: w.month < s.month,
    lambda w, s: s.date() > w,
    lambda w, s: s.date() <= w,
    lambda w, s: w.day != s.day,
    lambda w, s: s.strftime('%d.%m.%Y') < '15.06',
]
for n, test in enumerate(tests):
    with open('want%d.txt' % n, 'w') as f:
        f.writelines(line for w, s, line in rows if test(w, s))
)";

constexpr const char* kInput =
    "/INFILE in.txt STREAM LF\n"
    "/FIELDS w 1 DATETIME (DD0 MON YEAR), s 19 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0), "
    "id 39 CHARACTER 6\n/DERIVEDFIELD d s (DD0.MM0.YEAR)\n";

class DatetimeConditions : public TalvaneDirectoryTest {};

TEST_F(DatetimeConditions, DatesAndTheirComponentsSelectAsPythonComparesThem) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  // In the order of the generator's tests.
  const char* const conditions[] = {
      "s.YEAR GT 2004",
      "w.MONTH EQ 9",
      "2003 GE w.YEAR",
      "s.HOUR LT 12 AND s.MINUTE GE 30",
      "s.YEAR EQ w.YEAR",
      "w.MONTH LT s.MONTH",
      "s GT w",
      "s.DATE LE w",
      "w.DAY NE s.DAY",
      "d LT \"15.06\"",  // a date written through a mask is its text
  };
  int n = 0;
  for (const char* condition : conditions) {
    SCOPED_TRACE(condition);
    const std::string want = "want" + std::to_string(n++) + ".txt";
    std::string log;
    ASSERT_EQ(run(std::string(kInput) + "/CONDITION c " + condition +
                      "\n/INCLUDE c\n/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
                  &log, "LC_ALL=C"),
              0)
        << log;
    EXPECT_GT(readFile(dir_ + "/" + want).size(), 10000u);
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt " + want), 0)
        << "selection differs from python's";
  }
}

TEST_F(DatetimeConditions, DatesThatCannotMeetAreRefusedBeforeTheRun) {
  writeFile(dir_ + "/in.txt", "19 September 2026  2026-09-19 10:20:30 r00001\n");
  const char* const conditions[] = {
      "s.TIME GT w.DATE",     // no part in common
      "s GT 2000",            // a date of several parts against a number
      "s.YEAR EQ \"2026\"",   // a date against a text
  };
  for (const char* condition : conditions) {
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
