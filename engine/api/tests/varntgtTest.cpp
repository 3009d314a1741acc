// Attaching a caller's buffer, writer or file name to a numbered target of a defined task.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "talvane/varn.h"
#include "talvane/varn_settings.h"

namespace {

// Checks that a numbered target of a defined task takes one kind of attachment and refuses one
// that conflicts with it. The fixture builds a task by hand, with a buffer target as number 1 and
// a file target as number 2. A table then pairs a first setter call, which has to succeed, with a
// second one on the same handle. The second either succeeds or returns -1 and leaves its reason in
// varn_get_error_number.
int answerContinue(varn_target_writer*, int, int) { return 1; }

class TargetSettings : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // A defined sort task whose first target is a buffer target and whose second a file target.
  int definedTask() {
    int handle = 0;
    callMapped(
        [](StateRecord* state) {
          // State and task type are set directly, so the setters can be tested without a
          // definition being read first.
          state->state = 2;
          state->task->taskType = 1;
          OutputEntry* buffer = nullptr;
          vh_new_procedure_output(&buffer);
          // The order of linking fixes the target numbers: linked first, the buffer target is 1
          // and the file target after it is 2.
          vhaddinf_link_output(buffer, state->task);
          OutputEntry* file = nullptr;
          vh_new_file_output(&file, nullptr);
          vhaddinf_link_output(file, state->task);
        },
        StatePair{0, 7}, &handle);
    return handle;
  }
};

TEST_F(TargetSettings, ABufferAndAWriterExcludeEachOtherOnOneTarget) {
  char buffer[8];
  int zero = 0;
  int eight = 8;
  varn_target_writer writer{buffer, 8, answerContinue};
  struct Case {
    const char* name;
    std::function<int(int)> first;
    std::function<int(int)> second;
    int secondError;  // 0: accepted
  };
  // A null address with length zero is accepted and does not occupy the target, so the real buffer
  // set after it succeeds as well.
  const Case cases[] = {
      {"a writer after a buffer", [&](int h) { return varn_set_target_buffer(buffer, &eight, h); },
       [&](int h) { return varn_set_target_writer(1, &writer, h); }, 2020},
      {"a buffer after a writer", [&](int h) { return varn_set_target_writer(1, &writer, h); },
       [&](int h) { return varn_set_target_buffer(buffer, &eight, h); }, 2020},
      {"an empty buffer without an address",
       [&](int h) { return varn_set_target_buffer(nullptr, &zero, h); },
       [&](int h) { return varn_set_target_buffer(buffer, &eight, h); }, 0},
      {"a writer on the file target", [&](int h) { return varn_set_target_file(2, "o", 1, h); },
       [&](int h) { return varn_set_target_writer(2, &writer, h); }, 3270},
      {"a file name on the buffer target",
       [&](int h) { return varn_set_target_writer(1, &writer, h); },
       [&](int h) { return varn_set_target_file(1, "o", 1, h); }, 3272},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An attachment stays with its invocation, so a case that reused the handle would start with
    // the previous case's target already taken.
    const int handle = definedTask();
    EXPECT_EQ(c.first(handle), 0);
    EXPECT_EQ(c.second(handle), c.secondError == 0 ? 0 : -1);
    if (c.secondError != 0) {
      EXPECT_EQ(varn_get_error_number(), c.secondError);
    }
    endAllInvocations();
  }
}

}  // namespace
