// Display texts of sources and targets without a file name of their own.
#include "engine/files/vhioendp.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/InvocationFixture.h"

namespace {

// Runs a table of endpoints through describe_io_endpoint and compares both the returned text and
// its length.
class EndpointTextTest : public InvocationTest {};

TEST_F(EndpointTextTest, NamedTasksKindsAndDescriptors) {
  struct Case {
    // With a name, following picks the wording; without one, kind does: 0 and 1 give the two
    // tasks, 7 gives "file descriptor 7".
    int32_t kind;
    int following;
    const char* name;
    std::string text;
  } cases[] = {
      {0, 0, "daily", "Previous Task (daily)"},
      {0, 1, "daily", "Following Task (daily)"},
      {0, 0, nullptr, "previous task"},
      {1, 0, nullptr, "following task"},
      {7, 0, nullptr, "file descriptor 7"},
  };
  for (const auto& c : cases) {
    char* text = nullptr;
    int32_t length = -1;
    describe_io_endpoint(c.kind, c.following, c.name,
                         c.name != nullptr ? static_cast<int32_t>(std::string(c.name).size()) : 0,
                         &text, &length);
    // Stops the test here, since the checks below read through the pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
    // The length leaves out the terminating zero, which must still be there.
    EXPECT_EQ(text[length], '\0');
  }
}

}  // namespace
