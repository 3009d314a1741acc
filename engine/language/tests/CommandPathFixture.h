// A whole task text parsed as the command program parses it: every message goes to the message
// log, which the fixture captures, so a test can check that each fault stands there once.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"

class CommandPathTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    unsetenv("VARNHOLT_INSERT");
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(kRunModeCommand, 2);
    vhmsgctl_set_disposition(1);  // print every message to the message log
  }

  // The message log of a parse of text.
  std::string parse(const std::string& text) {
    TaskDefinition task{};
    task.warningLimit = -1;
    task.outputRecordCount = -1;
    TaskTextReader reader{};
    TaskTextSource* sources = nullptr;
    vhread_program_text(&reader, &sources, text.data(), static_cast<int>(text.size()));
    testing::internal::CaptureStderr();
    ParseAndCompleteOptionAssignments(&task, &reader, &sources);
    return testing::internal::GetCapturedStderr();
  }

  // How often mnemonic stands in the log.
  static int count(const std::string& log, const std::string& mnemonic) {
    int n = 0;
    for (size_t at = log.find(mnemonic); at != std::string::npos; at = log.find(mnemonic, at + 1))
      ++n;
    return n;
  }
};
