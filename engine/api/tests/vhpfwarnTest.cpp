// Performance warnings: dropped, issued at once or held until the run has lasted two minutes,
// by VARNHOLT_PERFORMANCE_MESSAGES; and the record-truncation warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhwarn.h"

namespace {

// Checks when performance warnings reach the log under different settings of
// VARNHOLT_PERFORMANCE_MESSAGES, and how truncation warnings are worded. The variable has to be
// set before run(), which starts a fresh invocation and directs its messages to log_. Elapsed time
// is simulated by shifting the run's start stamp, so no test waits. logText() may be called during
// or after a run.
class PerformanceWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
  }
  void TearDown() override {
    unsetenv("VARNHOLT_PERFORMANCE_MESSAGES");
    // Invocations end before the stream they were given is closed.
    endAllInvocations();
    std::fclose(log_);
  }
  // Runs the body on a fresh invocation (channels made from the environment now) that prints
  // its messages to the test's log.
  CallOutcome run(const CallBody& body) {
    FILE* log = log_;
    int handle = 0;
    return callMapped(
        [&](StateRecord* state) {
          vhmsglog_new(&log);
          vhmsgctl_set_initialiser(vhmsgctl_default_init);
          vhmsgctl_set_disposition(1);
          body(state);
        },
        StatePair{0, 7}, &handle);
  }
  std::string logText() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
    // Reading to end of file leaves the position there, so later warnings are appended and C
    // permits writing again without a seek.
    return text;
  }
  FILE* log_ = nullptr;
};

void warnClose(const char* name) {
  vhpfwarn(2167, 1, kInsertText, name, static_cast<int>(std::strlen(name)));
}

// Moves the run's start stamp back by the seconds.
void runLastedSeconds(int seconds) {
  vh_stamp_run_start();
  // The stamp counts clock ticks, so seconds are scaled first. Shifts add up within a run, 119 and
  // then 2 making 121, as long as vh_stamp_run_start keeps a stamp already made.
  vhctx()->runtime.startStamp->elapsed -= seconds * vh_clock_ticks();
}

TEST_F(PerformanceWarnings, TheSettingDecidesWhetherAndWhenTheyAppear) {
  struct Case {
    const char* setting;  // null: unset
    bool printed;
  };
  // "5" prints at once, while "1" only holds the warning, and this run is too short to release it.
  const Case cases[] = {{nullptr, false}, {"0", false}, {"5", true}, {"1", false}};
  for (const Case& c : cases) {
    if (c.setting != nullptr) {
      setenv("VARNHOLT_PERFORMANCE_MESSAGES", c.setting, 1);
    } else {
      unsetenv("VARNHOLT_PERFORMANCE_MESSAGES");
    }
    std::string before = logText();
    run([](StateRecord*) {
      vh_stamp_run_start();
      warnClose("perf");
      // Held warnings are thrown away here, before the call ends.
      vh_perfmsg_discard();
    });
    // The cases share one log, so growth is compared, not content.
    const bool printed = logText().size() > before.size();
    EXPECT_EQ(printed, c.printed) << (c.setting != nullptr ? c.setting : "unset");
  }
}

TEST_F(PerformanceWarnings, HeldWarningsComeOutTogetherOnceTheRunHasLastedTwoMinutes) {
  setenv("VARNHOLT_PERFORMANCE_MESSAGES", "1", 1);
  std::string atFirst;
  run([&](StateRecord*) {
    runLastedSeconds(119);
    warnClose("first");
    // Read inside the call, because by its end both warnings are in the log.
    atFirst = logText();
    runLastedSeconds(2);  // 121 seconds now
    warnClose("second");
  });
  EXPECT_EQ(atFirst, "");
  const std::string text = logText();
  const auto first = text.find("\"first\"");
  const auto second = text.find("\"second\"");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
}

TEST_F(PerformanceWarnings, RecordTruncationNamesTheJoinSideWhenThereIsOne) {
  run([](StateRecord*) {
    char name[] = "in.dat";
    CountedText source{6, name};
    // After the source come the maximum length, the record number and the actual length. A leading
    // 0 means no join side.
    vhIssueRecordTruncationMessage(0, &source, 80, 12, 100);
    vhIssueRecordTruncationMessage(2, &source, 80, 13, 90);
  });
  const std::string text = logText();
  EXPECT_NE(text.find("(RTRNC) record 12 from source in.dat (length 100) is truncated to the "
                      "maximum length (80)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("for join side 2 (length 90)"), std::string::npos) << text;
}

}  // namespace
