// The exports that complete a defined task: the faults found at the call and the state check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/TaskDefinition.h"
#include "talvane/varn.h"
#include "talvane/varn_settings.h"

namespace {

// Checks that the setter exports refuse a bad argument at the call itself and report its own error
// number. The fixture puts a task of the wanted type into state 2 by writing the state field
// directly, and a test then makes one export call on the handle and reads the error number
// straight afterwards. The table test ends the invocations after each row, so no row sees what an
// earlier one left. The last test passes handle 0 and checks that no invocation stays live.
class TaskSettings : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // A defined task (state 2) of the given type; returns its handle.
  int definedTask(int type) {
    int handle = 0;
    callMapped(
        [type](StateRecord* state) {
          state->state = 2;
          state->task->taskType = type;
        },
        StatePair{0, 7}, &handle);
    return handle;
  }
};

TEST_F(TaskSettings, FaultsAreRefusedAtTheCallWithTheirNumber) {
  char buffer[16];
  // Target lengths are passed by address, so the bad and the good length each need a variable that
  // outlives the lambdas capturing it.
  int minusOne = -1;
  int ten = 10;
  struct Case {
    const char* name;
    int taskType;
    std::function<int(int)> call;
    // The work-space row returns 0 and still sets 2928, so a return value of 0 alone does not rule
    // out a warning.
    int returned;
    int errorNumber;
  };
  const Case cases[] = {
      {"key on a copy task", 3, [](int h) { return varn_add_key("f", 1, 1, nullptr, 0, h); }, -1,
       1989},
      {"positional key on a join", 4,
       [](int h) { return varn_add_positional_key(1, 4, 1, 1, nullptr, 0, h); }, -1, 1989},
      {"direction 3", 1, [](int h) { return varn_add_positional_key(1, 8, 1, 3, nullptr, 0, h); },
       -1, 1992},
      {"a double of 4 bytes", 1,
       [](int h) { return varn_add_positional_key(1, 4, 1, 1, nullptr, 0, h); }, -1, 1113},
      {"direction 0", 2, [](int h) { return varn_add_delimited_key(1, 1, 0, nullptr, 0, h); }, -1,
       1992},
      {"negative sequence length", 1,
       [](int h) { return varn_add_positional_key(1, 4, 7, 1, "K_0000", -1, h); }, -1, 1995},
      {"negative source length", 1, [&](int h) { return varn_set_source_buffer(buffer, -1, h); },
       -1, 1211},
      {"null source buffer", 1, [](int h) { return varn_set_source_buffer(nullptr, 5, h); }, -1,
       2010},
      {"missing target length", 1,
       [&](int h) { return varn_set_target_buffer(buffer, nullptr, h); }, -1, 1212},
      {"negative target length", 1,
       [&](int h) { return varn_set_target_buffer(buffer, &minusOne, h); }, -1, 1212},
      {"null target buffer", 1, [&](int h) { return varn_set_target_buffer(nullptr, &ten, h); },
       -1, 2010},
      {"negative record count", 1, [](int h) { return varn_set_input_record_count(h, -5.0); }, -1,
       1242},
      {"negative byte count", 3, [](int h) { return varn_set_input_data_bytes(h, -0.5); }, -1,
       1242},
      {"empty work space", 1, [](int h) { return varn_add_work_space_directory("", 0, h); }, 0,
       2928},
  };
  for (const auto& c : cases) {
    int handle = definedTask(c.taskType);
    EXPECT_EQ(c.call(handle), c.returned) << c.name;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.name;
    endAllInvocations();
  }
}

TEST_F(TaskSettings, AByValueHandleOfZeroMakesANewInvocationInState0) {
  // The handle goes in by value, so the number of an invocation made for 0 cannot come back to the
  // caller, who could then not end it.
  EXPECT_EQ(varn_add_key("f", 1, 1, nullptr, 0, 0), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
  int live = 0;
  EXPECT_FALSE(vhinvocation_find_live(&live)) << "the failed call frees the invocation again";
}

}  // namespace
