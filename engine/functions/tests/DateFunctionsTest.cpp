// DatePart, DateLastDay, DateAdd, DateDiff and ToDate through the command program on generated
// dates against python3's datetime, the tables of the calendar they share, their messages, and
// ToFile's refusals and target directories.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/functions/VHDateAddFunctionNode.h"
#include "engine/functions/VHDateDiffFunctionNode.h"
#include "engine/functions/VHDateFunctionNode.h"
#include "engine/functions/VHDateLastDayFunctionNode.h"
#include "engine/functions/VHDatePartFunctionNode.h"
#include "engine/functions/VHToFileFunctionNode.h"
#include "engine/functions/ValueKindText.h"
#include "engine/functions/tests/CaseTable.h"
#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Checks the date functions on two levels: fixture tests write input files, run a command program
// and read its log and output, while the plain tests call the static calendar functions directly.
// The direct tests turn table texts into decoded values with dateOf, which reads digits at fixed
// offsets, and textOf turns a changed value back into text for comparison. A text of ten
// characters or fewer sets just the date parts and their flags. The run tests expect status 0 for
// success, 1 when records were reported and 2 when the task was stopped. Binary results are read
// from the output at fixed byte offsets.
DecodedDateTime dateOf(const char* text) {
  DecodedDateTime value;
  value.hasYear = value.hasMonth = value.hasDay = true;
  value.year = std::atoi(text);
  value.month = std::atoi(text + 5);
  value.day = std::atoi(text + 8);
  if (std::strlen(text) > 10) {
    value.hasHour = value.hasMinute = value.hasSecond = value.hasNanoseconds = true;
    value.hour = std::atoi(text + 11);
    value.minute = std::atoi(text + 14);
    value.second = std::atoi(text + 17);
    // The fraction is read as a plain integer, so table texts must spell out nine digits:
    // ".500000000" is half a second, while ".5" would mean 5 nanoseconds.
    value.nanoseconds = std::strlen(text) > 19 ? std::atoll(text + 20) : 0;
  }
  return value;
}

// Prints the time and all nine fraction digits whatever the has-flags say, so expected texts need
// the full 29-character form even when the fraction is zero.
std::string textOf(const DecodedDateTime& value) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%09lld", value.year,
                value.month, value.day, value.hour, value.minute, value.second,
                static_cast<long long>(value.nanoseconds));
  return text;
}

class DateFunctions : public CaseTableTest {
 protected:
  // Lines "d,e,n" of two dates and a day count (-1000 to 1000).
  void writeDates(int count) {
    // A fixed seed with plain remainders instead of a standard distribution gives the same dates
    // on every standard library, so a reported mismatch can be reproduced.
    std::mt19937 random(5202);
    std::string text;
    for (int i = 0; i < count; ++i) {
      char line[64];
      // Years run from 1601 to 2398. A shift of up to 1000 days therefore keeps the year at four
      // digits, which the ten-character date columns depend on.
      const int y1 = 1601 + static_cast<int>(random() % 798);
      const int y2 = 1601 + static_cast<int>(random() % 798);
      const int m1 = 1 + static_cast<int>(random() % 12);
      const int m2 = 1 + static_cast<int>(random() % 12);
      // The day is drawn within its month's real length, 29 February included, because the Python
      // script raises an error on a date that does not exist.
      const int d1 = 1 + static_cast<int>(random() % VHDateFunctionNode::daysInMonth(y1, m1));
      const int d2 = 1 + static_cast<int>(random() % VHDateFunctionNode::daysInMonth(y2, m2));
      const int n = static_cast<int>(random() % 2001) - 1000;
      // The fields touch without separators: dates at columns 1 and 11, the count at 21. The
      // format gives the count a sign and four digits, so 5 becomes "+0005" and each record is 25
      // characters. The field list and the slices in check.py rely on these positions.
      std::snprintf(line, sizeof line, "%04d-%02d-%02d%04d-%02d-%02d%+05d\n", y1, m1, d1, y2, m2,
                    d2, n);
      text += line;
    }
    writeFile(dir_ + "/in.txt", text);
  }
};

TEST_F(DateFunctions, ResultsAgreeWithPythonDatetime) {
  writeDates(10000);
  std::string log;
  // DateDiff takes e first, so the result is e minus d, as in the script. The three numeric
  // results pass through ToText because the script compares text; the two dates are written
  // directly.
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                "/FIELDS d 1 DATETIME (YEAR-MM0-DD0) 10, e 11 DATETIME (YEAR-MM0-DD0) 10, "
                "n 21 EN 5\n"
                "/DERIVEDFIELD a FUNCTIONCALL DateAdd(d, n, \"day\")\n"
                "/DERIVEDFIELD f0 FUNCTIONCALL DateDiff(e, d, \"day\")\n"
                "/DERIVEDFIELD f FUNCTIONCALL ToText(f0)\n"
                "/DERIVEDFIELD w0 FUNCTIONCALL DatePart(d, \"weekday\")\n"
                "/DERIVEDFIELD w FUNCTIONCALL ToText(w0)\n"
                "/DERIVEDFIELD y0 FUNCTIONCALL DatePart(d, \"dayofyear\")\n"
                "/DERIVEDFIELD y FUNCTIONCALL ToText(y0)\n"
                "/DERIVEDFIELD l FUNCTIONCALL DateLastDay(d, \"month\")\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 100\n"
                "/REFORMAT a, bar, f, bar, w, bar, y, bar, l\n",
                &log),
            0)
      << log;
  // Python numbers Monday 1 to Sunday 7, whereas the expected weekday runs from Sunday 1 to
  // Saturday 7. The remainder plus one converts it: Saturday is 6 % 7 + 1 = 7, Sunday 7 % 7 + 1 =
  // 1. All mismatches are counted, but just the first four are printed.
  writeFile(dir_ + "/check.py",
            "import calendar,datetime as T,sys\n"
            "bad=0\n"
            "for i,(x,o) in enumerate(zip(open('in.txt'),open('out.txt'))):\n"
            "  d=T.date.fromisoformat(x[0:10]); e=T.date.fromisoformat(x[10:20]); n=int(x[20:25])\n"
            "  want=[str(d+T.timedelta(days=n)),str((e-d).days),str(d.isoweekday()%7+1),"
            "str(d.timetuple().tm_yday),str(d.replace(day=calendar.monthrange(d.year,d.month)[1]))]\n"
            "  got=o.rstrip('\\n').split('|')\n"
            "  if got!=want:\n"
            "    bad+=1\n"
            "    if bad<5: print(i,x.strip(),got,want)\n"
            "sys.exit(1 if bad else 0)\n");
  // The line count is tested first because zip stops at the shorter file; an output cut short
  // would otherwise pass with its missing records never compared.
  EXPECT_EQ(shell("cd '" + dir_ + "' && test $(wc -l < out.txt) -eq 10000 && python3 check.py"), 0);
}

TEST_F(DateFunctions, IsolatedFunctionsFollowTheirTables) {
  struct Case {
    const char* d;
    const char* e;
    const char* call;
    const char* expected;
  };
  // Adding years, quarters or months keeps the day unless the target month is shorter, in which
  // case its last day is taken: 31 January 2000 plus one month is 29 February. Fractional amounts
  // are cut toward zero, so -2.9 days moves 15 January to the 13th, not the 12th. A week ends on
  // Saturday, and a Saturday is its own last day.
  const Case cases[] = {
      {"2000-02-29", "", "DateAdd(d, 1, \"year\")", "2001-02-28"},
      {"2000-02-29", "", "DateAdd(d, 4, \"YEAR\")", "2004-02-29"},
      {"2000-01-31", "", "DateAdd(d, 1, \"month\")", "2000-02-29"},
      {"2001-01-31", "", "DateAdd(d, 1, \"month\")", "2001-02-28"},
      {"2000-03-31", "", "DateAdd(d, -1, \"quarter\")", "1999-12-31"},
      {"2000-01-15", "", "DateAdd(d, -13, \"month\")", "1998-12-15"},
      {"2000-01-15", "", "DateAdd(d, 2.9, \"day\")", "2000-01-17"},
      {"2000-01-15", "", "DateAdd(d, -2.9, \"day\")", "2000-01-13"},
      {"2000-02-10", "", "DateLastDay(d, \"month\")", "2000-02-29"},
      {"1900-02-10", "", "DateLastDay(d, \"month\")", "1900-02-28"},
      {"2004-06-16", "", "DateLastDay(d, \"week\")", "2004-06-19"},
      {"2004-06-19", "", "DateLastDay(d, \"week\")", "2004-06-19"},
  };
  // Records, calls and expected values share one index: call i is judged by the value it gives for
  // the date in record i.
  std::vector<std::string> records;
  std::vector<std::string> calls;
  for (const Case& c : cases) {
    records.push_back(c.d);
    calls.push_back(c.call);
  }
  std::vector<std::string> values;
  std::string log;
  ASSERT_EQ(runCases("/COPY /INFILE in.txt STREAM LF\n/FIELDS d 1 DATETIME (YEAR-MM0-DD0) 10\n",
                     "in.txt", records, calls, &values, &log),
            0)
      << log;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(values[i], cases[i].expected) << cases[i].call << " of " << cases[i].d;
  }
}

TEST(DateCalendar, PartsDifferencesAndAdditions) {
  struct Part {
    const char* date;
    DatePartId unit;
    std::uint32_t expected;
  };
  // Weeks start on Sunday and the first may be partial. 1 January 2000 is a Saturday, so the next
  // day already opens week 2; 2006 begins on a Sunday, so week 2 waits until the 8th. 1900 has 365
  // days because a century year is a leap year just when 400 divides it. Milliseconds are cut, not
  // rounded: 123999999 nanoseconds give 123.
  const Part parts[] = {
      {"2000-01-01", kDateUnitWeekday, 7},   {"2000-01-01", kDateUnitWeek, 1},
      {"2000-01-02", kDateUnitWeek, 2},      {"2006-01-01", kDateUnitWeek, 1},
      {"2006-01-08", kDateUnitWeek, 2},      {"2000-12-31", kDateUnitDayOfYear, 366},
      {"1900-12-31", kDateUnitDayOfYear, 365}, {"2000-08-15", kDateUnitQuarter, 3},
      {"2000-01-01 12:00:00.123999999", kDateUnitMillisecond, 123},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.date);
    EXPECT_EQ(VHDatePartFunctionNode::partOf(dateOf(p.date), p.unit), p.expected);
  }
  struct Difference {
    const char* first;
    const char* second;
    DatePartId unit;
    std::int64_t expected;
  };
  // The result is first minus second and counts unit boundaries crossed, not full units elapsed.
  // One day apart over New Year is a whole year, and 23:59 to midnight is a whole day. Saturday
  // the 8th to Sunday the 9th crosses a week boundary, while the 9th to the 15th stays within one
  // week and gives 0.
  const Difference differences[] = {
      {"2000-12-31", "2001-01-01", kDateUnitYear, -1},
      {"2000-01-09", "2000-01-08", kDateUnitWeek, 1},
      {"2000-01-08", "2000-01-09", kDateUnitWeek, -1},
      {"2000-01-15", "2000-01-09", kDateUnitWeek, 0},
      {"2000-03-01", "2000-02-28", kDateUnitDay, 2},
      {"2000-02-28", "2000-03-01", kDateUnitDay, -2},
      {"2000-01-02 00:00:00", "2000-01-01 23:59:00", kDateUnitDay, 1},
      {"2000-01-02 00:00:00", "2000-01-01 23:59:00", kDateUnitMinute, 1},
      {"2000-05-01", "1999-12-01", kDateUnitQuarter, 2},
      {"2000-01-01 00:00:01.500000000", "2000-01-01 00:00:00.900000000", kDateUnitMillisecond,
       600},
  };
  for (const Difference& d : differences) {
    SCOPED_TRACE(std::string(d.first) + " - " + d.second);
    EXPECT_EQ(VHDateDiffFunctionNode::difference(dateOf(d.first), dateOf(d.second), d.unit),
              d.expected);
  }
  struct Addition {
    const char* date;
    std::int64_t amount;
    DatePartId unit;
    const char* expected;
  };
  // Each row carries into larger units, back across a year end or into a leap day. Adding
  // milliseconds also drops the digits below them: .123456789 plus one becomes .124000000, not
  // .124456789.
  const Addition additions[] = {
      {"2000-01-01 00:00:00", -1, kDateUnitSecond, "1999-12-31 23:59:59.000000000"},
      {"2000-01-01 23:30:00", 1, kDateUnitHour, "2000-01-02 00:30:00.000000000"},
      {"2000-01-01 12:00:00.123456789", 1, kDateUnitMillisecond, "2000-01-01 12:00:00.124000000"},
      {"2000-03-01 00:00:00", -1, kDateUnitMinute, "2000-02-29 23:59:00.000000000"},
  };
  for (const Addition& a : additions) {
    SCOPED_TRACE(a.date);
    // The addition changes its argument in place, so every case decodes a fresh value.
    DecodedDateTime value = dateOf(a.date);
    VHDateAddFunctionNode::add(&value, a.amount, a.unit);
    EXPECT_EQ(textOf(value), a.expected);
  }
  // Day numbers invert exactly across leap years and centuries.
  for (std::int64_t n = 1; n < 800000; n += 997) {
    // The step of 997 days shares no factor with 7, 365 or 1461, so the samples fall on changing
    // weekdays and places in the year and leap cycle.
    std::int32_t y = 0, m = 0, d = 0;
    VHDateFunctionNode::fromDayNumber(n, &y, &m, &d);
    // An assertion ends the loop at the first bad day number instead of repeating the failure for
    // hundreds of samples.
    ASSERT_EQ(VHDateFunctionNode::dayNumber(y, m, d), n);
  }
}

TEST(DateCalendar, CanonicalTextsAreValidatedPartByPart) {
  struct Case {
    const char* text;  // 24 characters, '_' for a NUL byte
    std::int32_t code;
  };
  // The code names the part that failed: 2 day, 4 month, 5 year, 6 hour, 8 minute, 9 second, and 0
  // for a valid text. Missing parts are not errors. Without a year, February is allowed 29 days
  // but not 30.
  const Case cases[] = {
      {"20000229123000.000000000", 0},  {"20010229______.000000000", 2},
      {"20001301______.000000000", 4},  {"00000101______.000000000", 5},
      {"____0229______.000000000", 0},  // 29 February of a format without a year
      {"____0230______.000000000", 2},  {"20000101240000.000000000", 6},
      {"20000101006000.000000000", 8},  {"20000101000060.000000000", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[24];
    // Underscores stand in for the NUL bytes because a real NUL would end the table's C string
    // early. The copy has exactly 24 characters and no terminator.
    for (int i = 0; i < 24; ++i) text[i] = c.text[i] == '_' ? '\0' : c.text[i];
    DecodedDateTime value;
    EXPECT_EQ(VHDateFunctionNode::decodeCanonical(text, &value), c.code);
  }
  // Case is ignored, but the given length counts in full, so a trailing blank makes the name
  // unknown.
  EXPECT_EQ(VHDateFunctionNode::lookupDatePart("weekday", 7), kDateUnitWeekday);
  EXPECT_EQ(VHDateFunctionNode::lookupDatePart("WeekDay", 7), kDateUnitWeekday);
  EXPECT_EQ(VHDateFunctionNode::lookupDatePart("weekday ", 8), kDateUnitNone);
}

TEST_F(DateFunctions, MessagesAtAnalysisAndPerRecord) {
  writeFile(dir_ + "/in.txt", "2000-13-01 1999\n2000-01-01 2000\n");
  // Field t covers the same ten characters as d, so ToDate on t and DatePart on d meet the same
  // bad month. Field y holds just a year, for the cases of missing components.
  const std::string fields =
      "/COPY /INFILE in.txt STREAM LF\n/FIELDS d 1 DATETIME (YEAR-MM0-DD0) 10, "
      "y 12 DATETIME (YEAR) 4, t 1 CHARACTER 10\n";
  struct Case {
    const char* call;
    const char* message;
  };
  // A unit valid for one function may be refused by another, as dayofyear is by DateDiff. For
  // missing components the message gives the number of the argument at fault, so the two y cases
  // differ.
  const Case refused[] = {
      {"DatePart(d, \"weekday \")", "(INVDTUNT) the date/time unit (\"weekday \")"},
      {"DateLastDay(d, \"day\")", "(INVDTUNT)"},
      {"DateDiff(d, d, \"dayofyear\")", "(INVDTUNT)"},
      {"DatePart(y, \"week\")", "(MISDTCOM) the date/time field (argument 1)"},
      {"DateDiff(d, y, \"month\")", "(MISDTCOM) the date/time field (argument 2)"},
      {"DatePart(d, t)", "expects argument 2 to be text string"},
      {"DateAdd(d, \"x\", \"day\")", "expects argument 2 to be integral number"},
      {"ToDate(t, \"\")", "(FUNEXPDT) the function ToDate expects argument 2 to be date/time "
                           "pattern string"},
      {"ToDate(t, \"(\")", "(PEXDK)"},
      {"ToDate(t, \"YEARYEAR\")", "(UNSUITABLEDATE)"},
      {"ToDate(t, y)", "expects argument 2 to be"},
      {"ToDate(\"2000-02-3x\", \"YEAR-MM0-DD0\")", "(INVDTCON)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.call);
    std::string log;
    EXPECT_NE(run(fields + "/DERIVEDFIELD v FUNCTIONCALL " + c.call +
                      "\n/OUTFILE out.txt STREAM LF OVERWRITE 40\n/REFORMAT v\n",
                  &log),
              0);
    // Any nonzero status would satisfy the check above; the message fragment shows that the call
    // was refused for the intended reason.
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
  // Accepted: both year-only values lack the month alike.
  std::string log;
  // The record messages make the run end with warnings.
  EXPECT_EQ(run(fields + "/DERIVEDFIELD v FUNCTIONCALL DateDiff(y, y, \"month\")\n"
                         "/DERIVEDFIELD p FUNCTIONCALL DatePart(d, \"month\")\n"
                         "/DERIVEDFIELD q FUNCTIONCALL ToDate(t, \"YEAR-MM0-DD0\")\n"
                         "/OUTFILE out.txt STREAM LF OVERWRITE 40\n/REFORMAT v, p, q\n",
                &log),
            1)
      << log;
  // Month 13: the component named, the part 0 and the default date.
  EXPECT_NE(log.find("(INVDTCON) unable to interpret month component of \"2000-13-01\""),
            std::string::npos)
      << log;
  const std::string out = readFile(dir_ + "/out.txt");
  // Each record is 23 bytes: 8 for v, 4 for the binary p, 10 for the date text q and the line
  // feed. The offsets 8 and 12 below follow from this, with 23 added for the second record.
  ASSERT_EQ(out.size(), 2u * 23);
  // Starting at 1 ensures that the expected 0 comes from the output bytes. Copying with memcpy
  // avoids reading an integer through a possibly misaligned character pointer.
  std::uint32_t part = 1;
  std::memcpy(&part, out.data() + 8, 4);
  EXPECT_EQ(part, 0u);
  EXPECT_EQ(out.substr(12, 10), "1900-01-01");
  std::memcpy(&part, out.data() + 23 + 8, 4);
  EXPECT_EQ(part, 1u);
  EXPECT_EQ(out.substr(23 + 12, 10), "2000-01-01");
}

TEST_F(DateFunctions, TheTwentyNinthOfFebruaryWithoutAYearIsADay) {
  writeFile(dir_ + "/in.txt", "02-29\n02-30\n");
  std::string log;
  // The status is not compared, since the second record is meant to be reported; the log and
  // output carry the checks.
  run("/COPY /INFILE in.txt STREAM LF\n/FIELDS d 1 DATETIME (MM0-DD0) 5\n"
      "/DERIVEDFIELD p FUNCTIONCALL DatePart(d, \"day\")\n"
      "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT p\n",
      &log);
  EXPECT_EQ(log.find("\"02-29\""), std::string::npos) << log;
  EXPECT_NE(log.find("unable to interpret day component of \"02-30\""), std::string::npos) << log;
  const std::string out = readFile(dir_ + "/out.txt");
  // Two records of a 4-byte number and a line feed: the record with the invalid day is still
  // written.
  ASSERT_EQ(out.size(), 10u);
  std::uint32_t day = 0;
  std::memcpy(&day, out.data(), 4);
  EXPECT_EQ(day, 29u);
}

TEST_F(DateFunctions, ToDateOfAConstantIsComputedOnce) {
  writeFile(dir_ + "/in.txt", "a\nb\n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n/FIELDS t 1 CHARACTER 1\n"
                "/DERIVEDFIELD c FUNCTIONCALL ToDate(\"2001-02-03\", \"YEAR-MM0-DD0\")\n"
                "/DERIVEDFIELD w FUNCTIONCALL DatePart(c, \"weekday\")\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 40\n/REFORMAT c, w\n",
                &log),
            0)
      << log;
  const std::string out = readFile(dir_ + "/out.txt");
  // Each record has 10 bytes of date text, 4 of binary weekday and a line feed, so the weekday
  // starts at offset 10.
  ASSERT_EQ(out.size(), 2u * 15);
  EXPECT_EQ(out.substr(0, 10), "2001-02-03");
  std::uint32_t weekday = 0;
  std::memcpy(&weekday, out.data() + 10, 4);
  EXPECT_EQ(weekday, 7u);  // a Saturday
}

TEST_F(DateFunctions, ToFileRefusesArgumentsOfOtherKinds) {
  writeFile(dir_ + "/in.txt", "a\n");
  struct Case {
    const char* call;
    const char* message;
  };
  // The second call has both a wrong kind and a missing argument, and it is the count message that
  // must appear.
  const Case cases[] = {
      {"ToFile(t, \"out.bin\")", "expects argument 1 to be large object"},
      {"ToFile(t)", "(NUMFUNCARGSINCORRECT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    EXPECT_NE(run(std::string("/COPY /INFILE in.txt STREAM LF\n/FIELDS t 1 CHARACTER 1\n"
                              "/DERIVEDFIELD v FUNCTIONCALL ") +
                      c.call + "\n/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT v\n",
                  &log),
              0);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
  }
}

// A large-object field of a delimited source names its file; ToFile copies each record's file
// into the data directory under a numbered name and gives that name, and a file that cannot be
// read or written fails only its record.
TEST_F(DateFunctions, ToFileCopiesEachRecordsLargeObjectIntoTheDataDirectory) {
  // The script sits inside shell double quotes, so its Python strings use single quotes. File
  // sizes are drawn from 0 to 70000 bytes, a range that includes the empty file and sizes above 64
  // KiB.
  ASSERT_EQ(shell("cd '" + dir_ + "' && mkdir -p lobs D && python3 -c \"import random\n"
                  "random.seed(5)\n"
                  "with open('in.csv','w') as f:\n"
                  "  for i in range(1, 41):\n"
                  "    open('lobs/f%d.bin' % i,'wb').write(bytes(random.randrange(256) "
                  "for _ in range(random.randint(0, 70000))))\n"
                  "    f.write('k%d,lobs/f%d.bin\\n' % (i, i))\""),
            0);
  const std::string task =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n/DELIMITEDRECORDLAYOUT rec { k, f LOB }\n"
      "/DERIVEDFIELD n FUNCTIONCALL ToFile(f, \"NAME\")\n/COPY\n/OUTFILE o STREAM LF OVERWRITE \";\"\n"
      "/REFORMAT k, n\n";
  // Works on a copy, so the task text can be reused with another name. It replaces the first
  // "NAME", which must remain the only one ahead of the file argument.
  auto withName = [&](const std::string& name) {
    std::string text = task;
    text.replace(text.find("NAME"), 4, name);
    return text;
  };
  std::string log;
  ASSERT_EQ(run(withName("out.bin"), &log, "TLVDataDirectory='" + dir_ + "/D'"), 0) << log;
  const std::string lines = readFile(dir_ + "/o");
  size_t at = 0;
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE(i);
    char number[16];
    std::snprintf(number, sizeof number, "%010d", i);
    const std::string copy = dir_ + "/D/out.bin_" + number;
    ASSERT_TRUE(exists(copy)) << lines;
    // A plain comparison under EXPECT_TRUE keeps a failure from printing tens of thousands of
    // binary bytes, as EXPECT_EQ would.
    EXPECT_TRUE(readFile(copy) == readFile(dir_ + "/lobs/f" + std::to_string(i) + ".bin"));
    // The record names its copy, blank-padded to the result's fixed length.
    const size_t end = lines.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = lines.substr(at, end - at);
    const std::string named = "k" + std::to_string(i) + ";out.bin_" + number;
    EXPECT_EQ(line.compare(0, named.size(), named), 0) << line;
    EXPECT_EQ(line.find_first_not_of(' ', named.size()), std::string::npos) << line;
    // Whole lines differ in length because the key grows from k1 to k10, so the part from the
    // semicolon on is measured and compared with that of the first line.
    EXPECT_EQ(line.size() - line.find(';'), lines.find('\n') - lines.find(';')) << line;
    at = end + 1;
  }
  // A name ending in a slash names a directory: the files take the number alone.
  ASSERT_EQ(shell("mkdir -p '" + dir_ + "/D/sub'"), 0);
  ASSERT_EQ(run(withName("sub/"), &log, "TLVDataDirectory='" + dir_ + "/D'"), 0) << log;
  EXPECT_TRUE(exists(dir_ + "/D/sub/0000000001")) << log;
  EXPECT_TRUE(readFile(dir_ + "/D/sub/0000000040") == readFile(dir_ + "/lobs/f40.bin"));
  // A missing directory stops the task before the run; a name of 256 bytes too.
  EXPECT_EQ(run(withName("out.bin"), &log, "TLVDataDirectory='" + dir_ + "/none'"), 2);
  EXPECT_NE(log.find("(FNFND)"), std::string::npos) << log;
  // The data directory exists this time, so the stop can be put down to the length of the name.
  EXPECT_EQ(run(withName(std::string(256, 'n')), &log, "TLVDataDirectory='" + dir_ + "/D'"), 2);
  EXPECT_NE(log.find("(CLENLOBL)"), std::string::npos) << log;
}

TEST(ToFileTargets, DirectoriesOfGeneratedNames) {
  struct Case {
    const char* name;
    const char* base;
    const char* directory;
    bool tested;
  };
  // An absolute name overrides the base and gives its own text up to the last slash. A relative
  // name gives the base unchanged, without its own subdirectory: "sub/out.bin" in "/data/" gives
  // "/data/". With an empty base, the flag is false for a plain name but true for one ending in a
  // slash.
  const Case cases[] = {
      {"out.bin", "/data", "/data", true},
      {"out.bin", "", "", false},
      {"/abs/out.bin", "/data", "/abs/", true},
      {"dir/", "", "", true},
      {"sub/out.bin", "/data/", "/data/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.base);
    // Reset for every case, so that a true result must come from this call and not from the one
    // before.
    bool tested = false;
    EXPECT_EQ(VHToFileFunctionNode::targetDirectory(c.name, c.base, &tested), c.directory);
    EXPECT_EQ(tested, c.tested);
  }
}

// The part names of the resource texts are the names the date functions' messages use, kind by
// kind; kinds outside the list are "date/time".
TEST(ValueKindText, PartNamesMatchTheDateFunctionsNames) {
  for (int32_t kind = 0; kind <= 13; ++kind) {
    char text[513];
    // The length starts at -1 so that a call which leaves it unset makes the string constructor
    // throw instead of passing unnoticed.
    int32_t length = -1;
    valuekind_get_text(kind, text, &length);
    EXPECT_EQ(std::string(text, length), VHDateFunctionNode::componentName(kind)) << kind;
  }
}

}  // namespace TALVANE_UNITY_ID
