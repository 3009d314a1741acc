// Runs one statement of a task text through its own grammar and action, as the statement
// dispatch does: the statement keyword is read first, then the statement's parse reads its
// operands with the task lexer. Runs outside the call interface, so every message is reported
// and the parse goes on; the messages are read back from a message log as numbers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsymb.h"

class StatementTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    unsetenv("VARNHOLT_INSERT");
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);  // outside the call interface: errors are reported, not raised
    char pattern[] = "/tmp/statementXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fresh();
  }
  void TearDown() override {
    vhmsglog_close();
    InvocationTest::TearDown();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // A new task and symbol table (the earlier task's records stay until the invocation ends).
  void fresh() {
    task_ = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    vhsymb_init();
  }

  // Parses the statements of text (each begins with its keyword) with the given grammar and
  // action; returns the numbers of the messages issued, in order.
  std::vector<int> parse(const std::string& text, GrammarSetup setup, ParserAction action) {
    const std::string log = dir_ + "/log" + std::to_string(++logs_);
    vhmsglog_open_for_text_task(log.data(), static_cast<int>(log.size()));
    reader_ = TaskTextReader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader_, &sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    for (;;) {
      ParserValue value{};
      TokenLocation location{};
      const int token = vhscan_next_token(&reader_, sources, &value, &location);
      if (token != kTokenStatementKeyword) break;
      GrammarDescriptor grammar{};
      setup(&grammar);
      vhparse(task_, &reader_, sources, &grammar, vhscan_next_token, action, kRetryWord);
    }
    vhmsglog_close();
    return numbersIn(log);
  }

  // The message numbers of a log, read from the mnemonic of each message line.
  static std::vector<int> numbersIn(const std::string& path) {
    return messageNumbersInLog(path);
  }

  static std::string text(const char* bytes, int length) {
    return bytes == nullptr ? std::string() : std::string(bytes, length < 0 ? 0 : length);
  }

  TaskDefinition* task_ = nullptr;
  TaskTextReader reader_{};
  std::string dir_;
  int logs_ = 0;
};

using Messages = std::vector<int>;
