// The activity tests run threads; death tests then re-run the test program instead of forking it.
#include <gtest/gtest.h>

namespace {

class ThreadsafeDeathTests : public testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

}  // namespace
