// A fixture for checks that issue messages: one invocation outside the call interface (errors
// are reported and the check goes on), the messages read back from a message log as numbers, and
// a guard that catches a raised (severity 1024) message and answers its number.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"

class CheckMessagesTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);
    char pattern[] = "/tmp/checksXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/log";
    vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
  }
  void TearDown() override {
    vhmsglog_close();
    InvocationTest::TearDown();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The numbers of the messages written to the log so far, in order; the log starts afresh.
  std::vector<int> messages() {
    vhmsglog_close();
    std::vector<int> numbers = messageNumbersInLog(log_);
    unlink(log_.c_str());
    vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
    return numbers;
  }

  // The full text of the log so far (the log starts afresh).
  std::string logText() {
    vhmsglog_close();
    std::ifstream in(log_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    unlink(log_.c_str());
    vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
    return text;
  }

  // Runs body; when it raises, answers the raised message's number (the message is dropped),
  // else 0.
  static int raisedBy(const std::function<void()>& body) { return raisedMessageNumber(body); }

  std::string dir_;
  std::string log_;
};

using Messages = std::vector<int>;
