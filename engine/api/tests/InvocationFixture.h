// A fixture that opens one invocation for the test and ends it afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/execution/vhclonemap.h"

class InvocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = 0;
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);  // return records and message channels
  }
  void TearDown() override {
    if (handle_ != 0) end();
  }
  // Ends the current invocation and opens a fresh one.
  void renew() {
    end();
    handle_ = 0;
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    vhmsgctl_set_initialiser(vhmsgctl_default_init);
  }
  // Releases the invocation's memory, as its run-context tear-down does, and frees the slot.
  void end() {
    vhclonedmemorymap_destroy();
    vhmem_release_all();
    vhinvocation_free(&handle_);
  }
  int handle_ = 0;
};
