// A fixture for calls that write files: a fresh directory under /tmp for them, and afterwards
// every invocation ended and the directory removed with all it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/api/tests/CallHarness.h"

class CallFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/callfilesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string dir_;
};
