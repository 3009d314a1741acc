// A run driven like a command: its messages in order around the statistics report, a quiet
// task's, and the report's number and time texts.
#include "engine/sort/vhstats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/MessageFormatting/tests/XmlCheck.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhtime.h"
#include "talvane/varn.h"

namespace {

// Each test drives one definition through define, run and end, and then judges it by what the log
// file holds.
class CommandRun : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Runs the task; classic asks for the classic report (an invocation with conversion settings).
  std::vector<int> runAsCommand(const std::string& text, bool classic = true) {
    // Every test in the process uses the same path, so a log left by an earlier run is removed;
    // the numbers read below come from this run alone.
    std::remove(log_.c_str());
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                      static_cast<int>(log_.size()), &handle),
              0);
    // Static because the context keeps its address after this function returns, until the
    // invocation is ended.
    static int settings = 0;
    if (classic) {
      // The attach gets a copy, so the handle needed by the run and the end stays as it was,
      // whatever the attach writes to its argument.
      int attached = handle;
      vhinvocation_attach(&attached);
      vhctx()->conversionSettings = &settings;
    }
    EXPECT_EQ(varn_run_as_command(handle), 0);
    varn_end(&handle);
    // Read after the invocation has ended, so messages written while ending count too.
    std::vector<int> numbers = messageNumbersInLog(log_);
    // The banner and the definition's own warnings come first; the run's messages are asked for.
    std::vector<int> run;
    // Order and repeats are kept, as 406 comes three times in a report. Other numbers are dropped,
    // so an unexpected message outside this set fails no test.
    for (int n : numbers)
      if (n == 1960 || n == 63 || n == 174 || n == 59 || n == 406 || (n >= 690 && n <= 694) ||
          n == 721 || n == 1918 || n == 1919)
        run.push_back(n);
    return run;
  }

  // The process id keeps test programs that run at the same time from sharing a log.
  std::string log_ = "/tmp/tlv_runapp_" + std::to_string(getpid()) + ".log";
};

// 406 opens the report, parts its two groups and closes it.
const std::vector<int> kReport{406, 692, 693, 694, 721, 406, 690, 691, 406};

TEST_F(CommandRun, MessagesSurroundTheStatisticsReportInOrder) {
  std::vector<int> expected{1960, 63};
  expected.insert(expected.end(), kReport.begin(), kReport.end());
  expected.push_back(59);
  EXPECT_EQ(runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), expected);
}

// No number of kReport may appear here; the statistics are checked as plain lines of the log
// instead.
TEST_F(CommandRun, WithoutConversionSettingsTheReportIsTheStatisticsBlock) {
  EXPECT_EQ(runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2", false),
            (std::vector<int>{1960, 63, 59}));
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::string title = std::string(32, ' ') + "Talvane statistics";
  auto at = std::find(lines.begin(), lines.end(), title);
  ASSERT_NE(at, lines.end());
  // Guards the step back to the line before the title.
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ(*(at - 1), "    ");
  ASSERT_LT(at + 2, lines.end());
  EXPECT_EQ(*(at + 1), "    ");
  const std::string read = "Records read:" + std::string(26, ' ') + "0";
  // The left column is 40 characters wide, 13 of label, 26 spaces and the digit, plus two spaces,
  // so the right column starts at offset 42.
  EXPECT_EQ((at + 2)->substr(0, 42), read + "  ") << *(at + 2);
  EXPECT_EQ((at + 2)->substr(42, 18), "Data read (bytes):");
  EXPECT_NE(std::find(at, lines.end(), "Records sorted:" + std::string(24, ' ') + "0  Data sorted (bytes):" + std::string(16, ' ') + "0"), lines.end());
}

TEST_F(CommandRun, AnXmlJobLogHoldsWellFormedFragments) {
  // Set around this run only, or later tests in the process would log in XML too.
  setenv("TLVJobLogFormat", "1", 1);
  runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2", false);
  unsetenv("TLVJobLogFormat");
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  ASSERT_TRUE(xmlWellFormed(xml)) << xml;
  EXPECT_NE(xml.find("<CompletionStatus>\n<Text>Talvane has completed</Text>\n"
                     "<StatusCode>0</StatusCode>\n</CompletionStatus>\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(xmlValue(xml, "/TalvaneJobLog/Statistics/Type"), "1");
  EXPECT_EQ(xmlValue(xml, "count(//Statistics/Task/RecordsDeleted)"), "0");
  EXPECT_EQ(xmlValue(xml, "count(//Statistics/Task/*)"), "5");
  EXPECT_NE(xmlValue(xml, "/TalvaneJobLog/Message/Mnemonic"), "");
}

// Compared with the first test, 1960, 63 and 59 are gone and the nine report numbers stay.
TEST_F(CommandRun, AQuietTaskStillReportsItsStatistics) {
  EXPECT_EQ(runAsCommand("/SILENT /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), kReport);
}

TEST_F(CommandRun, ACheckOnlyTaskGetsOnlyTheEndMessage) {
  EXPECT_EQ(runAsCommand("/NOEXECUTE /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"),
            std::vector<int>{59});
}

// A number fills ten characters, right-aligned; one that needs eleven digits, such as 10000000000,
// becomes ten asterisks.
TEST(StatisticsTexts, NumbersAndTimesKeepTheirWidths) {
  struct NumberCase {
    double value;
    const char* text;
  } numbers[] = {
      {0, "         0"},
      {30, "        30"},
      {9999999999.0, "9999999999"},
      {10000000000.0, "**********"},
      {4503599627370496.0, "**********"},
  };
  for (const auto& c : numbers) {
    char text[11];
    vhstats_number_text(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  // Times are built from the clock rate, so the texts hold at any rate: 3723 seconds is 1 h 2 min
  // 3 s, and half a second more gives .50. At 1000000 hours only the six-character hour field
  // turns to asterisks.
  const int64_t tck = vh_clock_ticks();
  struct TimeCase {
    int64_t ticks;
    const char* text;
  } times[] = {
      {0, "     0:00:00.00"},
      {tck * 3723 + tck / 2, "     1:02:03.50"},
      {tck * 3600 * 999999, "999999:00:00.00"},
      {tck * 3600 * 1000000, "******:00:00.00"},
  };
  for (const auto& c : times) {
    char text[16];
    vhstats_time_text(c.ticks, text);
    EXPECT_STREQ(text, c.text) << c.ticks;
  }
}

}  // namespace
