// Runs one statement grammar over the operands of a statement, as the dispatcher does: the task
// lexer over a task-text reader, the statement's action with the task definition as its target,
// retry token 262. Under the call wrapper a fault ends the call with its error number; outside
// it (the command program's run mode) every fault is reported and the parse goes on.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "include/talvane/varn.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

class StatementCallTest : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  struct Parsed {
    int errorNumber;      // the call's error number (message + 1000), 0 when clean
    int terminator = -1;  // the token the lexer returns next: what the statement handed back
    int terminatorValue = 0;
  };

  // Parses a statement: its keyword is read first, as the dispatcher reads it, and the grammar
  // parses the rest. `inspect` runs in the same call after the parse, with the task. With
  // `reportAll`, faults are reported instead of ending the call.
  Parsed parse(const std::string& text, GrammarSetup setup, ParserAction action,
               const std::function<void(TaskDefinition*)>& inspect = {}, bool reportAll = false,
               const std::function<void(TaskDefinition*)>& prepare = {}) {
    Parsed parsed{};
    int handle = 0;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          if (reportAll) {
            vhperr_set_message_mode(1);
            vhctx_set_run_mode(4, 2);
          }
          auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
          if (prepare) prepare(task);
          TaskTextReader reader{};
          TaskTextSource* sources = nullptr;
          vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
          vhscan_init();
          ParserValue keyword{};
          TokenLocation keywordAt{};
          ASSERT_EQ(vhscan_next_token(&reader, sources, &keyword, &keywordAt), 259) << text;
          GrammarDescriptor grammar{};
          setup(&grammar);
          vhparse(task, &reader, sources, &grammar, vhscan_next_token, action, kRetryWord);
          ParserValue value{};
          TokenLocation location{};
          parsed.terminator = vhscan_next_token(&reader, sources, &value, &location);
          parsed.terminatorValue = value.first.integer;
          lastMessage_ = vhrc_message_number();
          if (inspect) inspect(task);
        },
        StatePair{0, 7}, &handle);
    parsed.errorNumber = outcome.result.errorNumber;
    return parsed;
  }

  // Defines a task text through the call interface, where the first fault ends the call; the
  // error number the caller then reads (0 when the text was accepted).
  static int defineErrorNumber(const std::string& text) {
    int handle = 0;
    varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0, &handle);
    const int number = varn_get_error_number();
    endAllInvocations();
    return number;
  }

  int lastMessage_ = 42;  // the most severe message of a parse that reported all its faults
};
