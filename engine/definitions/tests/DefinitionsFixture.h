// A fixture with one invocation in state 2 and a task definition made the way the frame makes
// one; bodies that issue messages run under the call wrapper.
#pragma once

#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"

class DefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = 0;
    setState(2, &handle_);
    ASSERT_NE(handle_, 0);
    task_ = newTask();
  }
  void TearDown() override { endAllInvocations(); }

  static TaskDefinition* newTask() {
    auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    vhipstrc(task);
    return task;
  }

  // Runs body in a wrapped call allowed in state 2 and returns the caller's view of it.
  CallOutcome call(CallBody body) { return callMapped(std::move(body), StatePair{2, 2}, &handle_); }

  int handle_ = 0;
  TaskDefinition* task_ = nullptr;
};
