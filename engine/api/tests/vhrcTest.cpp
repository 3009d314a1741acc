// Return records and the last-error state: which message a record keeps, text limits, and the
// caller-length rules of the error and version exports.
#include "engine/api/vhrc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "talvane/varn.h"

namespace {

// Gives each test an invocation brought to state 2. Its handle is passed to every callMapped of
// the test, so the calls share one invocation record while each has a call record of its own.
class ReturnRecords : public ::testing::Test {
 protected:
  void SetUp() override { setState(2, &handle_); }
  void TearDown() override { endAllInvocations(); }

  // Reports a message (number, severity) through the channels, as the issue path does.
  static void report(int number, int severity) {
    // The message is queued first; vhrptex then carries it into the records that the tests read.
    vhmsg_queue(number, severity, 0);
    vhrptex();
  }

  int handle_ = 0;
};

// An untouched call record reads as message 42 with severity 1. That is why the informational
// message 0 of severity 1 replaces it: it ties, and the later one wins. Severity 1024 is the
// exception to the tie rule, so 84 stays when 20 arrives with 1024 as well.
TEST_F(ReturnRecords, TheMostSevereMessageStaysTiesGoToTheLaterAndTerminatingIsFinal) {
  struct Reported {
    int number;
    int severity;
  };
  struct Case {
    const char* name;
    std::vector<Reported> messages;
    int callNumber;
    int callSeverity;
  };
  const Case cases[] = {
      {"two warnings: the second", {{84, 2}, {20, 2}}, 20, 2},
      {"an error, then a warning", {{84, 32}, {20, 2}}, 84, 32},
      {"a warning, then an error", {{20, 2}, {84, 32}}, 84, 32},
      {"terminating, then a warning", {{84, 1024}, {20, 2}}, 84, 1024},
      {"terminating twice: the first", {{84, 1024}, {20, 1024}}, 84, 1024},
      {"informational only", {{0, 1}}, 0, 1},
      {"nothing", {}, 42, 1},
  };
  for (const auto& c : cases) {
    // Each case runs in a call of its own, so it starts from a fresh call record although the
    // invocation is shared by all cases.
    callMapped(
        [&](StateRecord*) {
          for (const auto& m : c.messages) report(m.number, m.severity);
          EXPECT_EQ(vhrc_message_number(), c.callNumber) << c.name;
          EXPECT_EQ(vhrc_severity(), c.callSeverity) << c.name;
        },
        StatePair{2, 2}, &handle_);
  }
}

// The first call reports 84 with severity 16, the second 20 with severity 2. The third call
// reports nothing, so its call record is empty, while the invocation record still holds the more
// severe 84, with the error number 1000 + 84.
TEST_F(ReturnRecords, TheInvocationRecordGrowsAcrossCallsOnly) {
  callMapped([](StateRecord*) { report(84, 16); }, StatePair{2, 2}, &handle_);
  callMapped([](StateRecord*) { report(20, 2); }, StatePair{2, 2}, &handle_);
  callMapped(
      [](StateRecord*) {
        EXPECT_EQ(vhrc_severity(), 1);  // the call record was reset by the copy to the caller
        EXPECT_EQ(vhrc_message_number(), 42);
        EXPECT_EQ(vhrc_highest_severity(), 2);  // 16 reads as 2
        ReturnRecordPair pair = vhrc_pair();
        EXPECT_EQ(pair.invocation->messageNumber, 84);
        EXPECT_EQ(pair.invocation->errorNumber, 1084);
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(ReturnRecords, NestedResultsOfSuccessAreNotRecorded) {
  callMapped(
      [](StateRecord*) {
        struct Case {
          int errorNumber;
          int severity;
          int expectedNumber;
        };
        // The rows build on one another within one call. Error numbers 0 and 1042 count as success
        // and leave 42 in place despite severity 32; 1084 is recorded as 84; 1020 ties at severity
        // 2 and replaces it; 1077 has the lower severity 1 and changes nothing.
        const Case cases[] = {{0, 32, 42}, {1042, 32, 42}, {1084, 2, 84}, {1020, 2, 20},
                              {1077, 1, 20}};
        for (const auto& c : cases) {
          vhrc_record_result(100, c.errorNumber, "nested", c.severity);
          EXPECT_EQ(vhrc_message_number(), c.expectedNumber) << c.errorNumber;
        }
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(ReturnRecords, TextsAreCutAt1022InRecordsAnd1023InTheLastError) {
  std::string longName(2000, 'n');
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        int one = 1;
        // The count 2 announces two inserts, each given as kind, address and length. The
        // 2000-character name alone is longer than the record's limit, whatever the message text
        // around it.
        vhperr(84, 16, nullptr, 2, kInsertInteger, &one, 4, kInsertText, longName.data(),
               static_cast<int>(longName.size()));
        EXPECT_EQ(std::strlen(vhrc_pair().call->text), 1022u);
        EXPECT_EQ(std::strlen(vhrc_pair().invocation->text), 1022u);
      },
      StatePair{2, 2}, &handle_);
  EXPECT_EQ(std::strlen(outcome.result.text), 1022u);

  vhlasterr_store(1084, longName.c_str());
  char text[2048];
  // The buffer is larger than the limit, so the cut to 1023 characters comes from the stored text
  // and not from the caller's length.
  int length = sizeof(text);
  EXPECT_EQ(varn_get_error_message(text, &length), 1023);
  EXPECT_EQ(length, 1023);
  EXPECT_EQ(std::string(text), longName.substr(0, 1023));
}

TEST_F(ReturnRecords, SavedRecordsComeBackWhole) {
  callMapped(
      [](StateRecord*) {
        report(84, 16);
        // A terminating message is final for later reports, so only the restore can bring severity
        // 16 back. It covers the call record and the invocation record, and the saved copy is
        // freed separately afterwards.
        SavedReturnRecords* saved = vhrc_save();
        report(20, 1024);
        EXPECT_EQ(vhrc_severity(), 1024);
        vhrc_restore(saved);
        vhrc_free_saved(saved);
        EXPECT_EQ(vhrc_severity(), 16);
        EXPECT_EQ(vhrc_message_number(), 84);
        EXPECT_EQ(vhrc_pair().invocation->severity, 16);
        vhrc_raise_severity(1024);  // keeps the number, recomputes the code
        EXPECT_EQ(vhrc_status(), -1);
        EXPECT_EQ(vhrc_pair().call->errorNumber, 1084);
        EXPECT_EQ(vhrc_pair().invocation->severity, 1024);
        vhrc_reset();
        EXPECT_EQ(vhrc_message_number(), 42);
      },
      StatePair{2, 2}, &handle_);
}

// The length goes in as the buffer size with room for the NUL and comes back as the characters
// written. Size 5 gives "Talv" and 4; size 35 just holds the 34 characters. A size of zero or less
// is returned as it came, and the buffer is not written.
TEST(LastError, TheMessageHonoursTheCallersLengthExactly) {
  vhlasterr_store(1389, "Talvane : (SEQER) out of sequence\n");
  struct Case {
    int length;
    int returned;
    int lengthAfter;
    const char* text;  // null: the buffer is untouched
  };
  const Case cases[] = {
      {0, 0, 0, nullptr},   {-3, -3, -3, nullptr}, {1, 0, 0, ""},
      {5, 4, 4, "Talv"},    {35, 34, 34, "Talvane : (SEQER) out of sequence\n"},
      {1024, 34, 34, "Talvane : (SEQER) out of sequence\n"},
  };
  for (const auto& c : cases) {
    char buffer[1100];
    std::memset(buffer, '#', sizeof(buffer));
    int length = c.length;
    EXPECT_EQ(varn_get_error_message(buffer, &length), c.returned) << c.length;
    EXPECT_EQ(length, c.lengthAfter) << c.length;
    if (c.text == nullptr) {
      EXPECT_EQ(buffer[0], '#') << c.length;
    } else {
      EXPECT_STREQ(buffer, c.text) << c.length;
    }
  }
  EXPECT_EQ(varn_get_error_number(), 1389);
  // Clearing the number is enough to make the message read as empty, with length 0, although a
  // text was stored before.
  vhlasterr_clear_number();
  char buffer[64];
  int length = sizeof(buffer);
  EXPECT_EQ(varn_get_error_message(buffer, &length), 0);
  EXPECT_STREQ(buffer, "");
  vhlasterr_store(1084, "later");  // a new error brings a new text
  length = sizeof(buffer);
  EXPECT_EQ(varn_get_error_message(buffer, &length), 5);
}

// The full version text is "6.3" padded with blanks to 15 characters, so size 16 and size 100 both
// return 15, and size 4 cuts it to 3. Unlike the error message, a negative size returns 0 here,
// with the length left as it was.
TEST(LastError, TheVersionHonoursTheCallersLengthExactly) {
  struct Case {
    int length;
    int returned;
    const char* text;
  };
  const Case cases[] = {{0, 0, nullptr},  {-1, 0, nullptr},
                        {1, 0, ""},       {4, 3, "6.3"},
                        {16, 15, "6.3            "}, {100, 15, "6.3            "}};
  for (const auto& c : cases) {
    char buffer[128];
    std::memset(buffer, '#', sizeof(buffer));
    int length = c.length;
    EXPECT_EQ(varn_get_library_version(buffer, &length), c.returned) << c.length;
    if (c.text == nullptr) {
      EXPECT_EQ(buffer[0], '#') << c.length;
      EXPECT_EQ(length, c.length);
    } else {
      EXPECT_STREQ(buffer, c.text) << c.length;
      EXPECT_EQ(length, c.returned);
    }
  }
}

TEST(LastError, ErrnoIsTheCallingThreadsOwn) {
  errno = 1389;
  int value = 0;
  EXPECT_EQ(varn_get_errno(&value), 1389);
  EXPECT_EQ(value, 1389);
  // The other thread sets its own errno to 7; the 1389 of this thread must still be there after
  // the join.
  std::thread other([] {
    errno = 7;
    int seen = 0;
    EXPECT_EQ(varn_get_errno(&seen), 7);
  });
  other.join();
  EXPECT_EQ(varn_get_errno(&value), 1389);
}

TEST(LastError, ConcurrentWritersNeverLeaveATornText) {
  // The texts differ in letter and length, so a mixture of two writes equals none of them.
  const std::vector<std::string> texts = {std::string(900, 'a'), std::string(300, 'b'),
                                          std::string(1023, 'c'), std::string(1, 'd')};
  // The last error is process-wide and outlives earlier tests: start from one of the texts.
  vhlasterr_store(1000, texts[0].c_str());
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (size_t w = 0; w < texts.size(); ++w) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    writers.emplace_back([&, w] {
      while (!stop.load()) vhlasterr_store(static_cast<int>(1000 + w), texts[w].c_str());
    });
  }
  std::set<std::string> allowed(texts.begin(), texts.end());
  int torn = 0;
  for (int i = 0; i < 3000; ++i) {
    char buffer[1024];
    int length = sizeof(buffer);
    varn_get_error_message(buffer, &length);
    // The buffer holds the longest text, 1023 characters and its NUL, so a mismatch cannot come
    // from a cut. Mismatches are counted and checked after the joins, since leaving the test with
    // writers still joinable would end the process.
    if (length > 0 && allowed.count(buffer) == 0) ++torn;
  }
  stop.store(true);
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
