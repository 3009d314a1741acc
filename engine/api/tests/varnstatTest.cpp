// Statistics queries: ids, value forms, limits, join sides and refusals, through the exports.
#include "talvane/varn_statistics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/varnstat.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhcja.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhstatobj.h"
#include "talvane/varn.h"

namespace {

// Fixture holding one block of run figures that the tests adjust and then register through
// finishedRun. The block points into sibling members, so the arrays and statistics_ must stay
// alive for as long as an invocation can read them.
class Statistics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two sides: read, deleted, processed, paired, longest; bytes read, deleted, processed,
    // paired; longest delivered.
    sides_[0] = {60, 1, 59, 10, 100, 6000, 100, 5900, 1000, 95, 0, 0, 0, nullptr};
    sides_[1] = {90, 2, 88, 30, 110, 9000, 200, 8800, 3000, 105, 0, 0, 0, nullptr};
    targets_[0] = TargetStatistics{};
    targets_[0].longestWritten = 90;
    targets_[0].recordsWritten = 140;
    targets_[0].recordsDeleted = 2;
    targets_[0].bytesWritten = 9000;
    targets_[1] = TargetStatistics{};
    targets_[1].longestWritten = 100;
    targets_[1].recordsWritten = 7;
    targets_[1].bytesWritten = 700;
    sortwork_[0] = 4096;
    sortwork_[1] = 8192;
    statistics_ = RunStatistics{};
    statistics_.workspaceCount = 2;
    statistics_.workspaceBytes = sortwork_;
    statistics_.sideCount = 2;
    statistics_.inputs = sides_;
    // The run totals deliberately differ from the sums over the sides: 59 + 88 processed records
    // make 147, not 148, and the longest delivered is 120 against 95 and 105. A query that added
    // up the sides would therefore give a wrong answer here.
    statistics_.processedRecords = 148;
    statistics_.processedBytes = 10500;
    statistics_.longestDelivered = 120;
    statistics_.targetCount = 2;
    statistics_.targets = targets_;
  }
  // Invocations may still hold pointers to statistics_ and its arrays, so they are ended here,
  // before the fixture's members are destroyed.
  void TearDown() override { endAllInvocations(); }

  // Puts the invocation into state with an application of type whose figures are statistics_.
  void finishedRun(int state, int applicationType, int joinSide = 0) {
    // The invocation is brought to state 2 first, then its record is overwritten directly, so no
    // application really runs. The pointer to statistics_ is registered, not literal figures, so a
    // test sets its fields before calling this. A joinSide of 0 leaves the side selection alone.
    setState(2, &handle_);
    callMapped(
        [&](StateRecord* record) {
          record->state = state;
          record->applicationType = applicationType;
          vh_set_application_statistics(applicationType, &statistics_);
          if (joinSide != 0) vhjoin_select_side(joinSide);
        },
        StatePair{0, 7}, &handle_);
  }

  // Queries through varn_statistic, which takes its id and output number as pointers to short.
  // Without a status pointer the call must return 0; with one, the caller judges the result
  // itself.
  std::uint32_t integerForm(int id, int output = 1, int* status = nullptr) {
    short s = static_cast<short>(id), o = static_cast<short>(output);
    // The preset matches no expected figure, so a call that returns 0 without storing anything
    // cannot pass for a correct answer.
    std::uint32_t value = 12345;
    int returned = varn_statistic(&s, &value, &o, &handle_);
    if (status != nullptr) *status = returned;
    else EXPECT_EQ(returned, 0) << "id " << id;
    return value;
  }

  // Queries through varn_get_statistic, which takes a full int id and the handle by value and
  // always stores a double, so no form flag is needed in the id.
  double doubleForm(int id, int output = 1) {
    double value = -1;
    EXPECT_EQ(varn_get_statistic(id, &value, output, handle_), 0) << "id " << id;
    return value;
  }

  InputSideStatistics sides_[2];
  TargetStatistics targets_[2];
  double sortwork_[2];
  RunStatistics statistics_;
  int handle_ = 0;
};

TEST_F(Statistics, IdsReadTheFiguresOfAFinishedSortInBothForms) {
  finishedRun(7, 1);
  struct Case {
    int id;
    int output;
    std::uint32_t expected;
  };
  // Ids 1 to 3 add up both sides, such as 60 + 90 = 150 records read, while id 4 takes the larger
  // length, 110. Ids 5 to 8 depend on the output number. Id 12 adds the workspaces: 4096 + 8192 =
  // 12288.
  const Case cases[] = {
      {1, 1, 150},  {2, 1, 15000}, {3, 1, 3},    {4, 1, 110},  {5, 1, 140},
      {5, 2, 7},    {6, 2, 700},   {7, 1, 2},    {8, 2, 100},  {9, 1, 148},
      {10, 1, 10500}, {11, 1, 120}, {12, 1, 12288},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integerForm(c.id, c.output), c.expected) << "id " << c.id << " output " << c.output;
    EXPECT_EQ(doubleForm(c.id, c.output), static_cast<double>(c.expected)) << "id " << c.id;
    // Adding 0x100 to the id makes varn_statistic store a double instead of a 32-bit integer, so
    // the variable must be eight bytes wide: 0x101 stores 150.0 where 1 stores 150.
    short s = static_cast<short>(c.id | 0x100), o = static_cast<short>(c.output);
    double value = -1;
    EXPECT_EQ(varn_statistic(&s, &value, &o, &handle_), 0);
    EXPECT_EQ(value, static_cast<double>(c.expected)) << "id 0x100 + " << c.id;
  }
  // A target the run does not have is refused with 828; the run keeps its figures.
  for (int output : {0, 3}) {
    int status = 0;
    integerForm(5, output, &status);
    EXPECT_EQ(status, -1) << output;
    EXPECT_EQ(varn_get_error_number(), 1828) << output;
  }
  EXPECT_EQ(integerForm(5, 1), 140u);
}

TEST_F(Statistics, JoinIdsReadTheSelectedSideAndTheMarkedSideNetsToZero) {
  statistics_.unpairedSuppressedSide = 1;
  struct Case {
    int side;
    int id;
    std::uint32_t expected;
  };
  // Ids 16 and 20 are differences: side 2 read 90 records and paired 30, leaving 60, and 9000 -
  // 3000 bytes leave 6000. Deleted records are not subtracted. For side 1, marked as suppressed,
  // both give 0 instead of 50 and 5000, while its reads stay at 60 and 6000.
  const Case cases[] = {
      {2, 14, 90}, {2, 15, 30}, {2, 16, 60},   {2, 17, 2},   {2, 18, 9000}, {2, 19, 3000},
      {2, 20, 6000}, {2, 21, 110}, {1, 14, 60}, {1, 16, 0},  {1, 20, 0},    {1, 18, 6000},
  };
  for (const Case& c : cases) {
    finishedRun(7, 4, c.side);
    EXPECT_EQ(integerForm(c.id), c.expected) << "side " << c.side << " id " << c.id;
  }
}

// While a join runs, its figures come from the join's own state, not from the table of finished
// applications.
TEST_F(Statistics, ARunningJoinAnswersFromItsOwnState) {
  JoinRunState join{2, &statistics_};
  JoinHolder holder{2, &join};
  // An all-zero block is registered as the finished join, so an answer of 90 can come only from
  // the running join's state.
  RunStatistics other{};
  setState(2, &handle_);
  callMapped(
      [&](StateRecord* record) {
        record->state = 7;
        record->applicationType = 4;
        vh_set_application_statistics(4, &other);
        vhctx()->joinHolder = &holder;
        vhjoin_select_side(2);
        EXPECT_EQ(vhjoin_statistics(), &statistics_);
      },
      StatePair{0, 7}, &handle_);
  EXPECT_EQ(integerForm(14), 90u);
  EXPECT_EQ(integerForm(15), 30u);
  // The holder and the join are locals, so the context must drop its pointer to them before the
  // test returns and TearDown ends the invocation. Clearing it also switches queries back to the
  // registered block.
  callMapped([&](StateRecord*) { vhctx()->joinHolder = nullptr; }, StatePair{0, 7}, &handle_);
  EXPECT_EQ(integerForm(14), 0u) << "the finished table again";
}

TEST_F(Statistics, AFigureBeyondTheFormStoresZeroAndWarnsWithoutFailing) {
  struct Case {
    std::uint64_t records;
    bool asDouble;
    bool fits;
  };
  // Each form is tried at its last fitting value and one above: 2^32 - 1 for the integer, 2^52 - 1
  // for the double. The double's limit lies below the point where it stops holding whole numbers
  // exactly.
  const Case cases[] = {
      {4294967295u, false, true},
      {4294967296u, false, false},
      {(std::uint64_t{1} << 52) - 1, true, true},
      {std::uint64_t{1} << 52, true, false},
  };
  for (const Case& c : cases) {
    statistics_.processedRecords = static_cast<double>(c.records);
    finishedRun(7, 1);
    short id = static_cast<short>(c.asDouble ? 0x109 : 9), output = 1;
    union {
      double d;
      std::uint32_t i;
    } value;
    value.d = -1;
    const int status = varn_statistic(&id, &value, &output, &handle_);
    // Too large a figure is a warning: the status may be nonzero but not -1, the stored value is
    // zero, and the error number is 1192.
    EXPECT_NE(status, -1) << c.records;
    if (c.fits) {
      EXPECT_EQ(status, 0);
      if (c.asDouble) EXPECT_EQ(value.d, static_cast<double>(c.records));
      else EXPECT_EQ(value.i, static_cast<std::uint32_t>(c.records));
    } else {
      if (c.asDouble) EXPECT_EQ(value.d, 0.0);
      else EXPECT_EQ(value.i, 0u);
      EXPECT_EQ(varn_get_error_number(), 1192) << c.records;
    }
  }
}

TEST_F(Statistics, TheVersionComesAsALengthByteAndItsText) {
  finishedRun(2, 0);
  short id = 13;
  // Id 13 stores a pointer rather than a number, so the value variable is itself a pointer. This
  // id accepts a null output number and is answered in state 2 with no application.
  unsigned char* block = nullptr;
  EXPECT_EQ(varn_statistic(&id, &block, nullptr, &handle_), 0);
  ASSERT_NE(block, nullptr);
  char version[32];
  // The length goes in as the buffer's capacity and comes back as the length of the text, which is
  // why the comparison below uses it.
  int length = sizeof version;
  varn_get_library_version(version, &length);
  EXPECT_EQ(block[0], 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 1), block[0]), std::string(version, length));
}

TEST_F(Statistics, InvalidIdsAreRefusedWith419AndEndTheInvocation) {
  struct Case {
    int id;
    bool viaDouble;
  };
  // Id 13 has no double form. 0x10001 and 0x1000D would become the valid ids 1 and 13 if cut to 16
  // bits, so their refusal shows that the int is checked at full width. 0x200 shows that bits
  // other than 0x100 are not ignored.
  const Case cases[] = {{13, true},        {0, false},         {24, false},
                        {0x200, false},    {-1, false},        {INT_MAX, true},
                        {INT_MIN, true},   {0x10001, true},    {0x1000D, true},
                        {24, true},        {-1, true},         {0, true}};
  for (const Case& c : cases) {
    finishedRun(7, 1);
    int returned;
    if (c.viaDouble) {
      double value = 0;
      returned = varn_get_statistic(c.id, &value, 1, handle_);
    } else {
      short s = static_cast<short>(c.id), o = 1;
      std::uint32_t value = 0;
      returned = varn_statistic(&s, &value, &o, &handle_);
    }
    EXPECT_EQ(returned, -1) << c.id;
    EXPECT_EQ(varn_get_error_number(), 1419) << c.id;
    // The refused call ended the invocation, so its handle is dropped and the next finishedRun
    // starts from zero.
    handle_ = 0;
  }
}

// A query without an id is the refused id 0; a query without a value variable is refused with
// 1010 rather than written through the null pointer.
TEST_F(Statistics, MissingIdOrValueVariablesAreRefused) {
  finishedRun(7, 1);
  std::uint32_t value = 0;
  short output = 1;
  EXPECT_EQ(varn_statistic(nullptr, &value, &output, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1419);
  handle_ = 0;
  finishedRun(7, 1);
  short id = 1;
  EXPECT_EQ(varn_statistic(&id, nullptr, &output, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 2010);
  handle_ = 0;
  finishedRun(7, 1);
  EXPECT_EQ(varn_get_statistic(1, nullptr, 1, handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 2010);
}

TEST_F(Statistics, AHeldTaskCountsItsOwnTargetsAndJoinSources) {
  OutputEntry outputs[3]{};
  outputs[0].next = &outputs[1];
  outputs[1].next = &outputs[2];
  // The sides' sources are one chain, each side ending at its own tail.
  InputEntry inputs[3]{};
  // The chain runs on from side 1's tail into side 2's source. Counting must stop at each tail,
  // giving 2 + 1 = 3; following next to the null end would give 3 + 1 = 4.
  inputs[0].next = &inputs[1];
  inputs[1].next = &inputs[2];
  JoinSide sides[2]{};
  sides[0].inputs.head = &inputs[0];
  sides[0].inputs.tail = &inputs[1];
  sides[0].next = &sides[1];
  sides[1].inputs.head = &inputs[2];
  sides[1].inputs.tail = &inputs[2];
  TaskDefinition task{};
  task.outputList.head = &outputs[0];
  task.joinSides = &sides[0];
  struct Case {
    int taskType;
    std::uint32_t targets;
    std::uint32_t joinSources;
  };
  // The block says 2 targets and 2 sides; a held task wins, without one the block.
  const Case cases[] = {{4, 3, 3}, {1, 3, 0}, {-1, 2, 2}};
  for (const Case& c : cases) {
    task.taskType = c.taskType;
    finishedRun(7, 4);
    TaskDefinition* own = nullptr;
    callMapped(
        [&](StateRecord* record) {
          own = record->task;
          record->task = c.taskType < 0 ? nullptr : &task;
        },
        StatePair{0, 7}, &handle_);
    EXPECT_EQ(integerForm(22), c.targets) << c.taskType;
    EXPECT_EQ(integerForm(23), c.joinSources) << c.taskType;
    // The substituted task is a local that the invocation must not keep, so the original pointer
    // goes back before the next case or TearDown.
    callMapped([&](StateRecord* record) { record->task = own; }, StatePair{0, 7}, &handle_);
  }
}

// Once the run freed the task, id 23 reads the block's input sides: 2 for a join, 1 otherwise.
TEST_F(Statistics, WithoutATaskId23ReadsTheBlocksInputSides) {
  const int cases[][2] = {{4, 2}, {1, 1}, {2, 1}, {3, 1}, {5, 1}};
  for (const auto& c : cases) {
    statistics_.sideCount = c[1];
    finishedRun(7, c[0]);
    TaskDefinition* own = nullptr;
    callMapped(
        [&](StateRecord* record) {
          own = record->task;
          record->task = nullptr;
        },
        StatePair{0, 7}, &handle_);
    EXPECT_EQ(integerForm(23), static_cast<std::uint32_t>(c[1])) << "type " << c[0];
    callMapped([&](StateRecord* record) { record->task = own; }, StatePair{0, 7}, &handle_);
  }
}

TEST_F(Statistics, WithoutAnApplicationEveryFigureIsZero) {
  setState(2, &handle_);
  // Even id 5, which names a target, gives 0 and not the 828 refusal when no application has run.
  for (int id : {1, 5, 12, 14, 22, 23}) EXPECT_EQ(integerForm(id), 0u) << id;
}

// An id outside the table is refused before anything is read, figures or not.
TEST_F(Statistics, WithoutAnApplicationIdsOutsideTheTableAreStillRefused) {
  for (int id : {0, 24, INT_MAX, INT_MIN}) {
    // Each refusal costs the invocation, so every id gets a fresh one.
    setState(2, &handle_);
    double value = 1;
    EXPECT_EQ(varn_get_statistic(id, &value, 1, handle_), -1) << id;
    EXPECT_EQ(varn_get_error_number(), 1419) << id;
    handle_ = 0;
  }
}

TEST_F(Statistics, TheInternalEntryHandsOutTheObjectAfterTheRunStarted) {
  finishedRun(7, 3);
  RunStatistics* object = nullptr;
  EXPECT_EQ(varn_statistic_internal(&object, handle_), 0);
  // The caller receives the registered block itself, not a copy.
  EXPECT_EQ(object, &statistics_);
  // The same block is registered again with only the state changed, so the refusal is due to the
  // state and not to absent figures.
  finishedRun(2, 3);
  EXPECT_EQ(varn_statistic_internal(&object, handle_), -1) << "state 2 is before a run";
}

}  // namespace
