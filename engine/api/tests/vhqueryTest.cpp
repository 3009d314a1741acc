// Operator queries: asked at a pseudo-terminal in a child process, or not asked at all when the
// process has no controlling terminal or runs in its background.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/TerminalRun.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhquery.h"

namespace {

// Asks in a fresh invocation of the child; the exit status is the reply key + 10.
int askAndExit() {
  int handle = 0;
  int reply = -100;
  callMapped(
      [&](StateRecord*) {
        vhmsgctl_set_disposition(1);  // warnings are printed too
        reply = vhperr_query_operator(282, 2, 0);
      },
      StatePair{0, 7}, &handle);
  return reply + 10;
}

TEST(OperatorQuery, TheAnswerAtTheTerminalChoosesTheReply) {
  struct Case {
    const char* typed;
    int reply;
    int prompts;  // how often the options were offered
  };
  const Case cases[] = {
      {"c\n", 1, 1},
      {"Continue please\n", 1, 1},
      {"x\nc\n", 1, 2},          // not a reply: asked again
      {"\nc\n", 1, 2},           // an empty line is no reply either
      {"a\n\n", -1, 1},          // abort, confirmed by an empty line
      {"A\ny\n", -1, 1},
      {"a\nn\nc\n", 1, 2},       // abort not confirmed: asked again
  };
  for (const Case& c : cases) {
    TerminalOutcome outcome = runOnTerminal(askAndExit, c.typed);
    EXPECT_EQ(outcome.exitStatus, c.reply + 10) << c.typed << outcome.output;
    int prompts = 0;
    for (size_t at = outcome.output.find("Choice? "); at != std::string::npos;
         at = outcome.output.find("Choice? ", at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, c.prompts) << c.typed << outcome.output;
    EXPECT_NE(outcome.output.find("(ADSM) additional disk space must be made available"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("  [A]bort\r\n  [C]ontinue"), std::string::npos)
        << outcome.output;
  }
}

TEST(OperatorQuery, TheEndOfTheTerminalsInputEndsTheQueryWithoutAReply) {
  TerminalOutcome outcome = runOnTerminal(askAndExit, "\x04");
  EXPECT_EQ(outcome.exitStatus, 10) << outcome.output;
  EXPECT_NE(outcome.output.find("(RCVRY)"), std::string::npos) << outcome.output;
}

TEST(OperatorQuery, NoQueryWithoutATerminalOrInItsBackground) {
  // A new session has no controlling terminal: the default answer is taken at once.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    _exit(askAndExit());
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10);

  // On a terminal but in a background process group: not asked either.
  TerminalOutcome outcome = runOnTerminal(
      [] {
        // A child in a group of its own, not the terminal's foreground group, asks.
        pid_t asker = fork();
        if (asker == 0) {
          setpgid(0, 0);
          _exit(askAndExit());
        }
        int askerStatus = 0;
        waitpid(asker, &askerStatus, 0);
        return WIFEXITED(askerStatus) ? WEXITSTATUS(askerStatus) : 99;
      },
      "c\n");
  EXPECT_EQ(outcome.exitStatus, 10) << outcome.output;
  EXPECT_EQ(outcome.output.find("Choice? "), std::string::npos) << outcome.output;
}

}  // namespace
