// Grid sources and targets added to a defined task through the grid calls: each takes the record
// format of the task's first plain file source, reads or writes its descriptor, and is numbered
// and linked where the task's sources and targets continue.
#include "engine/execution/vhgrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "include/talvane/tlv.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

class GridCalls : public CallFilesTest {
 protected:
  int define(const std::string& text) {
    int handle = 0;
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle),
              0);
    return handle;
  }
  static TaskDefinition* taskOf(int* handle) {
    TaskDefinition* task = nullptr;
    callMapped([&](StateRecord* state) { task = state->task; }, call_states::definition_setters,
               handle);
    return task;
  }
};

TEST_F(GridCalls, SourcesAndTargetsTakeTheFirstFileSourcesFormat) {
  int handle = define("/INFILE " + dir_ + "/a.dat 12 FIXED\n/INFILE " + dir_ +
                      "/b.dat 12 FIXED\n/KEYS 1 CHARACTER 2\n/OUTFILE " + dir_ + "/o.dat\n");
  ASSERT_EQ(tlv_add_source_for_grid_computing("previous", 8, 7, handle), 0);
  ASSERT_EQ(tlv_add_target_for_grid_computing("following", 9, 9, handle), 0);
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const InputEntry* first = task->inputList.head;
  const InputEntry* added = task->inputList.tail;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(added, first);
  EXPECT_EQ(added->next, nullptr);
  EXPECT_EQ(added->number, 2);  // one above the task's highest source number
  const auto* spec = static_cast<const SourceSpecification*>(added->sourcePart);
  const auto* firstSpec = static_cast<const SourceSpecification*>(first->sourcePart);
  EXPECT_EQ(spec->recordFormat, firstSpec->recordFormat);
  EXPECT_EQ(added->maxRecordLength, first->maxRecordLength);
  EXPECT_EQ(added->minRecordLength, first->minRecordLength);
  const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
  const auto* firstFile = static_cast<const FileSourcePart*>(firstSpec->specPart);
  EXPECT_EQ(file->name, nullptr);
  EXPECT_EQ(file->nameLength, 7);  // the descriptor
  EXPECT_EQ(std::string(file->previousTaskName, file->previousTaskNameLength), "previous");
  EXPECT_EQ(file->encoding, firstFile->encoding);

  const OutputEntry* target = task->outputList.tail;
  ASSERT_NE(target, task->outputList.head);
  EXPECT_EQ(target->maxRecordLength, first->maxRecordLength);
  EXPECT_EQ(target->targetSpecification->recordFormat, firstSpec->recordFormat);
  const auto* out = static_cast<const TargetFilePart*>(target->targetSpecification->specPart);
  EXPECT_EQ(out->nameLength, 9);
  EXPECT_EQ(std::string(out->followingTaskName, out->followingTaskNameLength), "following");
  varn_end(&handle);
}

TEST_F(GridCalls, TheInputSideIsReplacedByOneGridSource) {
  int handle = define("/INFILE " + dir_ + "/a.dat 20 FIXED\n/INFILE " + dir_ +
                      "/b.dat 20 FIXED\n/KEYS 1 CHARACTER 2\n/OUTFILE " + dir_ + "/o.dat\n");
  ASSERT_EQ(tlv_setup_input_side_for_grid_computing("p", 1, 3, 0, handle), 0);
  TaskDefinition* task = taskOf(&handle);
  ASSERT_NE(task, nullptr);
  const InputEntry* only = task->inputList.head;
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only, task->inputList.tail);
  EXPECT_EQ(only->number, 0);
  EXPECT_EQ(only->maxRecordLength, 20);  // the format of the sources it replaced
  const auto* spec = static_cast<const SourceSpecification*>(only->sourcePart);
  EXPECT_EQ(static_cast<const FileSourcePart*>(spec->specPart)->nameLength, 3);
  varn_end(&handle);
}

}  // namespace TALVANE_UNITY_ID
