// The terminal files of phase 0: the prompt file exists only while prompting is enabled, and
// phase 0 from the terminal closes the files however it ends.
#include "engine/tasks/vhtcopn.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/StandardInputFrom.h"
#include "engine/api/tests/TerminalRun.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhncph0.h"
#include "talvane/vhutil.h"

namespace {

class TerminalFilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The argument vector belongs to the test's own locals, so the engine's reference to it is
    // cleared before the invocations are ended.
    vhclargi(0, nullptr);
    endAllInvocations();
  }
};

TEST_F(TerminalFilesTest, WithoutATerminalOnlyTheInputIsOpen) {
  // Standard input is taken from /dev/null, so the outcome does not depend on whether the tests
  // were started at a terminal.
  StandardInputFrom input("/dev/null");
  int handle = 0;
  callMapped(
      [](StateRecord*) {
        vhctx_set_run_mode(kRunModeCommand, 2);
        vhtcopn();
        const TerminalFiles* files = vhctx()->terminalFiles;
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->input, stdin);
        EXPECT_EQ(files->prompt, nullptr);
        // With no prompt file open, the accessor falls back to standard error instead of returning
        // null.
        EXPECT_EQ(vhtcopn_prompt(), stderr);
        vhtcopn_close();
        // The record of files outlives the close; only its members become null, so the pointer
        // taken earlier can still be read.
        EXPECT_EQ(files->input, nullptr);
        vhtcopn_close();  // closing closed files does nothing
      },
      StatePair{0, 7}, &handle);
}

TEST_F(TerminalFilesTest, AtATerminalThePromptFileIsAStreamOfItsOwnUntilClosed) {
  // The child runs at a terminal of its own, in its foreground: prompting is enabled there.
  const TerminalOutcome outcome = runOnTerminal(
      [] {
        // The child reports through its exit status, so failure is assumed first and each early
        // return below leaves it at 1. Only reaching the end clears it.
        int failed = 1;
        int handle = 0;
        callMapped(
            [&failed](StateRecord*) {
              vhctx_set_run_mode(kRunModeCommand, 2);
              vhtcopn();
              FILE* prompt = vhctx()->terminalFiles->prompt;
              if (prompt == nullptr || prompt == stderr || vhtcopn_prompt() != prompt) return;
              const int descriptor = fileno(prompt);
              // The prompt stream needs a descriptor of its own that is a terminal. Were it
              // standard error's, closing the prompt file would close standard error too.
              if (descriptor == STDERR_FILENO || isatty(descriptor) == 0) return;
              std::fputs("prompted\n", prompt);
              std::fflush(prompt);
              vhtcopn_close();
              if (vhctx()->terminalFiles->prompt != nullptr) return;
              if (fcntl(descriptor, F_GETFD) != -1) return;  // the descriptor went with the file
              failed = 0;
            },
            StatePair{0, 7}, &handle);
        return failed;
      },
      "");
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.output;
  // The text coming back through the terminal shows that the stream really wrote there.
  EXPECT_NE(outcome.output.find("prompted"), std::string::npos) << outcome.output;
}

// Phase 0 from the terminal leaves no terminal file open, whether the typed task is sound (it is
// validated and becomes a sort) or refused (77, the task freed).
TEST_F(TerminalFilesTest, PhaseZeroClosesTheFilesHoweverItEnds) {
  struct Case {
    std::vector<std::string> arguments;
    bool refused;
  };
  // The second task has an unknown option; the third has valid options but a key k that no /FIELDS
  // defines. Both must end with the same message.
  const std::vector<Case> cases = {
      {{"/INFILE", "in.dat", "10", "/OUTFILE", "out.dat", "/END"}, false},
      {{"/INFILE", "in.dat", "10", "/NOSUCH", "/END"}, true},
      {{"/INFILE", "in.dat", "10", "/KEYS", "k", "/OUTFILE", "out.dat", "/END"}, true},
  };
  for (const Case& c : cases) {
    StandardInputFrom input("/dev/null");
    // The vector follows the form of main's arguments: program name first, a null pointer last.
    // The null is not counted, so the first case holds 8 entries and passes 7.
    std::vector<char*> vector{const_cast<char*>("talvane")};
    for (const std::string& argument : c.arguments) {
      vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    vhclargi(static_cast<int>(vector.size()) - 1, vector.data());
    struct Seen {
      bool jumped = false;
      int message = 0;
      bool closed = false;
      bool taskFreed = false;
      int type = -1;
    } seen;
    int handle = 0;
    callMapped(
        [&seen](StateRecord* state) {
          ErrorFrame frame{};
          // The handler chooses the jump, so a refusal lands in the last function instead of
          // leaving the call. The checks after the guard thus run for sound and refused tasks
          // alike.
          vherrframe_guard(
              frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
              [&] { vhncph0_from_terminal(&state->task); },
              [&] {
                seen.jumped = true;
                // The number is read before the pending messages are discarded; the discard and
                // the reset then keep this expected refusal from colouring the end of the call.
                seen.message = vhmsg_first_pending() != nullptr ? vhmsg_first_pending()->number : 0;
                vhmsg_discard_pending();
                vhrc_reset();
              });
          const TerminalFiles* files = vhctx()->terminalFiles;
          seen.closed = files != nullptr && files->input == nullptr && files->prompt == nullptr;
          seen.taskFreed = state->task == nullptr;
          if (state->task != nullptr) seen.type = state->task->taskType;
        },
        StatePair{0, 7}, &handle);
    // The fourth argument differs in each case (/OUTFILE, /NOSUCH, /KEYS) and so identifies it in
    // a failure.
    const std::string name = c.arguments[3];
    EXPECT_EQ(seen.jumped, c.refused) << name;
    EXPECT_TRUE(seen.closed) << name;
    if (c.refused) {
      EXPECT_EQ(seen.message, 77) << name;
      EXPECT_TRUE(seen.taskFreed) << name;
    } else {
      EXPECT_EQ(seen.type, 1) << name;
    }
    // The strings and the vector last only for this round, so the engine's reference to them is
    // dropped before the next one.
    vhclargi(0, nullptr);
    endAllInvocations();
  }
}

}  // namespace
