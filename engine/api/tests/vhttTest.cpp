// The time-trace report and the word dump of the internal-state diagnosis.
#include "engine/api/vhtt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhstep.h"

namespace TALVANE_UNITY_ID {

// A final newline does not add an empty last line, so the sizes checked below count written lines
// only.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

class TimeTrace : public InvocationTest {
 protected:
  void TearDown() override {
    // The switch lives in the process environment and would otherwise carry over into later tests.
    unsetenv("VARNHOLT_TIMETRACE");
    InvocationTest::TearDown();
  }
};

TEST_F(TimeTrace, WithoutASwitchNothingIsMadeOrWritten) {
  unsetenv("VARNHOLT_TIMETRACE");
  vhtt_create();
  vhtt_mark(1);
  ::testing::internal::CaptureStderr();
  vhtt_report();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(vhctx()->timeTraceTable, nullptr);
}

TEST_F(TimeTrace, TheReportWritesEveryStepAndEmptiesTheTable) {
  setenv("VARNHOLT_TIMETRACE", "33", 1);
  vhtt_create();
  // Three marks fix the size of the report: 2 headers, a summary with 3 step lines, 1 section line
  // and 3 dumps, 10 lines in all. The indexes below follow that order, with the steps ending at 5
  // and the first dump at 7.
  for (int i = 0; i < 3; ++i) vhtt_mark(1);
  ::testing::internal::CaptureStderr();
  vhtt_report();
  const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 2u + 4u + 1u + 3u);  // headers, summary and steps, section, dumps
  EXPECT_NE(lines[0].find("VH$VT_001"), std::string::npos);
  EXPECT_NE(lines[1].find("VH$G_1_1"), std::string::npos);
  for (int i = 2; i < 6; ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], std::regex("[0-9]{64}$"))) << lines[i];
  }
  EXPECT_NE(lines[6].find("VH$T_1_1"), std::string::npos);
  EXPECT_TRUE(std::regex_search(lines[7], std::regex("[0-9A-F]{64}$"))) << lines[7];
  EXPECT_EQ(static_cast<StepTraceTable*>(vhctx()->timeTraceTable)->next, 0);
  ::testing::internal::CaptureStderr();
  vhtt_report();  // nothing left
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(TimeTrace, MarksStopAtTheLastSlot) {
  setenv("VARNHOLT_TIMETRACE", "33", 1);
  vhtt_create();
  // Five marks more than there are slots: the index must stay on the last slot, which gets the '*'
  // tag, and tracing turns itself off instead of writing past the table.
  for (int i = 0; i < kTraceEntries + 5; ++i) vhtt_mark(1);
  auto* table = static_cast<StepTraceTable*>(vhctx()->timeTraceTable);
  EXPECT_EQ(table->next, kTraceEntries - 1);
  EXPECT_EQ(table->entries[kTraceEntries - 1].tag, '*');
  EXPECT_EQ(table->on, 0);
}

TEST_F(TimeTrace, WordsArePaddedToEightPerLine) {
  // Twenty bytes are five words, so three zero words fill the line up to eight. Each word is
  // printed as a number, not byte by byte: on a little-endian machine the bytes 1, 0, 0, 0 show as
  // 00000001.
  const unsigned char block[20] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  ::testing::internal::CaptureStderr();
  vhdump_words(block, sizeof block);
  const std::vector<std::string> lines = linesOf(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("0000000100000002000000030000000400000005000000000000000000000000"),
            std::string::npos)
      << lines[0];
}

}  // namespace TALVANE_UNITY_ID
