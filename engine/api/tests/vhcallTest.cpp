// The call wrapper: attachment, first-call set-up, state checks, failures and the epilogue.
#include "engine/api/vhcall.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhstates.h"
#include "engine/fields/RecordInstance.h"
#include "talvane/varn.h"

namespace {

// Drives the call wrapper from a caller's side: a small body is run with a range of allowed states
// and a handle, and the test then looks at the returned value, the result record, the handle and
// the invocation behind it. A handle of 0 asks for a new invocation, whose number is stored back
// for later calls. setState prepares an invocation in a wanted state before the call under test.
// Error numbers reach the caller as the message number plus 1000, so message 84 is seen as 1084.
// TearDown ends what a test leaves alive, because the invocation table outlasts a single test.
class CallWrapper : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

const CallBody kNothing = [](StateRecord*) {};
// At namespace scope, so that a body without captures can pass its address as a message insert.
const int32_t kSuccessValue = 42;

TEST_F(CallWrapper, TheFirstCallSetsTheEngineUpAndLeavesStateZero) {
  int handle = 0;
  CallOutcome outcome = callMapped(
      [](StateRecord* state) {
        int runMode = 0;
        vhctx_get_run_mode(&runMode);
        EXPECT_EQ(runMode, 5);
        EXPECT_EQ(state->state, 0);
        EXPECT_NE(state->task, nullptr);
        EXPECT_EQ(vhperr_get_message_mode(), 1);
      },
      call_states::varn_define_application, &handle);
  EXPECT_EQ(outcome.returned, 0);
  EXPECT_EQ(outcome.result.status, 0);
  EXPECT_EQ(outcome.result.errorNumber, 0);
  // The first slot handed out is 2, because number 1 belongs to the default invocation that a null
  // handle stands for.
  EXPECT_EQ(vhinvocation_slot_of(handle), 2);
  EXPECT_TRUE(vhinvocation_is_valid(handle));
  EXPECT_EQ(vhctx()->state->engineInitialised, 1);
}

TEST_F(CallWrapper, StatesOutsideTheExportsRangeEndTheInvocationWith389) {
  struct Case {
    const char* name;
    StatePair states;
    int state;
    bool allowed;
  };
  // The rows probe both edges of a range. varn_run, for example, is allowed in states 2 and 3 but
  // refused in 0 and 4, and a state of -1 is refused as too high rather than too low.
  const Case cases[] = {
      {"varn_run on a new invocation", call_states::varn_run, 0, false},
      {"varn_run when defined", call_states::varn_run, 2, true},
      {"varn_run when prepared", call_states::varn_run, 3, true},
      {"varn_run when planned", call_states::varn_run, 4, false},
      {"varn_release_record after release end", call_states::varn_release_record, 6, false},
      {"varn_release_record while releasing", call_states::varn_release_record, 5, true},
      {"varn_end when finished", call_states::varn_end, 7, true},
      {"varn_end when new", call_states::varn_end, 0, false},
      {"varn_statistic when finished", call_states::varn_statistic, 7, true},
      {"varn_return_record when fetching", call_states::varn_return_record, 6, true},
      {"varn_probe_internal when fetching", call_states::varn_probe_internal, 6, false},
      {"tlv_preparsed_setup_internal when new", call_states::tlv_preparsed_setup_internal, 0,
       false},
      {"a setter when defined", call_states::definition_setters, 2, true},
      {"a setter when finished", call_states::definition_setters, 7, false},
      {"a negative state is above every range", call_states::varn_get_highest_severity, -1,
       false},
  };
  for (const auto& c : cases) {
    int handle = 0;
    setState(c.state, &handle);
    // A refused call sets the handle to zero, so the number is kept to ask afterwards whether that
    // invocation still exists.
    int number = handle;
    bool ran = false;
    CallOutcome outcome = callMapped([&](StateRecord*) { ran = true; }, c.states, &handle);
    EXPECT_EQ(ran, c.allowed) << c.name;
    if (c.allowed) {
      EXPECT_EQ(outcome.returned, 0) << c.name;
      EXPECT_EQ(handle, number) << c.name;
      // An allowed call leaves its invocation alive, so it is ended here; a refused one has
      // already been freed by the wrapper.
      CallResult ended{};
      vhcall_end(&ended, &handle);
    } else {
      EXPECT_EQ(outcome.returned, -1) << c.name;
      EXPECT_EQ(outcome.result.errorNumber, 1389) << c.name;
      // The failure is visible in three places that must agree: the result record, errno and the
      // stored last error.
      EXPECT_EQ(errno, 1389) << c.name;
      EXPECT_EQ(varn_get_error_number(), 1389) << c.name;
      EXPECT_EQ(handle, 0) << c.name;
      EXPECT_FALSE(vhinvocation_is_valid(number)) << c.name;
    }
  }
}

TEST_F(CallWrapper, ANullHandleMeansTheDefaultInvocation) {
  // The default invocation is created for this call in state 0, which lies below the range of
  // varn_run, so the state check fails and frees it again.
  CallOutcome outcome = callMapped(kNothing, call_states::varn_run, nullptr);
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1389);
  EXPECT_STREQ(outcome.result.text,
               "Talvane : (SEQER) a subroutine has been called out of sequence\n");
  EXPECT_FALSE(vhinvocation_is_valid(1));  // the default invocation was created and freed
}

TEST_F(CallWrapper, AttachmentFailuresTouchNoInvocation) {
  int live = 0;
  setState(2, &live);
  int handle = 7;  // slot 7 is free
  bool ran = false;
  // The range 0 to 7 admits the ordinary states, so the refusal can come only from the attachment
  // and not from the state check.
  CallOutcome outcome = callMapped([&](StateRecord*) { ran = true; }, StatePair{0, 7}, &handle);
  EXPECT_FALSE(ran);
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.status, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1006);
  EXPECT_STREQ(outcome.result.text,
               "Talvane : (BADID) the passed context id does not correspond to a current context\n");
  // A handle that could not be attached is returned as it was, whereas a failure after attachment
  // may zero it.
  EXPECT_EQ(handle, 7);
  EXPECT_EQ(vhinvocation_count(), 1);
  // The live invocation is still the current one and its state has not moved, so the failed
  // attachment had no side effect on it.
  EXPECT_EQ(vhctx()->state->record.state, 2);

  // A full table refuses a new invocation with 1000 (error number 2000).
  std::vector<int> taken;
  // One invocation is already live, so this loop brings the total to kInvocationSlotCount - 2. The
  // table is then full, as two slots are not given out to new handles.
  for (int i = 0; i < kInvocationSlotCount - 3; ++i) {
    int h = 0;
    // vhinvocation_allocate answers 42 for success, not 0.
    ASSERT_EQ(vhinvocation_allocate(&h), 42);
    taken.push_back(h);
  }
  int fresh = 0;
  outcome = callMapped(kNothing, StatePair{0, 7}, &fresh);
  EXPECT_EQ(outcome.result.errorNumber, 2000);
  EXPECT_STREQ(outcome.result.text,
               "Talvane : (MAXINVOC) maximum limit on the number of concurrent invocations has "
               "been reached\n");
  EXPECT_EQ(fresh, 0);
  for (int& h : taken) vhinvocation_free(&h);
}

TEST_F(CallWrapper, FailuresOfSeverity1024FreeTheInvocationAndZeroTheHandle) {
  struct Case {
    const char* name;
    CallBody body;
    int errorNumber;
  };
  // The reported number need not be the raised one. Raising 77 with nothing recorded gives 1042,
  // but with a warning 84 recorded before it the caller sees 1084. An error of severity 32 issued
  // by vhperr ends the call just as a raise at 1024 does.
  const Case cases[] = {
      {"raised", [](StateRecord*) { vhperr_raise(84, 1024, 0); }, 1084},
      {"an error under the call interface escalates",
       [](StateRecord*) { vhperr(20, 32, nullptr, 0); }, 1020},
      {"QUIT after nothing was recorded", [](StateRecord*) { vhperr_raise(77, 1024, 0); }, 1042},
      {"QUIT keeps the number of the worst message before it",
       [](StateRecord*) {
         // Severity 2 returns to the body, so the raise after it is reached with 84 already
         // recorded.
         vhperr(84, 2, nullptr, 0);
         vhperr_raise(77, 1024, 0);
       },
       1084},
  };
  for (const auto& c : cases) {
    int handle = 0;
    setState(2, &handle);
    int number = handle;
    CallOutcome outcome = callMapped(c.body, StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.returned, -1) << c.name;
    EXPECT_EQ(outcome.result.status, -1) << c.name;
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.name;
    EXPECT_EQ(handle, 0) << c.name;
    EXPECT_FALSE(vhinvocation_is_valid(number)) << c.name;
  }
}

TEST_F(CallWrapper, ALowerFailureMovesTheInvocationToStateSeven) {
  int handle = 0;
  setState(2, &handle);
  int number = handle;
  // A warning, then the operator's termination: the call fails without a terminating message.
  CallOutcome outcome = callMapped(
      [](StateRecord*) {
        vhperr(84, 2, nullptr, 0);
        // This raise also has severity 1024, yet message 380 ends the call without freeing the
        // invocation, unlike the raises in the test above.
        vhperr_raise(380, 1024, 0);
      },
      StatePair{2, 2}, &handle);
  EXPECT_EQ(handle, number);
  EXPECT_TRUE(vhinvocation_is_valid(number));
  // The number comes from the warning 84 recorded earlier, not from the 380 that ended the call.
  EXPECT_EQ(outcome.result.errorNumber, 1084);
  EXPECT_EQ(vhctx()->state->record.state, 7);
  // In state 7 only the calls whose range reaches 7 are allowed.
  EXPECT_EQ(callMapped(kNothing, call_states::varn_statistic, &handle).returned, 0);
  // State 7 lies outside the range of varn_run, and that refusal is itself a terminating failure:
  // it frees the invocation that had survived until now, which is why the handle is zero
  // afterwards.
  EXPECT_EQ(callMapped(kNothing, call_states::varn_run, &handle).result.errorNumber, 1389);
  EXPECT_EQ(handle, 0);
}

TEST_F(CallWrapper, TheEpilogueMapsStatusesAndKeepsTheLastError) {
  int handle = 0;
  setState(2, &handle);
  // Severity 16 is below the escalation threshold: status 100.
  CallBody warn = [](StateRecord*) {
    const char* name = "SORTIN";
    // After the count of 2, each insert is given as a type, a pointer and a length: 4 bytes for
    // the integer and 6 for the name, without its terminator.
    vhperr(84, 16, nullptr, 2, kInsertInteger, &kSuccessValue, 4, kInsertText, name, 6);
  };
  CallOutcome mapped = callMapped(warn, StatePair{2, 2}, &handle);
  EXPECT_EQ(mapped.result.status, 100);
  // The mapped form hides the warning status 100 as 0, so a caller who wants to know about
  // warnings has to look at errno or the stored error number.
  EXPECT_EQ(mapped.returned, 0);
  EXPECT_EQ(errno, 1084);
  EXPECT_EQ(varn_get_error_number(), 1084);
  char text[1024];
  // The length goes in as the size of the buffer and is passed by pointer, so it is set again
  // before the second use.
  int length = sizeof(text);
  varn_get_error_message(text, &length);
  EXPECT_NE(std::string(text).find("(INMEM)"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("(42 in SORTIN)"), std::string::npos) << text;

  // callRaw hands back the status without mapping it, so the same warning shows as 100 here.
  CallOutcome raw = callRaw(warn, StatePair{2, 2}, &handle);
  EXPECT_EQ(raw.returned, 100);

  CallOutcome success = callMapped(kNothing, StatePair{2, 2}, &handle);
  EXPECT_EQ(success.returned, 0);
  // A successful call clears the previous error, so errno and the stored number describe the
  // latest call and not the latest failure.
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(varn_get_error_number(), 0);
  length = sizeof(text);
  EXPECT_EQ(varn_get_error_message(text, &length), 0);  // the old text is no longer shown

  struct Case {
    int status;
    int mapped;
  };
  // Statuses 0 and 100 become 0, while 1 and 2 pass through unchanged. The other values tried, 111
  // and the negative ones, become -1.
  const Case statuses[] = {{0, 0}, {100, 0}, {1, 1}, {2, 2}, {111, -1}, {-1, -1}, {-7, -1}};
  for (const auto& c : statuses) EXPECT_EQ(vhcall_map_status(c.status), c.mapped) << c.status;
}

TEST_F(CallWrapper, TheEndMessageIsWrittenOnlyWhenTheControlAsksForIt) {
  struct Case {
    int statisticsWanted;
    CallBody failure;
    const char* line;  // null: nothing written
  };
  // With the control at 0 even a terminating failure writes nothing. With it at 1 the line depends
  // on the message raised: 77 reports an abort and 380 a termination.
  const Case cases[] = {
      {0, [](StateRecord*) { vhperr_raise(84, 1024, 0); }, nullptr},
      {1, [](StateRecord*) { vhperr_raise(77, 1024, 0); },
       "Talvane : (ABORT) Talvane has aborted\n"},
      {1, [](StateRecord*) { vhperr_raise(380, 1024, 0); },
       "Talvane : (TERMI) Talvane has terminated\n"},
  };
  for (const auto& c : cases) {
    int handle = 0;
    setState(2, &handle);
    // The settings belong to the invocation and are made in a call of their own, so they are in
    // place when the failing call starts and nothing from this step enters the captured text.
    callMapped(
        [&](StateRecord*) {
          vhmsgctl_info_channel()->disposition = 1;
          vhctx()->messageControl->statisticsWanted = c.statisticsWanted;
        },
        StatePair{2, 2}, &handle);
    ::testing::internal::CaptureStderr();
    callMapped(c.failure, StatePair{2, 2}, &handle);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, c.line != nullptr ? c.line : "");
    // The 380 case leaves its invocation alive in state 7, so the cases are separated by ending
    // everything here.
    endAllInvocations();
  }
}

TEST_F(CallWrapper, ARecordValueErrorTakenByTheCurrentRecordResumesTheRaiser) {
  int handle = 0;
  setState(2, &handle);
  // Static, because the error routine has no captures and could not name an ordinary local. It is
  // reset below so that a repeated run of the test starts from zero.
  static int taken;
  taken = 0;
  RecordInstance record{};
  record.fieldKind = 3;
  record.errorRoutine = [](MessageRecord* message) {
    ++taken;
    // The routine takes the message off the pending chain and frees it before answering 1. This
    // settles the error, and the raiser gets kFrameResume.
    vhmsg_free_chain(vhmsg_pop_pending());
    (void)message;
    return 1;
  };
  bool continued = false;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        recordinstance_set_current(&record);
        FrameAnswer answer = vhperr_raise_resumable(72, 0);  // numeric overflow
        // The current record is cleared inside the same call, because the second half of the test
        // depends on there being none.
        recordinstance_set_current(nullptr);
        continued = answer.answer == kFrameResume;
      },
      StatePair{2, 2}, &handle);
  EXPECT_TRUE(continued);
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(record.handlerLevel, 3);
  EXPECT_EQ(outcome.returned, 0);
  EXPECT_TRUE(vhinvocation_is_valid(handle));

  // Without a current record the same error ends the call.
  outcome = callMapped([](StateRecord*) { vhperr_raise_resumable(72, 0); }, StatePair{2, 2},
                       &handle);
  // The same message 72 now finds no record to take it, so it ends the call as a terminating
  // failure and the handle is zeroed.
  EXPECT_EQ(outcome.result.errorNumber, 1072);
  EXPECT_EQ(handle, 0);
}

TEST_F(CallWrapper, EndFreesALiveInvocationAndReportsADeadHandle) {
  int handle = 0;
  setState(3, &handle);
  int number = handle;
  CallResult result{};
  vhcall_end(&result, &handle);
  EXPECT_EQ(result.errorNumber, 0);
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(vhinvocation_is_valid(number));
  // The old number is passed again through a fresh variable, since vhcall_end has zeroed the
  // handle. The slot no longer holds that invocation, so attachment fails with message 6.
  int dead = number;
  CallOutcome outcome = callMapped(kNothing, call_states::varn_end, &dead);
  EXPECT_EQ(outcome.result.errorNumber, 1006);
}

TEST_F(CallWrapper, NestedCallsFoldTheirResultIntoTheCallingInvocation) {
  int outer = 0;
  setState(2, &outer);
  int nested = 0;
  int completed = -1;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        CallBody body = [](StateRecord*) { vhperr(84, 16, nullptr, 0); };
        CallResult result{};
        // The nested handle is 0, so this creates a second invocation while the outer call is
        // still running. completed tells the body whether the nested call came through.
        vhcall_stream(runBody, &body, call_states::metadata_stream, &result, &nested, &completed);
        // The nested call restores its caller's invocation as the current one, so the outer body
        // can go on using vhctx without attaching again.
        EXPECT_EQ(vhinvocation_current(), outer);
        EXPECT_EQ(vhctx()->state->record.state, 2);
      },
      StatePair{2, 2}, &outer);
  EXPECT_EQ(completed, 1);
  EXPECT_NE(nested, 0);
  // The outer body issued nothing itself: both the status 100 and the number 1084 come from the
  // nested warning.
  EXPECT_EQ(outcome.result.status, 100);
  EXPECT_EQ(outcome.result.errorNumber, 1084);
  int nestedHandle = nested;
  // The nested invocation names its creator.
  ASSERT_EQ(vhinvocation_attach(&nestedHandle), 42);
  EXPECT_EQ(vhctx()->state->creatingInvocation, outer);
  EXPECT_TRUE(vhinvocation_is_child());

  // A terminating nested failure frees the nested invocation and reaches the caller as 1024.
  int child = 0;
  outcome = callMapped(
      [&](StateRecord*) {
        CallBody body = [](StateRecord*) { vhperr_raise(84, 1024, 0); };
        CallResult result{};
        vhcall_stream(runBody, &body, call_states::metadata_stream, &result, &child, &completed);
      },
      StatePair{2, 2}, &outer);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(child, 0);
  EXPECT_EQ(outcome.result.status, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1084);
  // A terminating failure raised in the outer body would have freed the outer invocation. Folded
  // in from a nested call it gives the same status and number but leaves the outer invocation
  // usable.
  EXPECT_TRUE(vhinvocation_is_valid(outer));
}

TEST_F(CallWrapper, ANewInvocationCanShareItsCreatorsReturnRecords) {
  int outer = 0;
  setState(2, &outer);
  int created = 0;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        CallBody body = [](StateRecord* state) {
          state->state = 1;
          vhperr(84, 16, nullptr, 0);
        };
        CallResult result{};
        // The final argument of 1 asks for shared return records, so a message issued in the new
        // invocation is also seen in its creator's result.
        vhcall_new_invocation(runBody, &body, call_states::tlv_new_invocation_internal, &result,
                              &created, 1);
        EXPECT_EQ(result.errorNumber, 1084);
        EXPECT_EQ(vhctx()->sharedReturnRecords, 1);
        // vhcall_new_invocation leaves the new invocation current, unlike vhcall_stream, so the
        // creator has to be attached again before this body returns and its own call is completed.
        int back = outer;
        vhinvocation_attach(&back);
      },
      StatePair{2, 2}, &outer);
  // The creator's call record holds the shared message.
  EXPECT_EQ(outcome.result.errorNumber, 1084);
  EXPECT_NE(created, 0);
}

TEST_F(CallWrapper, ThreadsDriveTheirOwnInvocationsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 200;
  std::vector<std::thread> threads;
  // Sized before the threads start. A thread writes only its own element, so no lock is needed,
  // and the counts are read after the joins.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      int handle = 0;
      setState(2, &handle);
      for (int i = 0; i < kCalls; ++i) {
        // The message number differs by thread, so a result leaking from another thread is
        // noticed: thread 3 issues 103 and accepts nothing but 1103.
        int number = 100 + t;
        CallOutcome outcome = callMapped(
            [number](StateRecord*) { vhperr(number, 16, nullptr, 0); }, StatePair{2, 2}, &handle);
        if (outcome.result.errorNumber != number + 1000 || outcome.result.status != 100) {
          ++failures[t];
        }
        // The quiet call in between has to report 0, which shows that the warning before it does
        // not linger in the thread's last error.
        CallOutcome quiet = callMapped(kNothing, StatePair{2, 2}, &handle);
        if (quiet.result.errorNumber != 0) ++failures[t];
      }
      // State 2 is outside the range of varn_return_record, so this refusal also frees the
      // thread's invocation. That is why the final count is zero without an explicit end.
      CallOutcome bad = callMapped(kNothing, call_states::varn_return_record, &handle);
      if (bad.result.errorNumber != 1389 || handle != 0) ++failures[t];
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  EXPECT_EQ(vhinvocation_count(), 0);
}

}  // namespace
