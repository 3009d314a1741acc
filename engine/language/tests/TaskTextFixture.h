// A fixture that defines a task from its text through the definition call and reads back the
// task the invocation holds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/TaskDefinition.h"
#include "include/talvane/varn.h"

class TaskTextTest : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // Defines text in a new invocation; the handle stays for task().
  int define(const std::string& text) {
    handle_ = 0;
    return varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   &handle_);
  }
  // The defined task of the invocation.
  TaskDefinition* task() {
    TaskDefinition* defined = nullptr;
    callMapped([&](StateRecord* state) { defined = state->task; }, StatePair{0, 7}, &handle_);
    return defined;
  }
  int handle_ = 0;
};
