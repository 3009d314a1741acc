// Exception reporters: code-base messages become engine messages in the invocation's log, with
// their chained messages, severities, context messages and the record in error.
#include "engine/api/TExceptionReporter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/UserRecordInformation.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"

namespace {

using Message = std::unique_ptr<BasicExceptionMessage>;

// The tests do their work inside run, which gives them a live invocation with an open log, and
// then judge the log lines, the call's outcome or values captured by the body.
class ExceptionReporters : public ::testing::Test {
 protected:
  void TearDown() override {
    // Invocations are ended before the log is removed, so none is still live when its file goes.
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Runs body in a call with the given run mode and the log open; the log's lines.
  std::vector<std::string> run(int runMode, const std::function<void()>& body,
                               int* returned = nullptr, int* errorNumber = nullptr) {
    // Removes what an earlier run left behind, so that the lines read below come from this call
    // alone.
    std::remove(log_.c_str());
    int handle = 0;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(runMode, 2);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          body();
          // Not reached when the body ends the call with a terminating message; the log is read
          // afterwards all the same.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    if (returned != nullptr) *returned = outcome.returned;
    if (errorNumber != nullptr) *errorNumber = outcome.result.errorNumber;
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Collects the message numbers in log order, skipping lines in which no number is recognised. A
  // continuation line starts with four blanks and has three blanks before a parenthesis; it is
  // given a made-up issuer first, so that "       (abc" is parsed as "x : (abc".
  static std::vector<int> numbers(const std::vector<std::string>& lines) {
    std::vector<int> out;
    int number = 0;
    for (const std::string& line : lines) {
      // Continuation lines of a chain show blanks in place of the issuer.
      const std::string first = line.rfind("    ", 0) == 0 && line.find("   (") != std::string::npos
                                    ? "x : " + line.substr(line.find('(') )
                                    : line;
      if (messageNumberOfLine(first, &number)) out.push_back(number);
    }
    return out;
  }

  // The process id keeps test processes that run side by side from sharing a log.
  std::string log_ = "/tmp/tlv_reporter_" + std::to_string(getpid()) + ".log";
};

// A message with two chained messages, the first of which has one of its own.
Message family() {
  // The raw pointers go into the parent's tree and are not deleted here; only the parent is held
  // by a smart pointer.
  Message parent(BasicExceptionMessage::create(2167, "parent", 1));
  BasicExceptionMessage* first = BasicExceptionMessage::create(2167, "first", 1);
  first->addChainedMessage(BasicExceptionMessage::create(2167, "grandchild", 1));
  parent->addChainedMessage(first);
  parent->addChainedMessage(BasicExceptionMessage::create(2167, "second", 1));
  return parent;
}

TEST_F(ExceptionReporters, ChainedMessagesFollowDepthFirst) {
  std::vector<std::string> inserts;
  run(4, [&] {
    Message message = family();
    MessageRecord* first = nullptr;
    MessageRecord* last = nullptr;
    ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
    for (MessageRecord* r = first; r != nullptr; r = r->next) {
      // The text is copied by its length, because the records are freed before the comparison
      // after the call.
      inserts.emplace_back(static_cast<const char*>(r->inserts[0].pointer), r->inserts[0].length);
    }
    EXPECT_EQ(last->next, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(last->inserts[0].pointer),
                          last->inserts[0].length),
              "second");
    vhmsg_free_chain(first);
  });
  // The grandchild standing before "second" is what shows depth first; level by level, "second"
  // would come third.
  EXPECT_EQ(inserts, (std::vector<std::string>{"parent", "first", "grandchild", "second"}));
}

TEST_F(ExceptionReporters, SystemErrorCodeWinsOverItsText) {
  run(4, [&] {
    Message message(BasicExceptionMessage::create(81, "in.dat", 2));
    message->setSystemErrorCode(2);  // also sets the text
    MessageRecord* first = nullptr;
    MessageRecord* last = nullptr;
    ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
    // An ASSERT leaves only the body, not the test, so run still closes the log. It also keeps the
    // next lines from reading an insert that is not there.
    ASSERT_EQ(first->insertCount, 2);
    EXPECT_EQ(first->inserts[1].type, kInsertSystemError);
    EXPECT_EQ(first->inserts[1].value, 2);
    // Severity type 2 becomes engine severity 32; the text-only message below has type 0 and
    // becomes 1.
    EXPECT_EQ(first->severity, 32);
    vhmsg_free_chain(first);

    Message textOnly(BasicExceptionMessage::create(81, "in.dat", 0));
    textOnly->setSystemErrorText("device gone");
    ExceptionStackHelper::toMessageRecords(*textOnly, false, false, false, &first, &last);
    ASSERT_EQ(first->insertCount, 2);
    EXPECT_EQ(first->inserts[1].type, kInsertLine);
    EXPECT_EQ(first->severity, 1);
    vhmsg_free_chain(first);
  });
}

TEST_F(ExceptionReporters, SeverityTypesMapBothWays) {
  run(4, [&] {
    const int severities[] = {1, 2, 32, 1024};
    // The type is the index into the table: 0 gives 1, 1 gives 2, 2 gives 32 and 3 gives 1024, and
    // each severity must lead back to its type.
    for (int type = 0; type < 4; ++type) {
      EXPECT_EQ(ExceptionStackHelper::toSeverity(type, false), severities[type]);
      EXPECT_EQ(ExceptionStackHelper::toSeverityType(severities[type]), type);
      EXPECT_EQ(ExceptionStackHelper::toSeverity(type, true), severities[type]);  // run mode 4
    }
    // 16 is not in the table and falls to type 1, the type of severity 2.
    EXPECT_EQ(ExceptionStackHelper::toSeverityType(16), 1);
    vhperr_set_message_mode(2);
    // With the second argument true, message mode 2 raises type 2 from 32 to 1024; the loop above
    // showed that run mode 4 alone does not.
    EXPECT_EQ(ExceptionStackHelper::toSeverity(2, true), 1024);
  });
  // Type 4 is one past the last valid type. The death test runs the statement in a child process,
  // so the failure does not end this one.
  EXPECT_DEATH(ExceptionStackHelper::toSeverity(4, false), "77 in ExceptionStackHelper");
}

TEST_F(ExceptionReporters, ValidationErrorUnderTheCallInterfaceEndsTheCallWithQuit) {
  int returned = 0;
  int errorNumber = 0;
  std::vector<std::string> lines = run(
      5,
      [&] {
        TValidationExceptionReporter reporter;
        Message message(BasicExceptionMessage::create(2167, "bad", 2));
        reporter.notify(message.get());
        // Reached only if notify comes back, which a terminating message must not do.
        ADD_FAILURE() << "a terminating message returned";
      },
      &returned, &errorNumber);
  EXPECT_EQ(returned, -1);
  // The error itself, made terminating, is what the call reports.
  EXPECT_EQ(errorNumber, 1000 + 2167) << ::testing::PrintToString(lines);
}

TEST_F(ExceptionReporters, RuntimeErrorStaysAnErrorAndTheCallGoesOn) {
  bool after = false;
  int returned = 0;
  std::vector<std::string> lines = run(
      5,
      [&] {
        TRuntimeExceptionReporter reporter;
        Message message(BasicExceptionMessage::create(2167, "bad", 2));
        reporter.notify(message.get());
        // Stays false if the reporter ends the call. The same type 2 message ends it in the
        // validation test above, so the reporter class makes the difference.
        after = true;
      },
      &returned);
  EXPECT_TRUE(after);
  EXPECT_EQ(numbers(lines), std::vector<int>{2167});
}

TEST_F(ExceptionReporters, ValidationReporterIsSilentUnderMessageModeZero) {
  bool after = false;
  std::vector<std::string> lines = run(5, [&] {
    vhperr_set_message_mode(0);
    TValidationExceptionReporter reporter;
    // Type 3 is the most severe, so silence here comes from the message mode and not from a low
    // severity.
    Message message(BasicExceptionMessage::create(2167, "bad", 3));
    reporter.notify(message.get());
    after = true;
  });
  EXPECT_TRUE(after);
  EXPECT_TRUE(numbers(lines).empty());
}

TEST_F(ExceptionReporters, ContextMessagesPrecedeOnlyTheFirstError) {
  std::vector<std::string> lines = run(4, [&] {
    TRuntimeExceptionReporter reporter;
    // The context record is handed to the reporter and not freed here.
    reporter.setPendingMessages(vhmsg_new_record(2940, 32, 1, kInsertText, "table T", 7));
    Message warning(BasicExceptionMessage::create(2167, "warning first", 1));
    reporter.notify(warning.get());  // a warning does not take the context
    Message error(BasicExceptionMessage::create(2167, "error one", 2));
    reporter.notify(error.get());
    reporter.notify(error.get());
  });
  // In order: the warning without context, then 2940 directly before the first error, then the
  // second error alone because the context is used up.
  EXPECT_EQ(numbers(lines), (std::vector<int>{2167, 2940, 2167, 2167}))
      << ::testing::PrintToString(lines);
}

TEST_F(ExceptionReporters, AnEngineChainIsReportedWithItsOwnSeverities) {
  std::vector<MessageRecord> seen;
  run(5, [&] {
    MessageRecord* chain = vhmsg_new_record(2167, 2, 1, kInsertText, "engine", 6);
    chain->next = vhmsg_new_record(2940, 1, 1, kInsertText, "detail", 6);
    Message message(vhmsg_record_to_exception_message(chain));
    // Engine severity 2 on the first record comes back as type 1.
    EXPECT_EQ(message->getSeverity(), 1);
    MessageRecord* first = nullptr;
    MessageRecord* last = nullptr;
    ExceptionStackHelper::toMessageRecords(*message, false, true, true, &first, &last);
    // The very records of the chain are returned, not copies, so freeing the chain once at the end
    // is enough and first must not be freed as well.
    EXPECT_EQ(first, chain);
    EXPECT_EQ(last, chain->next);
    // Reporting it twice is safe: the chain stays the caller's.
    TValidationExceptionReporter reporter;
    reporter.notify(message.get());
    reporter.notify(message.get());
    // Two reports must leave the detail's severity as it was set.
    EXPECT_EQ(chain->next->severity, 1);
    vhmsg_free_chain(chain);
  });
}

TEST_F(ExceptionReporters, RecordInErrorFollowsWarningsButNotInformation) {
  char record[] = "ABCDEFGHIJ";
  std::vector<std::string> lines = run(4, [&] {
    // Switched on first, since the test depends on records being shown.
    vhmsgctl_set_show_record(1);
    TRuntimeExceptionReporter reporter;
    Message info(BasicExceptionMessage::create(2167, "info", 0));
    // The length of 10 leaves out the array's terminator.
    info->setRecordInformation(new UserRecordInformation(record, 10));
    reporter.notify(info.get());
    Message warning(BasicExceptionMessage::create(2167, "warning", 1));
    warning->setRecordInformation(new UserRecordInformation(record, 10));
    reporter.notify(warning.get());
  });
  // The information gives 2167 alone; the warning gives 2167 followed by 1888 for its record.
  EXPECT_EQ(numbers(lines), (std::vector<int>{2167, 2167, 1888})) << ::testing::PrintToString(lines);
  bool shown = false;
  for (const std::string& line : lines) shown = shown || line.find("ABCDEFGHIJ") != std::string::npos;
  EXPECT_TRUE(shown);
}

}  // namespace
