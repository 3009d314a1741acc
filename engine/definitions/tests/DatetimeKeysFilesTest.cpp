// Keys over datetime fields, run end to end through the command program: python3 writes records
// with dates and times in a mask's form (four-digit years and numbers, at a fixed place or in a
// delimited field, or abbreviated month names, two-digit years and a 12-hour clock), some of
// them no date at all or out of the mask's bounds, and orders them by their date and time, or
// by a period of it (BYYEAR ... BYSECOND) as the task's key does, stable, ascending and
// descending, in one load and through sortwork; a merge of dates is GNU sort's. A summary by a
// period totals each period's records into its first one. A period that keeps no part of the
// field's mask, and a period on a field that is no datetime, are refused before the run.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt: `count` records "amount date id" (a 6-digit amount, the date in the form padded
// to its width, a 6-digit id) and want.txt: for "sort", the ids in the order of the dates cut to
// the period (0 none, 1 year ... 6 second), values that are no date first, equal ones in input
// order, descending when asked (month names are the C locale's, as the command program runs
// under LC_ALL=C); for "summary", the first record of each period in the period's
// order with the period's amounts totalled.
const char kGenerator[] = R"(
import datetime, random, sys
form, count, period, descending, mode = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
    sys.argv[4] == '1', sys.argv[5]
random.seed(17)
fmt, width = {'iso': ('%Y-%m-%d %H:%M:%S', 19), 'csv': ('%Y-%m-%d %H:%M:%S', 0),
              'names': ('%d/%b/%y %I:%M %p', 18)}[form]
base = datetime.datetime(1950, 1, 1)
pool = [base + datetime.timedelta(seconds=random.randrange(0, 99 * 365 * 86400))
        for _ in range(700)]
rows = []
with open('in.txt', 'w') as f:
    for i in range(count):
        amount = random.randint(0, 99)
        r = random.random()
        if r < 0.03:
            text, key = 'not a date', None
        elif r < 0.05:
            # the mask's form, but no date of it: a month out of its bounds or not a month's name
            text, key = ('01/Xyz/50 10:00 AM' if form == 'names' else
                         '%04d-13-01 10:00:00' % random.randint(1950, 2048)), None
        else:
            t = random.choice(pool)
            if form == 'names':
                t = t.replace(second=0)
            text = t.strftime(fmt)
            key = (t.year, t.month, t.day, t.hour, t.minute, t.second)
            key = key[:[6, 1, 2, 3, 4, 5, 6][period]]
        line = ('%06d,%s,%06d' if form == 'csv' else '%06d %-*s %06d') % (
            (amount, text, i) if form == 'csv' else (amount, width, text, i))
        f.write(line + '\n')
        rows.append(((0,) if key is None else (1,) + key, i, amount, line))
with open('want.txt', 'w') as f:
    if mode == 'sort':
        for row in sorted(rows, key=lambda r: r[0], reverse=descending):
            f.write('%06d\n' % row[1])
    else:
        first, totals = {}, {}
        for key, i, amount, line in rows:
            first.setdefault(key, line)
            totals[key] = totals.get(key, 0) + amount
        for key in sorted(first):
            f.write('%06d%s\n' % (totals[key], first[key][6:]))
)";

const char* const kPeriods[] = {"", " BYYEAR", " BYMONTH", " BYDAY", " BYHOUR", " BYMINUTE",
                                " BYSECOND"};

class DatetimeKeys : public TalvaneDirectoryTest {
 protected:
  // The input and its field d of a form: the mask and the width, or the delimited field.
  static std::string input(const std::string& form) {
    if (form == "csv")
      return "/INFILE in.txt STREAM LF ','\n/FIELDS d 2: DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0)";
    return "/INFILE in.txt STREAM LF\n/FIELDS " +
           std::string(form == "iso" ? "d 8 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19"
                                     : "d 8 DATETIME (DD0/MN/YY HR0:MI0 AM) 18");
  }
  void generate(const std::string& form, int count, int period, bool descending,
                const char* mode) {
    writeFile(dir_ + "/gen.py", kGenerator);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + form + " " + std::to_string(count) +
                    " " + std::to_string(period) + (descending ? " 1 " : " 0 ") + mode),
              0);
  }
};

TEST_F(DatetimeKeys, OrderByDateAndTimeOrByAPeriodOfIt) {
  struct Case {
    const char* form;
    int period;
    bool descending;
    bool sortwork;
  };
  const Case cases[] = {
      {"iso", 0, false, false},   {"iso", 0, true, true},    {"iso", 1, false, false},
      {"iso", 2, true, false},    {"iso", 3, false, true},   {"iso", 4, false, false},
      {"iso", 5, true, false},    {"iso", 6, false, false},  {"names", 0, false, false},
      {"names", 0, true, false},  {"names", 1, false, true}, {"names", 4, true, false},
      {"csv", 0, false, false},   {"csv", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + kPeriods[c.period] + (c.descending ? " descending" : "") +
                 (c.sortwork ? " through sortwork" : ""));
    generate(c.form, c.sortwork ? 60000 : 6000, c.period, c.descending, "sort");
    const std::string task = std::string(c.sortwork ? "/MEMORY 1 MEGABYTES\n" : "") +
                             "/WORKSPACE " + dir_ + "\n" + input(c.form) + "\n/KEYS d" +
                             kPeriods[c.period] +
                             (c.descending ? " DESCENDING" : "") +
                             "\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
    std::string log;
    ASSERT_EQ(run(task, &log, "LC_ALL=C"), 0) << task << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && grep -o '[0-9]*$' out.txt | cmp -s - want.txt"), 0)
        << "order differs from python's";
  }
}

TEST_F(DatetimeKeys, ASummaryByAPeriodTotalsEachPeriod) {
  struct Case {
    const char* form;
    int period;
  };
  const Case cases[] = {{"iso", 2}, {"iso", 1}, {"names", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + kPeriods[c.period]);
    generate(c.form, 20000, c.period, false, "summary");
    const std::string task = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                             "\n" + input(c.form) + ", q 1 ZD 6" +
                             "\n/KEYS d" + kPeriods[c.period] +
                             "\n/SUMMARIZE TOTAL q\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
    std::string log;
    ASSERT_EQ(run(task, &log, "LC_ALL=C"), 0) << task << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt want.txt"), 0)
        << "summary differs from python's";
  }
}

// A merge of two inputs in the order of their dates gives GNU sort's merge of them ("sort -m -s"
// over the date's columns, whose byte order is the order of the dates in this form).
TEST_F(DatetimeKeys, AMergeByDateAndTimeMatchesGnuSort) {
  generate("iso", 6000, 0, false, "sort");
  const std::string key = "-t'|' -k1.8,1.26";
  ASSERT_EQ(shell("cd '" + dir_ + "' && grep -v -e 'not a date' -e '-13-01 ' in.txt > dates.txt"
                  " && awk 'NR % 2' dates.txt | LC_ALL=C sort -s " + key + " > a.txt && "
                  "awk 'NR % 2 == 0' dates.txt | LC_ALL=C sort -s " + key + " > b.txt && "
                  "LC_ALL=C sort -m -s " + key + " a.txt b.txt > gnu.txt"),
            0);
  const std::string task = "/MERGE\n/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n"
                           "/FIELDS d 8 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19\n/KEYS d\n"
                           "/OUTFILE out.txt STREAM LF OVERWRITE\n";
  std::string log;
  ASSERT_EQ(run(task, &log, "LC_ALL=C"), 0) << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt gnu.txt"), 0)
      << "merge differs from GNU sort's";
}

TEST_F(DatetimeKeys, APeriodMustKeepAPartOfADatetimeField) {
  writeFile(dir_ + "/in.txt", "2020-05-01 10:30\n");
  struct Case {
    const char* field;
    const char* period;
    const char* message;  // the refusal's mnemonic, or none when the task runs
  };
  const Case cases[] = {
      {"d 1 DATETIME (YEAR-MM0-DD0 HH0:MI0)", "BYSECOND", nullptr},
      {"d 12 DATETIME (HH0:MI0)", "BYDAY", "(NOGBCMPS)"},
      {"d 12 DATETIME (HH0:MI0)", "BYHOUR", nullptr},
      {"d 1 DATETIME (YEAR)", "BYMONTH", nullptr},
      {"d 6 DATETIME (MM0)", "BYYEAR", "(NOGBCMPS)"},
      {"d 1 CHARACTER 10", "BYYEAR", "(INCOMPATSUMPERIOD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.period);
    std::string log;
    const int status = run(std::string("/INFILE in.txt STREAM LF /FIELDS ") + c.field +
                               " /KEYS d " + c.period + " /OUTFILE out.txt STREAM LF OVERWRITE\n",
                           &log);
    if (c.message == nullptr) {
      EXPECT_EQ(status, 0) << log;
    } else {
      EXPECT_EQ(status, 2) << log;
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
  }
}

// Records of a date with the month's name (its field without a written length), a date and time,
// and an id; want files in the orders and forms python3 gives the tasks below (stable, month names
// of the C locale).
const char kNamedDates[] = R"(
import datetime, random
random.seed(29)
rows = []
for i in range(60000):
    w = datetime.date(1950, 1, 1) + datetime.timedelta(days=random.randrange(300 * 365))
    s = datetime.datetime(1950, 1, 1) + datetime.timedelta(seconds=random.randrange(10**9))
    rows.append((w, s, 'r%05d' % i))
def write(name, lines):
    with open(name, 'w') as f:
        f.writelines(line + '\n' for line in lines)
whole = lambda w, s, i: '%s %s %s' % (w.strftime('%d %B %Y').ljust(17),
                                      s.strftime('%Y-%m-%d %H:%M:%S'), i)
write('in.txt', [whole(*r) for r in rows])
write('bydate.txt', [whole(*r) for r in sorted(rows, key=lambda r: r[0])])
write('bydatedown.txt', [whole(*r) for r in sorted(rows, key=lambda r: r[0], reverse=True)])
write('parts.txt', [i + w.strftime('%Y%B') for w, s, i in rows])
write('bytext.txt', [s.strftime('%d.%m.%Y') + i
                     for w, s, i in sorted(rows, key=lambda r: r[1].strftime('%d.%m.%Y'))])
write('nextday.txt', [(w + datetime.timedelta(days=1)).strftime('%d %B %Y').ljust(17) + i
                      for w, s, i in sorted(rows, key=lambda r: r[0], reverse=True)])
)";

// A date field without a written length is as long as its mask's longest text (a month's name
// read whole); a date component that keeps every part of its date sorts as the date; a date
// written through a mask (/DERIVEDFIELD d s (DD0.MM0.YEAR)) is that text and sorts as text; a date
// a function computes in a mask of names (of varying length) sorts as the date, and a date added
// to is written whole.
TEST_F(DatetimeKeys, NamedDatesWithoutALengthAndDatesDerivedSortAsPythonOrdersThem) {
  writeFile(dir_ + "/gen.py", kNamedDates);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string head =
      "/INFILE in.txt STREAM LF\n/FIELDS w 1 DATETIME (DD0 MON YEAR), "
      "s 19 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0), id 39 CHARACTER 6, x 1 CHARACTER 17\n"
      "/DERIVEDFIELD d s (DD0.MM0.YEAR)\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  struct Case {
    std::string statements;
    const char* want;
  };
  const Case cases[] = {
      {"/KEYS w\n", "bydate.txt"},
      {"/KEYS w.DATE DESCENDING\n" + sortwork, "bydatedown.txt"},
      {"/REFORMAT id, w.YEAR, w.MONTH\n/COPY\n", "parts.txt"},
      {"/KEYS d\n/REFORMAT d, id\n", "bytext.txt"},
      {"/KEYS d\n/REFORMAT d, id\n" + sortwork, "bytext.txt"},
      {"/DERIVEDFIELD v FUNCTIONCALL ToDate(x, \"DD0 MON YEAR\")\n/KEYS v\n" + sortwork,
       "bydate.txt"},
      {"/DERIVEDFIELD v FUNCTIONCALL DateAdd(w, 1, \"day\")\n/KEYS v DESCENDING\n"
       "/REFORMAT v, id\n",
       "nextday.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    std::string log;
    ASSERT_EQ(run(head + c.statements + "/OUTFILE out.txt STREAM LF OVERWRITE\n", &log,
                  "LC_ALL=C"),
              0)
        << log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.txt " + c.want), 0)
        << "output differs from python's";
    if (c.statements.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
