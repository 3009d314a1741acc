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

}  // namespace
