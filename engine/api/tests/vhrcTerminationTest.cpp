// A run stopped by message 380 (a failed sequence check, a task that is only shown) is a failure
// for the caller, whatever the messages before the stop carried.
#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"

namespace {

class RunTermination : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(RunTermination, TheStopIsAFailureAndKeepsItsCause) {
  struct Case {
    const char* name;
    bool commandCodes;   // the command program's status mapping
    int before;          // a message issued before the stop, 0 for none
    int severityBefore;
    int status;
    int errorNumber;
  };
  const Case cases[] = {
      {"stop alone", false, 0, 0, -1, 1380},
      {"warning, then stop", false, 84, 2, -1, 1084},
      {"sequence fault, then stop", false, 495, 2, -1, 1495},
      {"sequence fault, then stop, command", true, 495, 2, 111, 1495},
      {"error, then stop, command", true, 84, 16, 111, 1084},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = 0;
    setState(2, &handle);
    callMapped(
        [&](StateRecord*) {
          vhmsgctl_error_channel()->codeMap =
              c.commandCodes ? vhmsg_command_code_map : vhmsg_default_code_map;
        },
        StatePair{2, 2}, &handle);
    CallOutcome outcome = callRaw(
        [&](StateRecord*) {
          if (c.before != 0) vhperr(c.before, c.severityBefore, nullptr, 0);
          vhperr_raise(380, 1024, 0);
        },
        StatePair{2, 2}, &handle);
    EXPECT_EQ(outcome.result.status, c.status);
    EXPECT_EQ(outcome.returned, c.status);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber);
    EXPECT_EQ(vhcall_map_status(outcome.result.status), -1);
    // The invocation stays for its statistics, in the state after a failed run.
    EXPECT_NE(handle, 0);
    EXPECT_EQ(vhctx()->state->record.state, 7);
    endAllInvocations();
  }
}

}  // namespace
