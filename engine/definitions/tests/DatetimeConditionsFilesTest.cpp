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

// Writes in.txt as kGenerator does, about one record in 150 with a date its mask does not read
// (w with day 45, s with a year that is no number), and for each condition of the table below
// want<n>.txt: the records it selects when such a date orders before every date and equals
// another such date, and a part of it is the number 0 (a derived text of it is blanks); and
// count<n>.txt: the dates it reads that are no dates. sorted.txt: the records s orders, stable,
// values that are no date first.
const char kInvalidGenerator[] = R"(
import datetime, random
random.seed(67)
rows = []
for i in range(12000):
    w = datetime.date(random.randint(2000, 2009), random.randint(1, 12), random.randint(1, 28))
    s = datetime.datetime(random.randint(2000, 2009), random.randint(1, 12), random.randint(1, 28),
                          random.randint(0, 23), random.randint(0, 59), random.randint(0, 59))
    wt, st = w.strftime('%d %B %Y'), s.strftime('%Y-%m-%d %H:%M:%S')
    if random.random() < 0.0035:
        w, wt = None, '45' + wt[2:]
    if random.random() < 0.0035:
        s, st = None, st[:2] + 'x' + st[3:]
    rows.append((w, s, '%s %s r%05d\n' % (wt.ljust(17), st, i)))
with open('in.txt', 'w') as f:
    f.writelines(line for w, s, line in rows)
def order(value):
    return (0,) if value is None else (1, value)
def part(value, name):
    return 0 if value is None else getattr(value, name)
def day(s):
    return None if s is None else s.date()
tests = [
    (lambda w, s: order(day(s)) > order(w), 'ws'),
    (lambda w, s: order(day(s)) <= order(w), 'ws'),
    (lambda w, s: part(w, 'month') == 9, 'w'),
    (lambda w, s: 2003 >= part(w, 'year'), 'w'),
    (lambda w, s: part(s, 'hour') < 12, 's'),
    (lambda w, s: order(part(s, 'year') if s else None) ==
                  order(part(w, 'year') if w else None), 'ws'),
    (lambda w, s: order(part(w, 'month') if w else None) <
                  order(part(s, 'month') if s else None), 'ws'),
    (lambda w, s: (s.strftime('%d.%m.%Y') if s else ' ' * 10) < '15.06', 's'),
]
for n, (test, reads) in enumerate(tests):
    with open('want%d.txt' % n, 'w') as f:
        f.writelines(line for w, s, line in rows if test(w, s))
    count = sum(('w' in reads and w is None) + ('s' in reads and s is None) for w, s, line in rows)
    # Below the run's limit of 100 warning messages, so that each is seen.
    assert 10 < count < 100
    with open('count%d.txt' % n, 'w') as f:
        f.write('%d\n' % count)
with open('sorted.txt', 'w') as f:
    f.writelines(line for w, s, line in sorted(rows, key=lambda r: order(r[1])))
)";

// A date its mask does not read is reported with its record (975, as a conversion of a value the
// record holds) and the run goes on: the comparison takes it as a value before every date, as
// the keys order it, and a part of it as 0.
TEST_F(DatetimeConditions, DatesTheirMasksDoNotReadAreReportedAndOrderBeforeEveryDate) {
  writeFile(dir_ + "/gen.py", kInvalidGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  // In the order of the generator's tests.
  const char* const conditions[] = {
      "s GT w",          "s.DATE LE w",         "w.MONTH EQ 9",     "2003 GE w.YEAR",
      "s.HOUR LT 12",    "s.YEAR EQ w.YEAR",    "w.MONTH LT s.MONTH",
      "d LT \"15.06\"",
  };
  int n = 0;
  for (const char* condition : conditions) {
    SCOPED_TRACE(condition);
    const std::string number = std::to_string(n++);
    std::string log;
    ASSERT_EQ(run(std::string(kInput) + "/CONDITION c " + condition +
                      "\n/INCLUDE c\n/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
                  &log, "LC_ALL=C"),
              1)
        << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt want" + number + ".txt"), 0)
        << "selection differs from python's";
    // Each date that is no date is reported once, with its record.
    size_t reported = 0;
    for (size_t at = log.find("(DATETIMEIV)"); at != std::string::npos;
         at = log.find("(DATETIMEIV)", at + 1)) {
      ++reported;
    }
    EXPECT_EQ(std::to_string(reported) + "\n", readFile(dir_ + "/count" + number + ".txt"));
  }
  // Sorted by s and selected by a comparison of s: the records whose s is no date come first and
  // are selected as dates before w.
  std::string log;
  ASSERT_EQ(run(std::string(kInput) +
                    "/CONDITION c s LT w OR s GE w\n/INCLUDE c\n/KEYS s\n"
                    "/OUTFILE out.txt STREAM LF OVERWRITE\n",
                &log, "LC_ALL=C"),
            1)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt sorted.txt"), 0)
      << "order differs from python's";
}

}  // namespace TALVANE_UNITY_ID
