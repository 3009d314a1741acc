// A run driven like a command: its messages in order around the statistics report, a quiet
// task's, and the report's number and time texts.
#include "engine/sort/vhstats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhtime.h"
#include "talvane/varn.h"

namespace {

class CommandRun : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  std::vector<int> runAsCommand(const std::string& text) {
    std::remove(log_.c_str());
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                      static_cast<int>(log_.size()), &handle),
              0);
    EXPECT_EQ(varn_run_as_command(handle), 0);
    varn_end(&handle);
    std::vector<int> numbers = messageNumbersInLog(log_);
    // The banner and the definition's own warnings come first; the run's messages are asked for.
    std::vector<int> run;
    for (int n : numbers)
      if (n == 1960 || n == 63 || n == 174 || n == 59 || n == 406 || (n >= 690 && n <= 694) ||
          n == 721 || n == 1918 || n == 1919)
        run.push_back(n);
    return run;
  }

  std::string log_ = "/tmp/tlv_runapp_" + std::to_string(getpid()) + ".log";
};

const std::vector<int> kReport{406, 692, 693, 694, 721, 406, 690, 691, 406};

TEST_F(CommandRun, MessagesSurroundTheStatisticsReportInOrder) {
  std::vector<int> expected{1960, 63};
  expected.insert(expected.end(), kReport.begin(), kReport.end());
  expected.push_back(59);
  EXPECT_EQ(runAsCommand("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), expected);
}

TEST_F(CommandRun, AQuietTaskStillReportsItsStatistics) {
  EXPECT_EQ(runAsCommand("/SILENT /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"), kReport);
}

TEST_F(CommandRun, ACheckOnlyTaskGetsOnlyTheEndMessage) {
  EXPECT_EQ(runAsCommand("/NOEXECUTE /INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2"),
            std::vector<int>{59});
}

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
