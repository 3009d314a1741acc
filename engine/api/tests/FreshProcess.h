// Runs part of a test in a fresh run of this test program (the test alone in a new process), for
// library state that stays set for the rest of the process once it is set or first read.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Ends the fresh process with 0 when the body's expectations held; otherwise writes each failure
// to standard error, where the calling test shows it, and ends with 1.
inline void exitWithTheFreshProcessOutcome() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                   part.line_number(), part.message());
    }
  }
  std::fflush(stderr);
  std::exit(result->Failed() ? 1 : 0);
}

// Runs body in a fresh process and expects it to end with all its expectations held.
template <class Body>
void expectInFreshProcess(Body body) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        exitWithTheFreshProcessOutcome();
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}
