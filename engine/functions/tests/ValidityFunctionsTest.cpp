// IsValidDate and IsValidNumber through the command program: generated dates against python3's
// datetime, dates and times of masks without every part (29 February without a year is a date),
// and texts read as numbers under the locale's decimal point and thousands separator.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class ValidityFunctions : public TalvaneDirectoryTest {
 protected:
  // Runs derived field v (a 1-digit EN) over field f of in.txt, one line per record.
  int runValue(const std::string& field, const std::string& call, std::string* log,
               const std::string& environment = "LC_ALL=C") {
    unlink((dir_ + "/out.txt").c_str());
    return run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n/FIELDS " + field +
                   "\n/DERIVEDFIELD v FUNCTIONCALL " + call +
                   " 1 EN\n/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
               log, environment);
  }
};

TEST_F(ValidityFunctions, GeneratedDatesAgreeWithPython) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                  "import random, datetime\n"
                  "r = random.Random(132)\n"
                  "fixed = [\"2001-02-29\", \"2000-13-01\", \"1900-02-29\", \"2000-02-29\", "
                  "\"0000-01-01\", \"2024-04-31\"]\n"
                  "days = fixed + [\"%04d-%02d-%02d\" % (r.randint(0, 2400), r.randint(0, 13), "
                  "r.randint(0, 32)) for _ in range(10000)]\n"
                  "with open(\"in.txt\", \"w\") as f, open(\"expected.txt\", \"w\") as e:\n"
                  "  for d in days:\n"
                  "    f.write(d + \";\\n\")\n"
                  "    try:\n"
                  "      datetime.date(int(d[0:4]), int(d[5:7]), int(d[8:10]))\n"
                  "      e.write(\"1\\n\")\n"
                  "    except ValueError:\n"
                  "      e.write(\"0\\n\")\n"
                  "'"),
            0);
  std::string log;
  ASSERT_EQ(runValue("d 1: DATETIME (YEAR-MM0-DD0)", "IsValidDate(d)", &log), 0) << log;
  const std::string out = readFile(dir_ + "/out.txt");
  EXPECT_EQ(out.substr(0, 12), "0\n0\n0\n1\n0\n0\n");
  EXPECT_TRUE(out == readFile(dir_ + "/expected.txt"));
}

TEST_F(ValidityFunctions, DatesAndTimesOfMasksWithoutEveryPart) {
  struct Case {
    const char* lines;
    const char* mask;
    const char* expected;
  };
  const Case cases[] = {
      // Without a year, 29 February is a date (of a leap year).
      {"02-29;\n02-30;\n13-01;\n", "(MM0-DD0)", "1\n0\n0\n"},
      {"23:59:59;\n24:00:00;\n12:60:00;\n00:00:60;\n", "(HH0:MI0:SE0)", "1\n0\n0\n0\n"},
      {"2000-02-29 23:59;\n2100-02-29 10:00;\n", "(YEAR-MM0-DD0 HH0:MI0)", "1\n0\n"},
      // A text the mask does not read is no date.
      {"20x0-01-01;\n", "(YEAR-MM0-DD0)", "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    writeFile(dir_ + "/in.txt", c.lines);
    std::string log;
    ASSERT_EQ(runValue(std::string("d 1: DATETIME ") + c.mask, "IsValidDate(d)", &log), 0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
    EXPECT_EQ(log.find("(RECORD)"), std::string::npos) << log;
  }
  std::string log;
  writeFile(dir_ + "/in.txt", "x;\n");
  EXPECT_EQ(runValue("t 1: CHARACTER", "IsValidDate(t)", &log), 2);
  EXPECT_NE(log.find("(FUNEXPDT) the function IsValidDate expects argument 1 to be date/time"),
            std::string::npos)
      << log;
}

TEST_F(ValidityFunctions, TextsAreNumbersUnderTheLocalesSeparators) {
  writeFile(dir_ + "/in.txt", "12;\n   ;\n;\n12 ;\n  -3;\n-;\n+1.5;\n1.2.3;\n1,234.5;\n,12;\n"
                              "1.234,5;\nabc;\n.5;\n5.;\n");
  struct Case {
    const char* locale;
    const char* expected;
  };
  const Case cases[] = {
      {"LC_ALL=C", "1\n1\n1\n0\n1\n1\n1\n0\n0\n0\n0\n0\n1\n1\n"},
      {"LC_ALL=en_US.UTF-8", "1\n1\n1\n0\n1\n1\n1\n0\n1\n1\n0\n0\n1\n1\n"},
      {"LC_ALL=de_DE.UTF-8", "1\n1\n1\n0\n1\n1\n1\n1\n0\n1\n1\n0\n1\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::string log;
    ASSERT_EQ(runValue("t 1: CHARACTER", "IsValidNumber(t)", &log, c.locale), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
  }
  // A number is a number without a look at its bytes; a text constant is judged once.
  writeFile(dir_ + "/in.txt", "12;\n-3;\n");
  std::string log;
  ASSERT_EQ(runValue("n 1: EN", "IsValidNumber(n)", &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "1\n1\n");
  ASSERT_EQ(runValue("n 1: EN", "IsValidNumber(\"1x\")", &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "0\n0\n");
}

// A group reference is two names joined by one full stop, a dimension set and one of its
// groups; a group the task does not define is refused with 2220.
TEST_F(ValidityFunctions, SubcubeGroupReferencesAreTwoNames) {
  writeFile(dir_ + "/in.txt", "x;\n");
  const char* const malformed[] = {"nostop", "a.b.c", ".b", "a."};
  for (const char* reference : malformed) {
    SCOPED_TRACE(reference);
    std::string log;
    EXPECT_EQ(runValue("t 1: CHARACTER", std::string("IsSubcubeRecord(\"") + reference + "\")",
                       &log),
              2);
    EXPECT_NE(log.find(std::string("(AGROUPIV) the argument \"") + reference +
                       "\" of the function IsSubcubeRecord is not a valid aggregation group "
                       "reference"),
              std::string::npos)
        << log;
  }
  std::string log;
  EXPECT_EQ(runValue("t 1: CHARACTER", "IsSubcubeRecord(\"agg.group\")", &log), 2);
  EXPECT_NE(log.find("(AGGRPDEF) referenced aggregation group \"agg.group\" is not defined"),
            std::string::npos)
      << log;
}

}  // namespace TALVANE_UNITY_ID
