// Fixtures for applications a calling program drives through the call interface: the task set up
// with varn_setup, its records fetched to the end of the data, its statistics and its last message
// read; every invocation is ended after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

class CallerFetchTest : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // Sets up the task text, with the caller's input routine when one is given; varn_setup's answer.
  int setup(const std::string& text, void* inputRoutine = nullptr) {
    handle_ = 0;
    int length = static_cast<int>(text.size());
    return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      inputRoutine, &handle_);
  }

  // Every record up to the end of the data (status 2).
  std::vector<std::string> fetchAll() {
    std::vector<std::string> out;
    for (;;) {
      char buffer[512];
      int length = sizeof buffer;
      const int status = varn_return_record(buffer, &length, &handle_);
      if (status == 2) break;
      EXPECT_EQ(status, 0);
      if (status != 0) break;
      out.emplace_back(buffer, static_cast<size_t>(length));
    }
    return out;
  }

  unsigned statistic(short id, short target = 1) {
    unsigned value = 0;
    EXPECT_EQ(varn_statistic(&id, &value, &target, &handle_), 0) << id;
    return value;
  }

  // The text of the last message the calls gave.
  static std::string lastMessage() {
    char text[512];
    int length = sizeof text;
    varn_get_error_message(text, &length);
    return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
  }

  int handle_ = 0;
};

// The same with a fresh directory under /tmp for the task's files, removed afterwards with the
// read size the test may have set.
class CallerFetchFilesTest : public CallerFetchTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_caller_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    CallerFetchTest::TearDown();
    unsetenv("VARNHOLT_MBUFF_SIZE");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string dir_;
};
