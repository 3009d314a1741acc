// The internal-error stop of the class-based modules: the source name and case in message 20.
#include "engine/api/vhinterrat.h"

#include <gtest/gtest.h>

#include <string>

namespace TALVANE_UNITY_ID {

TEST(InternalErrorAtDeathTest, NamesTheSourceCutTo512Characters) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string name(600, 'a');
  EXPECT_DEATH(report_internal_error_at(nullptr, 0, name.data(), 600, 7),
               "\\(7 in a{512}\\)");
  EXPECT_DEATH(report_internal_error_at("detail", 6, "vhpage", 6, 12), "12 in vhpage : detail");
}

}  // namespace TALVANE_UNITY_ID
