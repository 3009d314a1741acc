// Text in the locale's charset written into default-encoded character fields, end to end through
// the command program: the text form of date/time values (ToText) in a /REFORMAT, under the C
// locale and a UTF-8 locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class LocaleTextFiles : public TalvaneDirectoryTest {
 protected:
  // Runs the task under the locale; the log holds what the program printed.
  int runIn(const char* locale, const std::string& task, std::string* log) {
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && LC_ALL=" + locale + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
  static bool installed(const char* locale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool ok = std::setlocale(LC_ALL, locale) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return ok;
  }
};

TEST_F(LocaleTextFiles, TheTextOfADateFillsACharacterField) {
  writeFile(dir_ + "/in.txt", "bbb2026-01-05 10:11:12\naaa2025-12-31 23:59:58\n");
  const std::string task =
      "/INFILE in.txt STREAM LF\n"
      "/FIELDS a 1 CHARACTER 3, d 4 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19\n"
      "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
      "/DERIVEDFIELD v FUNCTIONCALL ToText(d) 22 CHARACTER\n"
      "/DERIVEDFIELD w FUNCTIONCALL ToText(d) 10 CHARACTER\n"
      "/KEYS a\n/OUTFILE out STREAM LF\n/REFORMAT a, bar, v, bar, w, bar\n";
  for (const char* locale : {"C", "en_US.UTF-8"}) {
    SCOPED_TRACE(locale);
    if (!installed(locale)) continue;
    unlink((dir_ + "/out").c_str());
    std::string log;
    ASSERT_EQ(runIn(locale, task, &log), 0) << log;
    // Filled with blanks to the field's length, or cut to it.
    EXPECT_EQ(readFile(dir_ + "/out"),
              "aaa|2025-12-31 23:59:58   |2025-12-31|\n"
              "bbb|2026-01-05 10:11:12   |2026-01-05|\n");
  }
}

// A datetime value meets another type by its date mask, read from the field's date-format node:
// a many-part date refused as a character value (it was read as a bare mask and crashed), the
// same date on both sides of a choice kept, two masks combined into their common parts (each
// side's date rewritten into them, never two formats mixed in one field).
TEST_F(LocaleTextFiles, DatetimeValuesMeetOtherTypesByTheirDateMasks) {
  writeFile(dir_ + "/in.txt", "2001-02-03 04:05:06 2002-05-06\n1999-12-31 23:59:59 1970-01-01\n");
  const std::string fields =
      "/COPY /INFILE in.txt STREAM LF\n"
      "/FIELDS d 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19, e 21 DATETIME (YEAR-MM0-DD0) 10, "
      "y 1 CHARACTER 4\n"
      "/CONDITION late y > \"2000\"\n";
  struct Case {
    const char* derived;
    int status;
    const char* expected;  // the output, or a message the log shows
  };
  const Case cases[] = {
      {"/DERIVEDFIELD c d 19 CHARACTER\n", 2, "(DCIV)"},
      {"/DERIVEDFIELD c IF late THEN d ELSE d\n", 0,
       "2001-02-03 04:05:06\n1999-12-31 23:59:59\n"},
      {"/DERIVEDFIELD c IF late THEN d ELSE e\n", 0, "2001-02-03\n1970-01-01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derived);
    unlink((dir_ + "/out").c_str());
    std::string log;
    const std::string task = fields + c.derived + "/OUTFILE out STREAM LF\n/REFORMAT c\n";
    ASSERT_EQ(run(task, &log), c.status) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    if (c.status == 0) {
      EXPECT_EQ(readFile(dir_ + "/out"), c.expected);
    } else {
      EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    }
  }
}

}  // namespace
