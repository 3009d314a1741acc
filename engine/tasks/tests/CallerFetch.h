// Fixtures for applications a calling program drives through the call interface: the task set up
// with varn_setup, its records fetched to the end of the data, its statistics and its last message
// read; every invocation is ended after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

// The invocation a test set up, and what it asks of it.
class CallerFetch {
 protected:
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

  // The next record fetched into a buffer of bufferLength bytes, shorter than the record of
  // recordLength bytes: the call still succeeds, with warning 348 naming the buffer, the record's
  // number and its length, and the buffer gets the record's first bytes.
  std::string fetchIntoShortBuffer(int bufferLength, int recordNumber, int recordLength) {
    char buffer[512] = {};
    int length = bufferLength;
    EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 0) << "a warning does not fail";
    EXPECT_EQ(varn_get_error_number(), 1348);
    const std::string expected = "buffer (" + std::to_string(bufferLength) + ") for record " +
                                 std::to_string(recordNumber) + " is smaller than target record (" +
                                 std::to_string(recordLength) + ")";
    const std::string message = lastMessage();
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_EQ(length, bufferLength);
    return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
  }

  // After the end of the data every fetch answers 2 with length 0.
  void expectEndOfDataStays() {
    for (int again = 0; again < 2; ++again) {
      char buffer[16];
      int length = sizeof buffer;
      EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 2) << "the end of data stays";
      EXPECT_EQ(length, 0);
    }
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

class CallerFetchTest : public ::testing::Test, public CallerFetch {
 protected:
  void TearDown() override { endAllInvocations(); }
};

// The same with a fresh directory for the task's files (dir_), removed afterwards, and the read
// size the test may have set cleared.
class CallerFetchFilesTest : public CallFilesTest, public CallerFetch {
 protected:
  void TearDown() override {
    CallFilesTest::TearDown();
    unsetenv("VARNHOLT_MBUFF_SIZE");
  }
};
