// Error frames: handler answers, unwinding through C++ objects, the stops.
#include "engine/api/vherrframe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/Generic/Utilities/NotBuilt.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhperr.h"

namespace {

// Sends raised errors through linked frames and checks what the handlers' answers lead to:
// declining passes the error outward, jumping unwinds the stack, resuming returns to the raiser.
// The first fixture attaches an invocation, and its tear-down drops pending messages and frames
// before it ends the invocations, so that no test inherits them. The handlers share g_calls, which
// the tests that check it zero first. Other tests cover the clean-up after a failed call and the
// error number classes. The second fixture attaches nothing: its tests open printing invocations
// inside the dying statement and match what reaches standard error.
class ErrorFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    vhperr_set_message_mode(1);
  }
  void TearDown() override {
    vhmsg_discard_pending();
    vherrframe_clear();
    endAllInvocations();
  }
  int handle_ = 0;
};

int g_calls = 0;
// Leaves the result untouched, so the search goes on with the next frame outward.
int declining(ErrorFrame*, int*) {
  ++g_calls;
  return kFrameDecline;
}
int jumping(ErrorFrame*, int*) {
  ++g_calls;
  return kFrameJump;
}
// The value stored here travels back to the raiser in FrameAnswer.result, next to the answer
// itself.
int resuming(ErrorFrame*, int* result) {
  ++g_calls;
  *result = 17;
  return kFrameResume;
}
// Stands for a handler whose answer the raise does not accept; the process must end with the same
// stop as an unhandled error.
int answeringFive(ErrorFrame*, int*) { return 5; }

// Counts the destructors that an unwind runs.
struct Witness {
  explicit Witness(int* count) : count_(count) {}
  ~Witness() { ++*count_; }
  int* count_;
};

// The raise asks the inner handler, which declines, then the outer one, which jumps. The unwind
// destroys innermost and then between, and only the outer recovery body runs.
TEST_F(ErrorFrames, ADecliningInnerFrameLetsTheOuterFrameTakeTheJump) {
  g_calls = 0;
  int destroyed = 0;
  bool outerTook = false;
  bool innerTook = false;
  bool raiserContinued = false;
  ErrorFrame outer{};
  ErrorFrame inner{};
  vherrframe_guard(
      outer, jumping, nullptr,
      [&] {
        // Lives in the outer body but outside the inner guard, so it is destroyed only if the
        // unwind passes right through the inner guard.
        Witness between(&destroyed);
        vherrframe_guard(
            inner, declining, nullptr,
            [&] {
              Witness innermost(&destroyed);
              vhperr_raise(84, 1024, 0);
              // Reached only if the raise returned, which a jump must prevent.
              raiserContinued = true;
            },
            [&] { innerTook = true; });
      },
      [&] {
        // The checks sit in the recovery body because the outer frame is still linked here; after
        // the guard returns the head is null.
        outerTook = true;
        EXPECT_EQ(vherrframe_head(), &outer);  // the inner frame is unlinked
        EXPECT_EQ(destroyed, 2);               // both objects on the way were destroyed
        EXPECT_EQ(vhmsg_first_pending()->number, 84);
      });
  EXPECT_TRUE(outerTook);
  EXPECT_FALSE(innerTook);
  EXPECT_FALSE(raiserContinued);
  // One call for each handler: the unwind does not ask the inner one a second time.
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(vherrframe_head(), nullptr);
}

// Nothing is unwound when a handler resumes, so the raise returns like an ordinary call and the
// checks can run at the point of the raise.
TEST_F(ErrorFrames, AResumingHandlerLetsTheRaiserContinueWithEveryFrameLinked) {
  g_calls = 0;
  ErrorFrame outer{};
  ErrorFrame inner{};
  bool continued = false;
  vherrframe_guard(
      outer, resuming, nullptr,
      [&] {
        vherrframe_guard(
            inner, declining, nullptr,
            [&] {
              FrameAnswer answer = vhperr_raise_resumable(72, 0);
              EXPECT_EQ(answer.answer, kFrameResume);
              EXPECT_EQ(answer.result, 17);
              // The outer handler gave the answer, yet the innermost frame is still the head, so a
              // later raise would start its search there again.
              EXPECT_EQ(vherrframe_head(), &inner);
              EXPECT_EQ(inner.next, &outer);
              continued = true;
            },
            [] {});
      },
      [] {});
  EXPECT_TRUE(continued);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(vherrframe_head(), nullptr);
}

TEST_F(ErrorFrames, UnhandledAndMisansweredRaisesEndTheProcess) {
  // The threadsafe style starts the test anew in a child process, so SetUp runs there too and the
  // raise finds an attached invocation.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No frame is linked here, so there is no handler to ask. The doubled backslashes make the
  // parentheses literal in the pattern.
  EXPECT_DEATH(vhperr_raise(84, 1024, 0), "\\(43 in vhabsgnl\\)");
  EXPECT_DEATH(
      {
        ErrorFrame frame{};
        vherrframe_guard(frame, answeringFive, nullptr, [] { vhperr_raise(84, 1024, 0); },
                         [] {});
      },
      "\\(43 in vhabsgnl\\)");
  // A non-resumable raise that a handler resumes is an abnormal end too.
  EXPECT_DEATH(
      {
        ErrorFrame frame{};
        vherrframe_guard(frame, resuming, nullptr, [] { vhperr_raise(84, 1024, 0); }, [] {});
      },
      "\\(43 in vhabsgnl\\)");
}

TEST_F(ErrorFrames, AFailureBeforeTheFirstCallSetUpReportsThatTheProductCouldNotStart) {
  // The queued number 84 must not reach the caller: the clean-up reports 69 in its place and keeps
  // the severity 1024.
  vhmsg_queue(84, 1024, 0);
  int cleanupDone = 0;
  int severity = 0;
  int number = 0;
  CallResult result{};
  vhcall_error_cleanup(0, &cleanupDone, &severity, &number, &result);
  EXPECT_EQ(severity, 1024);
  EXPECT_EQ(number, 69);
  EXPECT_EQ(result.status, -1);
  // The caller's error number is the message number plus 1000, here 69 + 1000 = 1069.
  EXPECT_EQ(result.errorNumber, 1069);
  EXPECT_STREQ(result.text, "Talvane : (UINIT) unable to initiate Talvane product\n");
  // The clean-up has emptied the queue, which is what lets the next clean-up below run with no
  // message pending.
  EXPECT_EQ(vhmsg_first_pending(), nullptr);
  EXPECT_EQ(cleanupDone, 1);
  // The flag has to be down again, because an internal error raised while it is up aborts at once.
  EXPECT_EQ(vhctx_in_error_cleanup(), 0);
  EXPECT_EQ(vhctx()->internalError, 0);

  // No pending message at all marks an internal error; 597 a semaphore failure.
  vhcall_error_cleanup(0, &cleanupDone, &severity, &number, &result);
  EXPECT_EQ(vhctx()->internalError, 1);
  vhmsg_queue(597, 1024, 0);
  vhcall_error_cleanup(0, &cleanupDone, &severity, &number, &result);
  EXPECT_EQ(vhctx()->semaphoreFailure, 1);
}

// A path of the code base that is not built ends the call as the engine's own do: message 1402
// with a line that names what is missing.
TEST_F(ErrorFrames, TheCodeBasesNotBuiltStopNamesWhatIsMissing) {
  CallOutcome outcome = callMapped(
      [](StateRecord*) { notbuilt_stop("not built: XML output in this encoding"); },
      StatePair{0, 7}, &handle_);
  // Message 1402 reaches the caller as 1402 + 1000 = 2402.
  EXPECT_EQ(outcome.result.errorNumber, 2402);
  const std::string text = outcome.result.text;
  EXPECT_NE(text.find("not built: XML output in this encoding"), std::string::npos) << text;
}

TEST_F(ErrorFrames, RecordValueErrorClasses) {
  struct Case {
    int number;
    bool overflow;
    bool recordValue;
  };
  // In these rows an overflow error is also a record value error, but not the reverse: 83, 970,
  // 975 and 2720 are record value errors only, and the last three numbers are neither.
  const Case cases[] = {{72, true, true},    {73, true, true},    {74, true, true},
                        {82, true, true},    {561, true, true},   {1024, true, true},
                        {1025, true, true},  {2709, true, true},  {83, false, true},
                        {970, false, true},  {975, false, true},  {2720, false, true},
                        {84, false, false},  {410, false, false}, {20, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(vhperr_is_overflow_error(c.number), c.overflow) << c.number;
    EXPECT_EQ(vhperr_is_record_value_error(c.number), c.recordValue) << c.number;
  }
}

class InternalErrorStop : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

// Opens an invocation whose messages print to standard error.
int openPrintingInvocation() {
  int handle = 0;
  setState(2, &handle);
  // The disposition is set inside a call so that it applies to this invocation; the death tests
  // can match only what is printed to standard error.
  callMapped([](StateRecord*) { vhmsgctl_set_disposition(1); }, StatePair{2, 2}, &handle);
  return handle;
}

// The pattern wants the line three times although two invocations are open, and lets other text
// stand between the repeats.
TEST_F(InternalErrorStop, EveryLiveInvocationIsEndedWithMessage20BeforeTheAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        int first = openPrintingInvocation();
        int second = openPrintingInvocation();
        callMapped([](StateRecord*) { vhinterr("VHTESTER", 7); }, StatePair{2, 2}, &second);
        (void)first;
      },
      "Talvane : \\(INERR\\) an internal error has occurred \\(7 in VHTESTER\\)\n"
      "(.|\n)*Talvane : \\(INERR\\) an internal error has occurred \\(7 in VHTESTER\\)\n"
      "(.|\n)*Talvane : \\(INERR\\) an internal error has occurred \\(7 in VHTESTER\\)");
}

TEST_F(InternalErrorStop, AWorkerThreadOfALiveInvocationStopsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        int handle = openPrintingInvocation();
        int second = openPrintingInvocation();  // two live: the worker attaches explicitly
        callMapped(
            [&](StateRecord*) {
              // The caller is inside a call of the second invocation while the worker attaches to
              // the first, so the stop comes from a thread that did not make the call.
              std::thread worker([handle] {
                int h = handle;
                vhinvocation_attach(&h);
                vhinterr("VHWORKER", 3);
              });
              // If the worker's stop failed to end the process, the join would return and the
              // extra line below would break the pattern, which is anchored at both ends.
              worker.join();
            },
            StatePair{2, 2}, &second);
        std::fputs("not stopped\n", stderr);
        std::abort();
      },
      "^Talvane : \\(INERR\\) an internal error has occurred \\(3 in VHWORKER\\)\n$");
}

TEST_F(InternalErrorStop, ASecondInternalErrorDuringTheCleanUpAbortsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        int handle = openPrintingInvocation();
        callMapped(
            [](StateRecord*) {
              // Raised by hand to put the call in the middle of a clean-up. The anchored pattern
              // then allows a single line, with no repeats for live invocations.
              vhctx()->inErrorCleanup = 1;
              vhinterr("VHAGAIN", 2);
            },
            StatePair{2, 2}, &handle);
      },
      "^Talvane : \\(INERR\\) an internal error has occurred \\(2 in VHAGAIN\\)\n$");
}

}  // namespace
