// The task grammar with its dispatcher: the end of text ends the task, a statement that cannot be
// run yet and tokens where a statement keyword belongs are reported, never accepted silently.
#include "engine/language/vhsakw.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/ScriptedLexer.h"
#include "engine/language/vhgrammar.h"

namespace {

class TaskDispatch : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // Parses the tokens under the call wrapper, where an error ends the call.
  CallOutcome parseTask(const std::function<void(ScriptedLexer&)>& tokens) {
    int handle = 0;
    return callMapped(
        [&](StateRecord*) {
          GrammarDescriptor task{};
          vhgrammar_task_init(&task);
          ScriptedLexer lexer;
          tokens(lexer);
          vhparse(nullptr, &lexer, nullptr, &task, ScriptedLexer::lex, vhsakw, kRetryWord);
        },
        StatePair{0, 7}, &handle);
  }
};

TEST_F(TaskDispatch, OutcomeOfATaskText) {
  struct Case {
    const char* name;
    std::function<void(ScriptedLexer&)> tokens;
    int errorNumber;
  };
  const Case cases[] = {
      {"no statements", [](ScriptedLexer& l) { l.add(258); }, 0},
      {"a statement keyword",
       [](ScriptedLexer& l) {
         l.add(259, kValueStatementKeyword);
         l.addSpelled(262, kValueWord, "data");
         l.add(258);
       },
       1269},
      {"a word before any statement",
       [](ScriptedLexer& l) {
         l.addSpelled(262, kValueWord, "stray");
         l.add(258);
       },
       1132},
  };
  for (const auto& c : cases) {
    CallOutcome outcome = parseTask(c.tokens);
    EXPECT_EQ(outcome.result.errorNumber, c.errorNumber) << c.name;
  }
}

}  // namespace
