// Message channels: dispositions, repetition limits, call-code maps and the two initialisers,
// exercised through wrapped calls as the exports use them.
#include "engine/api/vhmsgctl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "talvane/vhutil.h"

namespace {

// A wrapped call whose messages print to a log the test reads back.
class MessageChannels : public ::testing::Test {
 protected:
  void SetUp() override {
    // A setting inherited from the shell would change the performance levels expected below.
    unsetenv("VARNHOLT_PERFORMANCE_MESSAGES");
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
  }
  void TearDown() override {
    // Invocations end before the stream is closed, since they were given it as their log.
    endAllInvocations();
    std::fclose(log_);
  }
  // Runs the body as a wrapped call with the log already open, so that the messages it issues land
  // in log_. The handle is kept between runs, so later calls use the same invocation unless a test
  // clears it.
  CallOutcome run(const CallBody& body) {
    // vhmsglog_new takes the address of a stream pointer; passing a copy keeps the fixture's own
    // out of its reach.
    FILE* log = log_;
    return callMapped(
        [&](StateRecord* state) {
          vhmsglog_new(&log);
          body(state);
        },
        StatePair{0, 7}, &handle_);
  }
  void clearLog() {
    // Flushing first keeps buffered text from reaching the file after it is cut. The rewind is
    // needed as well, or the next write would start at the old offset and leave a gap of zero
    // bytes.
    std::fflush(log_);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    std::rewind(log_);
  }
  // Reads from the start to the end without clearing, so a test with several cases must call
  // clearLog between them.
  std::string logText() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log_)) > 0) text.append(buffer, n);
    return text;
  }
  FILE* log_ = nullptr;
  // Zero makes the next call start an invocation of its own; the call stores the new handle here.
  int handle_ = 0;
};

// Issues message 2167 ("unable to close log file "%.*s"") with the name as its insert.
void closeFailed(const std::string& name, int severity) {
  // The insert is passed as a pointer and a length, so the name needs no terminating zero.
  vhperr(2167, severity, nullptr, 1, kInsertText, name.data(), static_cast<int>(name.size()));
}

std::string closeLine(const std::string& name) {
  return "Talvane : (LOGCLFL) unable to close log file \"" + name + "\"\n";
}

const std::string kLimitNotice =
    "Talvane : (MSGRL) the limit on the number of warning messages has been reached\n"
    "          (MSGSP) further warning messages will be suppressed\n";

TEST_F(MessageChannels, AWarningLimitPrintsUpToItThenTheNoticeThenNothingButRecordsAll) {
  CallOutcome outcome = run([](StateRecord*) {
    vhmsgctl_set_disposition(1);
    vhmsgctl_set_warning_limit(3);
    // With a limit of 3, w1 to w3 are printed, w4 brings out the notice in its place, and w5
    // leaves nothing in the log.
    for (const char* name : {"w1", "w2", "w3", "w4", "w5"}) closeFailed(name, 2);
  });
  EXPECT_EQ(logText(), closeLine("w1") + closeLine("w2") + closeLine("w3") + kLimitNotice);
  EXPECT_EQ(outcome.returned, 0);
  // Callers see the message number plus 1000, here 2167 + 1000.
  EXPECT_EQ(outcome.result.errorNumber, 3167);
  EXPECT_NE(std::string(outcome.result.text).find("\"w5\""), std::string::npos)
      << "the last warning is still recorded: " << outcome.result.text;
}

TEST_F(MessageChannels, DispositionsDecideBetweenPrintingRecordingAndStopping) {
  const std::string stopLine = "Talvane : (INERR) an internal error has occurred (1 in VHSYSGEI)\n";
  const std::string brokenLine = "Talvane : (INERR) an internal error has occurred (1 in VHRPTEI)\n";
  struct Case {
    int disposition;
    std::string log;
    int returned;
    int errorNumber;
    bool invocationLives;
  };
  // Disposition 0 only records, 1 prints, 2 stops the call and 3 does both. A stop replaces the
  // recorded warning with the internal error 1020 and ends the invocation. The value 7 is no valid
  // disposition: it raises an error from a different place, and the invocation survives.
  const Case cases[] = {
      {0, "", 0, 3167, true},
      {1, closeLine("x"), 0, 3167, true},
      {2, stopLine, -1, 1020, false},
      {3, closeLine("x") + stopLine, -1, 1020, false},
      {7, brokenLine, -1, 1020, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposition);
    clearLog();
    // Dispositions 2 and 3 leave an ended invocation behind, so each case has to begin with a new
    // one.
    handle_ = 0;
    CallOutcome outcome = run([&](StateRecord*) {
      vhmsgctl_set_disposition(c.disposition);
      closeFailed("x", 1);
    });
    EXPECT_EQ(logText(), c.log);
    EXPECT_EQ(outcome.returned, c.returned);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber);
    EXPECT_EQ(vhinvocation_is_valid(handle_) && handle_ != 0, c.invocationLives);
    endAllInvocations();
  }
}

TEST_F(MessageChannels, LimitedWritingCountsWritesAndStopsAtItsLimit) {
  // The order must match the expected texts below, which are indexed by these values.
  enum Written { kMessage, kNotice, kNothing };
  struct Case {
    int limit;
    int count;
    Written written;
    int countAfter;
  };
  // A limit of -2 means no limit, and its count stays at INT_MAX instead of overflowing. Limits 0
  // and -1 write nothing and count nothing. With limit 3, a count of 2 still lets the message
  // through, a count of 3 writes the notice and moves on to 4, and from 4 on there is silence.
  const Case cases[] = {
      {-2, 0, kMessage, 1},
      {-2, INT_MAX, kMessage, INT_MAX},
      {0, 0, kNothing, 0},
      {-1, 0, kNothing, 0},
      {3, 2, kMessage, 3},
      {3, 3, kNotice, 4},
      {3, 4, kNothing, 4},
      {INT_MAX, INT_MAX - 1, kMessage, INT_MAX},
      {INT_MAX, INT_MAX, kNotice, INT_MAX - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << "/" << c.count);
    clearLog();
    // Starting from a chosen count reaches the values near INT_MAX without issuing that many
    // messages.
    MessageRepeatLimit limit{c.limit, c.count};
    run([&](StateRecord*) {
      MessageRecord* record = vhmsg_new_record(2167, 2, 1, kInsertText, "y", 1);
      vhmsg_issue_to_log(&limit, record);
      // Writing to the log does not take over the record, so it is freed here.
      vhmsg_free_chain(record);
    });
    const std::string expected[] = {closeLine("y"), kLimitNotice, ""};
    EXPECT_EQ(logText(), expected[c.written]);
    EXPECT_EQ(limit.count, c.countAfter);
  }
}

TEST_F(MessageChannels, WarningsLeftFollowsTheLimit) {
  struct Case {
    int limit;
    int warnings;
    int left;
    size_t printed;
  };
  // Without a limit the answer is INT_MAX, with limit 0 it is -100, and otherwise it is the limit
  // less the warnings issued: 5 - 2 = 3.
  const Case cases[] = {
      {-2, 4, INT_MAX, 4},
      {0, 2, -100, 0},
      {5, 2, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    clearLog();
    int left = 0;
    run([&](StateRecord*) {
      vhmsgctl_set_warning_route(1, c.limit);
      for (int i = 0; i < c.warnings; ++i) closeFailed("z", 2);
      left = vhmsgctl_warnings_left();
    });
    EXPECT_EQ(left, c.left);
    std::string log = logText();
    size_t lines = 0;
    // Each of these messages takes one line and no case reaches the notice, so newlines count the
    // printed warnings.
    for (char ch : log) lines += ch == '\n';
    EXPECT_EQ(lines, c.printed);
  }
}

TEST_F(MessageChannels, APendingListHeadedBySuccessIsDroppedWithoutATrace) {
  CallOutcome outcome = run([](StateRecord*) {
    vhmsgctl_set_disposition(1);
    vhmsg_queue(2167, 2, 1, kInsertText, "q", 1);
    // Message 42 reports success. Queued after the warning, it makes vhrptex discard the whole
    // list: nothing stays pending, nothing is printed although disposition 1 prints, and the
    // caller sees error number 0.
    vhmsg_queue(42, 1, 0);
    vhrptex();
    EXPECT_EQ(vhmsg_first_pending(), nullptr);
  });
  EXPECT_EQ(logText(), "");
  EXPECT_EQ(outcome.result.errorNumber, 0);
}

TEST(CallCodes, MapsGiveTheStatusSeverityAndErrorNumberCallersSee) {
  struct Case {
    const char* name;
    MessageCodeMap map;
    int number;
    int severity;
    int status;
    int severityAfter;
  };
  // The status depends on the number as well as the severity. End of output (173) gives 2 under
  // the default map but 0 under the command map. Equal keys (494) give 1 and raise the severity to
  // 16, while 495 keeps 1024 and still gives 1 instead of -1.
  const Case cases[] = {
      {"default, information", vhmsg_default_code_map, 59, 1, 0, 1},
      {"default, warning", vhmsg_default_code_map, 2167, 2, 0, 2},
      {"default, between", vhmsg_default_code_map, 2167, 32, 100, 32},
      {"default, terminating", vhmsg_default_code_map, 2171, 1024, -1, 1024},
      {"default, end of output", vhmsg_default_code_map, 173, 1, 2, 1},
      {"default, equal keys", vhmsg_default_code_map, 494, 2, 1, 16},
      {"default, out of sequence", vhmsg_default_code_map, 495, 1024, 1, 1024},
      {"command, warning", vhmsg_command_code_map, 2167, 2, 0, 2},
      {"command, between", vhmsg_command_code_map, 2167, 32, 100, 32},
      {"command, terminating", vhmsg_command_code_map, 2171, 1024, 111, 1024},
      {"command, end of output", vhmsg_command_code_map, 173, 1, 0, 1},
      {"command, equal keys", vhmsg_command_code_map, 494, 1, 1, 16},
      {"no map", nullptr, 2171, 1024, -1, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageChannel channel{};
    channel.codeMap = c.map;
    int severity = c.severity;
    // The severity is passed by address because the map may change it. The result packs the status
    // into the upper 16 bits and the number plus 1000 into the lower: 2171 at severity 1024 gives
    // -1 above and 3171 below.
    auto code = static_cast<uint32_t>(vhmsg_channel_code(&channel, c.number, &severity));
    // The cast to a signed 16-bit value restores negative statuses; without it -1 would read as
    // 65535.
    EXPECT_EQ(static_cast<int16_t>(code >> 16), c.status);
    EXPECT_EQ(code & 0xFFFF, static_cast<uint32_t>(c.number + 1000));
    EXPECT_EQ(severity, c.severityAfter);
  }
}

TEST(CallCodes, StatusTranslationForCallersTurnsOnlyMinusOneInto111) {
  const int cases[][2] = {{-1, 111}, {100, 100}, {-5, -5}, {0, 0}, {111, 111}};
  for (const auto& c : cases) EXPECT_EQ(vhtrnstc(c[0]), c[1]) << c[0];
}

TEST(CallCodesDeathTest, TheCodeOfATerminatingErrorRefusesLowerSeverities) {
  EXPECT_DEATH(vhscsysi(20, 1), "85 in vhscsysi");
  // One below 1024, the severity of a terminating error, and refused by a different check than
  // severity 1.
  EXPECT_DEATH(vhscsysi(20, 1023), "91 in vhscsysi");
}

TEST_F(MessageChannels, TheCallInterfaceAndTheCommandPathStartFromDifferentDefaults) {
  struct Case {
    const char* name;
    void (*initialiser)(MessageControl*);
    int disposition;
    int performance;  // VARNHOLT_PERFORMANCE_MESSAGES unset: level 3 gives 2, level 2 gives 1
    MessageCodeMap map;
    int limits[3];
    int flags[5];
  };
  const Case cases[] = {
      {"call interface", vhmsgctl_default_init, 0, 2, vhmsg_default_code_map,
       {-2, -2, -2}, {1, 0, 0, 0, 0}},
      {"command path", vhmsgctl_init, 1, 1, vhmsg_command_code_map,
       {-2, 100, -2}, {1, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run([&](StateRecord*) {
      // Has to come before the channels are fetched, so that they show this initialiser's
      // defaults. The handle is not cleared between the cases, so the second initialiser is set on
      // one that the first has already used.
      vhmsgctl_set_initialiser(c.initialiser);
      MessageChannel* channels[] = {vhmsgctl_error_channel(), vhmsgctl_warning_channel(),
                                    vhmsgctl_info_channel()};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(channels[i]->disposition, c.disposition);
        EXPECT_EQ(channels[i]->performance, c.performance);
        EXPECT_EQ(channels[i]->codeMap, c.map);
        EXPECT_EQ(channels[i]->limit->limit, c.limits[i]);
        EXPECT_EQ(channels[i]->limit->count, 0);
      }
      // Neither flag can be -1, so a value that was not filled in would show.
      int offered = -1;
      int value = -1;
      vhmsgctl_suspend_flags(&offered, &value);
      const int flags[] = {offered, value, vhmsgctl_text_task(), vhmsgctl_statistics_wanted(),
                           vhmsgctl_display_document()};
      for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.flags[i]) << "flag " << i;
    });
  }
}

TEST_F(MessageChannels, TaskMessageOptionsApplyOnlyWhereNoLogIsNamed) {
  struct Case {
    const char* name;
    bool logSet;
    int messageDisposition;
    int interactive;
    int warningLimit;
    int disposition;
    int limit;
  };
  // Message disposition 1 becomes channel disposition 2, or 3 when interactive, which adds
  // printing; message disposition 2 becomes 0. With a named log the channels keep their
  // disposition, but the warning limit is still taken over, 4 in the last case.
  const Case cases[] = {
      {"disposition 1 stops", false, 1, 0, -1, 2, -2},
      {"disposition 1 interactively prints and stops", false, 1, 1, -1, 3, -2},
      {"disposition 2 records", false, 2, 0, 7, 0, 7},
      {"a named log keeps the channels", true, 1, 1, 4, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handle_ = 0;
    // Does not go through run(), which always opens a log and would turn every case into the one
    // with a named log.
    callMapped(
        [&](StateRecord*) {
          if (c.logSet) {
            FILE* log = log_;
            vhmsglog_new(&log);
          }
          TaskDefinition task{};
          task.messageDisposition = c.messageDisposition;
          task.warningLimit = c.warningLimit;
          task.displayRecord = 2;
          // A mark to tell whether the count is reset: setting a limit starts it again at 0, while
          // a warningLimit of -1 leaves both the limit and this 9 alone.
          vhmsgctl_warning_channel()->limit->count = 9;
          vhmsg_apply_task_settings(&task, c.interactive);
          EXPECT_EQ(vhmsgctl_error_channel()->disposition, c.disposition);
          EXPECT_EQ(vhmsgctl_info_channel()->disposition, c.disposition);
          EXPECT_EQ(vhmsgctl_warning_channel()->limit->limit, c.limit);
          EXPECT_EQ(vhmsgctl_warning_channel()->limit->count, c.warningLimit != -1 ? 0 : 9);
          EXPECT_EQ(vhmsgctl_show_record(), 0);
        },
        StatePair{0, 7}, &handle_);
    endAllInvocations();
  }
}

}  // namespace
