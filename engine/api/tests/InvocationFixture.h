// A fixture that opens one invocation for the test and ends it afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/api/vhinvoc.h"

class InvocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = 0;
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  }
  void TearDown() override {
    if (handle_ != 0) vhinvocation_free(&handle_);
  }
  // Ends the current invocation and opens a fresh one.
  void renew() {
    vhinvocation_free(&handle_);
    handle_ = 0;
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  }
  int handle_ = 0;
};
