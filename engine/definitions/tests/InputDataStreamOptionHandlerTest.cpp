// Data-size options of sources and join sides, the record-format setter and the two small
// helpers of the key and function set-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/InputDataStreamOptionHandler.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsetrfm.h"

namespace {

// Data sizes, sources and join sides are driven in the order a task's statements would give them,
// and the outcome is read from the task's lists and the issued messages. Selecting options creates
// a holder that takes later sizes, closing a join side moves the holder's size into that side, and
// completing settles what the task's own list keeps. The last two tests check the record-format
// setter and the small text and number helpers on their own.
class DataStreamOptionsTest : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    task_ = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
  }
  // Appends a file source to the task's list.
  InputEntry* addSource() {
    // The tail is null only while the list is empty, so the first source also becomes the head.
    // This relies on the task starting out zeroed.
    InputEntry* entry = nullptr;
    vh_new_file_input(&entry, nullptr);
    if (task_->inputList.tail != nullptr) {
      task_->inputList.tail->next = entry;
    } else {
      task_->inputList.head = entry;
    }
    task_->inputList.tail = entry;
    return entry;
  }
  // What /DATASIZE stores: in the current holder, or in the task's own list before any.
  void dataSize(double size, int32_t unit) {
    // The holder is looked up on each call because it changes: null before the first select, then
    // the task's options, then the join side just closed.
    JoinSide* holder = vh_data_stream_options_of(task_);
    InputList& list = holder != nullptr ? holder->inputs : task_->inputList;
    list.dataSize = size;
    list.dataSizeUnit = unit;
  }
  TaskDefinition* task_ = nullptr;
};

// The 100 goes to the task's own list since no holder exists yet, while the 200 goes to the holder
// and on to the left side.
TEST_F(DataStreamOptionsTest, AJoinForgetsASizeGivenBeforeItsLeftSide) {
  task_->taskType = 4;
  dataSize(100, 1);
  vh_select_data_stream_options(task_);
  addSource();
  dataSize(200, 1);
  double moved = 0;
  JoinSide* left = vh_close_join_side(task_, &moved);
  EXPECT_EQ(moved, 200);
  EXPECT_EQ(left->inputs.dataSize, 200);
  // The size is moved, not copied, so the next side does not inherit the 200.
  EXPECT_EQ(task_->dataStreamOptions->inputs.dataSize, 0);
  EXPECT_EQ(task_->dataStreamOptions->inputs.dataSizeUnit, 1);  // the unit stays
  EXPECT_EQ(vh_data_stream_options_of(task_), left);
  vh_complete_data_stream_options(task_);
  // In a join (task type 4) the early 100 belongs to no side, so completing clears it and issues
  // 2103.
  EXPECT_EQ(task_->inputList.dataSize, 0);
  EXPECT_EQ(messages(), Messages({2103}));
}

TEST_F(DataStreamOptionsTest, JoinSidesTakeTheSourcesAfterThePreviousSide) {
  task_->taskType = 4;
  vh_select_data_stream_options(task_);
  InputEntry* a = addSource();
  InputEntry* b = addSource();
  double moved = 0;
  JoinSide* left = vh_close_join_side(task_, &moved);
  // Options are selected again before the second side's sources, as they were for the first.
  vh_select_data_stream_options(task_);
  InputEntry* c = addSource();
  JoinSide* right = vh_close_join_side(task_, &moved);
  EXPECT_EQ(task_->joinSides, left);
  // Closing the right side leaves currentJoinSide on the left one; the right side is reached
  // through its next pointer.
  EXPECT_EQ(task_->currentJoinSide, left);
  EXPECT_EQ(left->next, right);
  EXPECT_EQ(left->inputs.head, a);
  EXPECT_EQ(left->inputs.tail, b);
  EXPECT_EQ(right->inputs.head, c);
  EXPECT_EQ(right->inputs.tail, c);
}

TEST_F(DataStreamOptionsTest, AnotherTaskKeepsTheSizeBeforeItsFirstSourceAndWarns226) {
  task_->taskType = 1;
  dataSize(100, 1);
  vh_select_data_stream_options(task_);
  addSource();
  dataSize(200, 2);
  vh_complete_data_stream_options(task_);
  // Outside a join the earlier size wins: 100 in unit 1 stays, and 200 in unit 2 is dropped with
  // message 226.
  EXPECT_EQ(task_->inputList.dataSize, 100);
  EXPECT_EQ(task_->inputList.dataSizeUnit, 1);
  EXPECT_EQ(messages(), Messages({226}));

  TaskDefinition* other = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
  other->taskType = 1;
  vh_select_data_stream_options(other);
  // With no size in the task's own list, the holder's size and unit are taken over and nothing is
  // issued.
  other->dataStreamOptions->inputs.dataSize = 300;
  other->dataStreamOptions->inputs.dataSizeUnit = 2;
  vh_complete_data_stream_options(other);
  EXPECT_EQ(other->inputList.dataSize, 300);
  EXPECT_EQ(other->inputList.dataSizeUnit, 2);
  // An empty result here also shows that messages() returns only what was issued since its last
  // call.
  EXPECT_EQ(messages(), Messages());
}

TEST_F(DataStreamOptionsTest, RecordFormatFiveKeepsACopyOfItsTerminator) {
  SourceSpecification source{};
  char terminator[] = "\r\n";
  ByteText* made = nullptr;
  vh_set_record_format(5, 2, terminator, &source, &made);
  // Changing the caller's array after the call shows that the terminator was copied.
  terminator[0] = 'x';
  EXPECT_EQ(source.recordFormat, 5u);
  ASSERT_NE(source.recordTerminator, nullptr);
  EXPECT_EQ(source.recordTerminator, made);
  EXPECT_EQ(std::string(made->bytes, static_cast<size_t>(made->length)), "\r\n");

  TargetSpecification target{};
  ByteText kept{};
  target.recordTerminator = &kept;
  // Format 1 ignores the terminator passed in and leaves the earlier pointer alone; the last
  // argument may then be null.
  vh_set_record_format(1, 2, "\r\n", &target, nullptr);
  EXPECT_EQ(target.recordFormat, 1u);
  EXPECT_EQ(target.recordTerminator, &kept);
}

TEST_F(DataStreamOptionsTest, ConcatenationGrowsItsBufferAndMayReadFromIt) {
  char* buffer = nullptr;
  int64_t size = 0;
  int32_t length = 0;
  EXPECT_EQ(vh_concat_two("abc", 3, "de", 2, &buffer, &size, &length), 42);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "abcde");
  EXPECT_EQ(size, 40);
  // The buffer's own text as the first part, grown past its size.
  const std::string tail(40, 'z');
  // The first part is the output buffer itself, and 5 + 40 = 45 bytes exceed its size of 40, so
  // its text must survive the growth.
  EXPECT_EQ(vh_concat_two(buffer, length, tail.data(), 40, &buffer, &size, &length), 42);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "abcde" + tail);
  EXPECT_EQ(vh_cap_1024(5000), 1024);
  EXPECT_EQ(vh_cap_1024(12), 12);
}

}  // namespace
