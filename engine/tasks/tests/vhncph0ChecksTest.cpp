// Task texts whose keys and selections are checked before the task runs: a valid task runs until
// its input file, which does not exist, cannot be opened (12); a task with a faulty field ends
// with that field's fault.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"

namespace {

class TaskFieldChecks : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(TaskFieldChecks, FaultsOfTheTasksFieldsEndTheSetUp) {
  struct Case {
    const char* text;
    int errorNumber;
  } cases[] = {
      {"/INFILE in.dat 80 /KEYS 1 CHARACTER 80 /OUTFILE out.dat", 1012},
      {"/INFILE in.dat 80 /KEYS 1 CHARACTER 81 /OUTFILE out.dat", 1331},
      {"/INFILE in.dat 80 /KEYS 79 CHARACTER 2 /OUTFILE out.dat", 1012},
      {"/INFILE in.dat 80 /FIELDS name 1 CHARACTER 12 /KEYS name /OUTFILE out.dat", 1012},
      {"/INFILE in.dat 80 /FIELDS name 1 CHARACTER 12 /KEYS town /OUTFILE out.dat", 1297},
      {"/INFILE in.dat 10 /FIELDS name 1 CHARACTER 12 /KEYS name /OUTFILE out.dat", 1331},
  };
  for (const Case& c : cases) {
    int handle = 0;
    int length = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(varn_setup(c.text, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &handle),
              -1)
        << c.text;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

}  // namespace
