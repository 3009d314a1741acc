/*
 * Checks how a sort or a merge is prepared before it runs: the order in which set-up calls its
 * neighbours, the values it carries from the task and the plan into the run blocks, and its
 * choices about tag sort and direct I/O. Most tests swap the neighbours for lambdas that log their
 * calls in one shared Fake and take their answers from it, so the plan answers must be queued
 * before set-up is called. The last fixture keeps the real neighbours and starts from a task
 * defined by text.
 */
#include "engine/sort/vhsetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/tasks/vhfetch.h"
#include "include/talvane/varn.h"

namespace {

// One planning as the fake memory plan answers it.
struct PlanAnswer {
  ProcessPlan process;
  double sortworkNeed;
  RsaLayout loads;
};

// What the stand-in neighbours answer and what they were asked.
struct Fake {
  std::vector<std::string> calls;
  std::vector<PlanAnswer> plans;  // one per planning, in order
  // Index of the next answer; after set-up it equals the number of plannings made.
  size_t planned = 0;
  std::vector<int32_t> recordModesSeen;
  int32_t buildMode = 0;          // the record build mode the record information sets
  // With these values the key comparison is given length 80; the test for layout kind 1 changes
  // only the kind.
  RecordProcedureState procedure{2, 80, 0, 1};
  double freeSpace = 0;
  int inputTypes = 1;
  int outputTypes = 1;
  int tagAllowed = 1;
  int tagCheckAnswer = 1;
  // The -1 values here and below mean "not called", since no test expects -1 to be passed.
  double tagCheckWhole = -1, tagCheckTag = -1;
  int64_t blockSizesExpected = -1;
  // Starts as a non-null marker, never dereferenced here, so that a null found later proves null
  // was really passed.
  SortworkDirectorySet* blockSizesDirectories = reinterpret_cast<SortworkDirectorySet*>(1);
  int32_t keyRecordLength = -1, keyParallel = -1;
  int32_t planMode2 = -1;
  void* planFileInputs = nullptr;
  void* planFileOutputs = nullptr;
  TaskDefinition* task = nullptr;
};

// The lambdas below capture nothing and reach the running test's Fake through this pointer. SetUp
// sets it and TearDown clears it, so no fake may run outside that span.
Fake* fake = nullptr;
KeyDescList fakeKeys{};

// Starts from the default services and replaces them one by one; a service not assigned here stays
// the real one.
SortSetupServices fakeServices() {
  SortSetupServices s = vh_setup_default_services();
  s.fillInput = [](TaskDefinition*, RunInputDescription* input) {
    fake->calls.push_back("input");
    input->inputKind = kRunInputFiles;
  };
  s.fillOutput = [](TaskDefinition*, RunOutputDescription* output) {
    fake->calls.push_back("output");
    output->outputKind = kRunOutputFiles;
  };
  s.sortworkInit = [](TaskDefinition*, RunInputDescription*, RunOutputDescription*,
                      SortworkSet*) { fake->calls.push_back("sortwork"); };
  s.initBlockSizes = [](RunInputDescription*, RunOutputDescription*, SortworkDirectorySet* d,
                        int64_t expected) {
    fake->calls.push_back("blocks");
    fake->blockSizesExpected = expected;
    fake->blockSizesDirectories = d;
  };
  s.recordInfo = [](TaskDefinition* task, RunInputDescription* input, RunOutputDescription*,
                    RunRecordInfo* info) -> KeyDescList* {
    fake->calls.push_back("records");
    // Noted at each call, so the list shows the record mode in force at every planning, including
    // the changes set-up makes between them.
    fake->recordModesSeen.push_back(task->recordMode);
    input->recordBuildMode = fake->buildMode;
    info->recordProcedure = &fake->procedure;
    // The fakes that receive keys compare this address, which proves that set-up hands the same
    // list on.
    return &fakeKeys;
  };
  s.keysLeadWithString = [](const KeyDescList* keys) {
    EXPECT_EQ(keys, &fakeKeys);
    return 1;
  };
  s.planSortMemory = [](SortMemoryPlan* plan, int32_t mode2, int32_t parallelKeys,
                        RunInputFiles* inputs, RunOutputSet* outputs, int32_t, int32_t,
                        ProcessPlan* process, SortworkSet* sortwork, RunRecordInfo*) {
    fake->calls.push_back("plan");
    EXPECT_EQ(parallelKeys, 1);
    fake->planMode2 = mode2;
    fake->planFileInputs = inputs;
    fake->planFileOutputs = outputs;
    // at() throws when set-up plans more often than the test has queued answers, so an unexpected
    // planning cannot pass unnoticed.
    const PlanAnswer& answer = fake->plans.at(fake->planned++);
    *process = answer.process;
    // Set-up weighs this need against the free space: 1000 against 500 is short, 1000 against 1000
    // is enough.
    sortwork->sortworkNeed = answer.sortworkNeed;
    plan->phase1Layout = answer.loads;
  };
  s.sortworkFreeSpace = [](SortworkDirectorySet*) {
    fake->calls.push_back("free");
    return fake->freeSpace;
  };
  s.inputTypes = [](TaskDefinition*) { return fake->inputTypes; };
  s.outputTypes = [](TaskDefinition*) { return fake->outputTypes; };
  s.tagSortAllowed = [](TaskDefinition*) {
    fake->calls.push_back("oktag");
    return fake->tagAllowed;
  };
  s.tagSortSpaceCheck = [](SortworkSet*, double* freeBlocks, double whole, double tag) {
    fake->calls.push_back("tagcheck");
    // The free space must be the figure the earlier query returned.
    EXPECT_EQ(*freeBlocks, fake->freeSpace);
    fake->tagCheckWhole = whole;
    fake->tagCheckTag = tag;
    return fake->tagCheckAnswer;
  };
  s.keyComparisonSetup = [](KeyDescList* keys, int32_t recordLength, int32_t parallel) {
    fake->calls.push_back("keys");
    EXPECT_EQ(keys, &fakeKeys);
    fake->keyRecordLength = recordLength;
    fake->keyParallel = parallel;
  };
  s.markInputsDirectIo = [](RunInputDescription*) { fake->calls.push_back("directin"); };
  s.sortworkDirectIo = [](SortworkDirectorySet*) -> unsigned {
    fake->calls.push_back("directsw");
    return 0;
  };
  s.outputsDirectIo = [](RunOutputDescription*) { fake->calls.push_back("directout"); };
  // Logs the call and then really frees the task. As tests compare whole call lists, a set-up that
  // freed its task would show there as an extra entry.
  s.freeTask = [](TaskDefinition** slot) {
    fake->calls.push_back("free task");
    vh_free_task(slot);
  };
  return s;
}

// Everything in one load of 4096 bytes, with no sortwork. The six process values reappear in the
// modes and the record information, for example 24 as the key copy length.
PlanAnswer inMemory() {
  PlanAnswer p{};
  p.process = ProcessPlan{1, 1, 1, 1, 1, 24};
  p.loads.areaCount = 1;
  p.loads.recordBytes = 4096;
  return p;
}

// The second process value, 2, is the sortwork mode that makes set-up ask for free space. A
// different readMode for each answer lets a test tell which planning the final modes came from.
PlanAnswer toSortwork(double need, int32_t readMode = 1) {
  PlanAnswer p{};
  p.process = ProcessPlan{1, 2, 0, readMode, 0, 0};
  p.sortworkNeed = need;
  p.loads.areaCount = 2;
  p.loads.recordBytes = 4096;
  return p;
}

// A zeroed task from the general area, as the invocation's first task.
TaskDefinition* newTask() {
  auto* task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  std::memset(static_cast<void*>(task), 0, sizeof *task);
  // The context and the state must name the same task, so whoever calls this also stores the
  // result in state_.task.
  vhctx()->firstTask = task;
  return task;
}

class SortSetup : public InvocationTest {
 protected:
  void SetUp() override {
    // The base comes first, because newTask needs the invocation's context and memory.
    InvocationTest::SetUp();
    fake = &fake_;
    services_ = fakeServices();
    vh_setup_use_services(&services_);
    state_.task = newTask();
    fake_.task = state_.task;
    blocks_ = SortControl{};
    // Set before the call to show that set-up leaves it alone.
    blocks_.plan.applicationFlag = 1;
  }
  void TearDown() override {
    // The services are reset before the pointer is cleared, so no fake can run with a null Fake
    // while the base ends the invocation.
    vh_setup_use_services(nullptr);
    fake = nullptr;
    InvocationTest::TearDown();
  }

  // fake_.plans must hold enough answers before this is called; the results are then read from
  // blocks_.
  void setupSort() {
    vh_setup_sort(&state_, &blocks_.input, &blocks_.output, &blocks_.sortwork,
                  &blocks_.recordInfo, &blocks_.modes, &blocks_.plan, 0, 0);
  }

  Fake fake_;
  SortSetupServices services_{};
  StateRecord state_{};
  SortControl blocks_{};
};

// A cast to int64_t is undefined for NaN and from 2^63 up, so those inputs need answers of their
// own: 0 and INT64_MAX. Below that the fraction is cut off, and 1048576.9 gives 1048576.
TEST(ExpectedSize, ConvertsToSignedBytesAndKeepsHugeSizesAtTheLargest) {
  struct Case {
    double size;
    int64_t bytes;
  };
  const Case cases[] = {
      {0.0, 0},
      {1048576.0, 1048576},
      {1048576.9, 1048576},
      {9.2e18, 9200000000000000000},
      {9223372036854775807.0, INT64_MAX},  // rounds to 2^63 as a double
      {9.223372036854776e18, INT64_MAX},
      {1e300, INT64_MAX},
      {std::numeric_limits<double>::infinity(), INT64_MAX},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vh_expected_size_bytes(c.size), c.bytes) << c.size;
}

TEST_F(SortSetup, AnInMemorySortPlansOnceAndFillsTheRunBlocksInOrder) {
  fake_.plans = {inMemory()};
  // Beyond the int64_t range, so both the plan's data size and the size given to the block sizes
  // must come out as INT64_MAX.
  state_.task->expectedDataSize = 1e20;
  state_.task->planWord = 7;
  // Stale values, to show that set-up clears the string count and list.
  blocks_.recordInfo.stringCount = 5;
  blocks_.recordInfo.stringList = &blocks_;
  setupSort();

  // The records come before the plan and the plan before the keys. There is no "free", as nothing
  // goes to sortwork, and neither "directsw" nor "directout", as one load of 4096 bytes is far
  // below the limit.
  const std::vector<std::string> expected = {"input", "output", "sortwork", "blocks", "records",
                                             "plan",  "keys",   "directin"};
  EXPECT_EQ(fake_.calls, expected);
  EXPECT_EQ(blocks_.plan.dataSize, INT64_MAX);
  EXPECT_EQ(fake_.blockSizesExpected, INT64_MAX);
  EXPECT_EQ(blocks_.plan.taskWord, 7);
  EXPECT_EQ(blocks_.plan.applicationFlag, 1);
  EXPECT_EQ(blocks_.recordInfo.stringCount, 0);
  EXPECT_EQ(blocks_.recordInfo.stringList, nullptr);
  EXPECT_EQ(blocks_.modes.planKind, 1);
  EXPECT_EQ(blocks_.modes.sortworkMode, 1);
  EXPECT_EQ(blocks_.modes.parallelInMemory, 1);
  EXPECT_EQ(blocks_.modes.readMode, 1);
  EXPECT_EQ(blocks_.modes.mergeSwitch, 0);
  EXPECT_EQ(blocks_.recordInfo.keyRangeSwitch, 1);
  EXPECT_EQ(blocks_.recordInfo.keyCopyLength, 24);
  EXPECT_EQ(fake_.recordModesSeen, std::vector<int32_t>{1});
  EXPECT_EQ(fake_.keyRecordLength, 80);
  EXPECT_EQ(fake_.keyParallel, 1);
  // The plan must work on the run blocks themselves, so the addresses are compared.
  EXPECT_EQ(fake_.planFileInputs, &blocks_.input.files);
  EXPECT_EQ(fake_.planFileOutputs, &blocks_.output.outputSet);
  // The task outlives set-up: the run still needs it.
  EXPECT_NE(state_.task, nullptr);
  EXPECT_EQ(vhctx()->firstTask, state_.task);
}

TEST_F(SortSetup, ThePlanIsToldWhetherTheRecordBuildModeIs2) {
  // Mode 3 is included to show a test for equality with 2, not for 2 and above.
  for (int32_t mode : {0, 1, 2, 3}) {
    // Assigned in place, so the global pointer stays valid. The run blocks are not reset between
    // cases and hold the previous results until set-up writes them again.
    fake_ = Fake{};
    fake_.plans = {inMemory()};
    fake_.buildMode = mode;
    state_.task = newTask();
    setupSort();
    EXPECT_EQ(fake_.planMode2, mode == 2 ? 1 : 0) << mode;
  }
}

// The procedure still says 80 here; the kind alone makes set-up pass 0.
TEST_F(SortSetup, TheKeyComparisonGetsNoRecordLengthForALayoutOfKind1) {
  fake_.plans = {inMemory()};
  fake_.procedure.layoutKind = 1;
  setupSort();
  EXPECT_EQ(fake_.keyRecordLength, 0);
}

// In the declined case the first plan needs 1000 with 500 free, so set-up switches to record mode
// 2 and plans again, needing 300. The space check sees 1000 and 300 and answers 0, so set-up
// returns to mode 1 and plans a third time, which leaves read mode 3.
TEST_F(SortSetup, TagSortRetryIsTriedOnlyWhenSetUpChoseTheRecordModeAndSortworkIsShort) {
  struct Case {
    const char* what;
    // 0 leaves the choice to set-up, which starts with mode 1; 1 and 2 are kept as given and rule
    // out a retry.
    int32_t taskRecordMode;
    int32_t firstSortworkMode;
    double freeSpace;
    int inputTypes, outputTypes, tagAllowed, tagCheck;
    std::vector<int32_t> modesSeen;  // record mode at each planning
    int32_t finalReadMode;           // tells which planning the modes came from
    // Free space is asked for whenever the first plan uses sortwork, even if the task has fixed
    // the mode.
    bool askedFree;
  };
  // The plans answer needs 1000 (whole records), 300 (tag sort), 1000 again; read modes 1, 2, 3.
  const Case cases[] = {
      {"tag sort taken", 0, 2, 500, 1, 1, 1, 1, {1, 2}, 2, true},
      {"tag sort declined", 0, 2, 500, 1, 1, 1, 0, {1, 2, 1}, 3, true},
      {"task fixes whole records", 1, 2, 500, 1, 1, 1, 1, {1}, 1, true},
      {"task fixes tag sort", 2, 2, 500, 1, 1, 1, 1, {2}, 1, true},
      {"enough sortwork", 0, 2, 1000, 1, 1, 1, 1, {1}, 1, true},
      {"not only plain files", 0, 2, 500, 3, 1, 1, 1, {1}, 1, true},
      {"caller fetches output", 0, 2, 500, 1, 2, 1, 1, {1}, 1, true},
      {"tag sort not allowed", 0, 2, 500, 1, 1, 0, 1, {1}, 1, true},
      {"all data in memory", 0, 1, 0, 1, 1, 1, 1, {1}, 1, false},
  };
  for (const Case& c : cases) {
    fake_ = Fake{};
    PlanAnswer first = c.firstSortworkMode == 2 ? toSortwork(1000, 1) : inMemory();
    // Three answers are queued for every case; those a case does not reach stay unused.
    fake_.plans = {first, toSortwork(300, 2), toSortwork(1000, 3)};
    fake_.freeSpace = c.freeSpace;
    fake_.inputTypes = c.inputTypes;
    fake_.outputTypes = c.outputTypes;
    fake_.tagAllowed = c.tagAllowed;
    fake_.tagCheckAnswer = c.tagCheck;
    state_.task = newTask();
    state_.task->recordMode = c.taskRecordMode;
    setupSort();
    EXPECT_EQ(fake_.recordModesSeen, c.modesSeen) << c.what;
    EXPECT_EQ(blocks_.modes.readMode, c.finalReadMode) << c.what;
    const bool askedFree =
        std::find(fake_.calls.begin(), fake_.calls.end(), "free") != fake_.calls.end();
    EXPECT_EQ(askedFree, c.askedFree) << c.what;
    if (c.modesSeen.size() > 1) {
      EXPECT_EQ(fake_.tagCheckWhole, 1000) << c.what;
      EXPECT_EQ(fake_.tagCheckTag, 300) << c.what;
    }
    // The third planning must overwrite the 300 of the tag sort, or the run would go on with too
    // small a need.
    if (c.modesSeen.size() == 3) EXPECT_EQ(blocks_.sortwork.sortworkNeed, 1000) << c.what;
  }
}

// The size is sortwork blocks times 512 plus loads times bytes per load, and it must exceed
// 10485760. With 10000 blocks, two loads of 2682880 bytes reach exactly that and are not asked;
// one byte more per load is two over.
TEST_F(SortSetup, DirectIoIsAskedOnlyAboveTenMebibytesOfSortworkAndLoads) {
  struct Case {
    double sortworkBlocks;
    int32_t loads;
    int64_t loadBytes;
    bool asked;
  };
  // Blocks of 512 bytes.
  const Case cases[] = {
      {20480, 0, 0, false},          // exactly 10485760
      {20480, 1, 1, true},           // one byte more
      {10000, 2, 2682880, false},    // 5120000 + 5365760
      {10000, 2, 2682881, true},
      {0, 1, 10485760, false},
      {0, 1, 10485761, true},
  };
  for (const Case& c : cases) {
    fake_ = Fake{};
    PlanAnswer answer = toSortwork(c.sortworkBlocks);
    answer.loads.areaCount = c.loads;
    answer.loads.recordBytes = c.loadBytes;
    fake_.plans = {answer};
    // Ample free space prevents a tag sort retry, for which no second answer is queued.
    fake_.freeSpace = 1e12;
    state_.task = newTask();
    setupSort();
    const auto count = [&](const char* name) {
      return std::count(fake_.calls.begin(), fake_.calls.end(), name);
    };
    EXPECT_EQ(count("directsw"), c.asked ? 1 : 0) << c.sortworkBlocks << " " << c.loadBytes;
    EXPECT_EQ(count("directout"), c.asked ? 1 : 0) << c.sortworkBlocks << " " << c.loadBytes;
  }
}

// Only option 1 turns the summary switch on. The two field switches follow the list whatever the
// option: no list sets neither, a null first entry counts as no fields even if another follows,
// and a first entry that is set counts as fields.
TEST_F(SortSetup, SummarySwitchesComeFromTheTask) {
  // Serves as a non-null list entry and as the caller routine, which must arrive in the modes
  // unchanged.
  void* field = &fake_;
  void* withField[] = {field};
  void* emptyFirst[] = {nullptr, field};
  struct Case {
    int32_t option;
    void** list;
    int16_t summary, without, with;
  };
  const Case cases[] = {
      {1, nullptr, 1, 0, 0},
      {2, nullptr, 0, 0, 0},
      {1, emptyFirst, 1, 1, 0},
      {1, withField, 1, 0, 1},
      {0, withField, 0, 0, 1},
  };
  for (const Case& c : cases) {
    fake_ = Fake{};
    fake_.plans = {inMemory()};
    state_.task = newTask();
    state_.task->summaryOption = c.option;
    state_.task->summaryFieldList = c.list;
    state_.task->callerRoutine = field;
    setupSort();
    EXPECT_EQ(blocks_.modes.summarySwitch, c.summary);
    EXPECT_EQ(blocks_.modes.summaryWithoutFields, c.without);
    EXPECT_EQ(blocks_.modes.summaryWithFields, c.with);
    EXPECT_EQ(blocks_.modes.callerRoutine, field);
  }
}

// The call list has no sortwork, plan or free space entry, and "directout" comes without the size
// limit that a sort applies.
TEST_F(SortSetup, AMergeHasNoPlanNorSortworkAndAlwaysDecidesOutputDirectIo) {
  state_.task->expectedDataSize = 123456.0;
  // 3 must come out as a switch of 1, while the plan word 2 is carried over as the plan kind.
  state_.task->mergeOption = 3;
  state_.task->mergePlanWord = 2;
  int64_t expected = -1;
  // A leftover value that the merge has to set to 0.
  blocks_.modes.sortworkMode = 9;
  vh_setup_merge(&state_, &blocks_.input, &blocks_.output, &blocks_.recordInfo, &blocks_.modes,
                 &expected);
  const std::vector<std::string> calls = {"input", "output",   "blocks",    "records",
                                          "keys",  "directin", "directout"};
  EXPECT_EQ(fake_.calls, calls);
  EXPECT_EQ(expected, 123456);
  // The marker is gone, so the merge did pass null for the directories.
  EXPECT_EQ(fake_.blockSizesDirectories, nullptr);
  EXPECT_EQ(blocks_.modes.sortworkMode, 0);
  EXPECT_EQ(blocks_.modes.mergeSwitch, 1);
  EXPECT_EQ(blocks_.modes.planKind, 2);
  EXPECT_EQ(fake_.keyParallel, 0);
  EXPECT_NE(state_.task, nullptr);
}

// A task defined through the call interface, set up with the real neighbours: the descriptions
// are filled from the task and the records are cut by the input record procedures.
class SortSetupOfADefinedTask : public ::testing::Test {
 protected:
  // The test does not end its handle itself, so the invocation is ended here, also after a failed
  // assertion.
  void TearDown() override { endAllInvocations(); }
};

TEST_F(SortSetupOfADefinedTask, FillsTheDescriptionsFromTheTask) {
  const char* text = "/INFILE in1 80 /INFILE in2 80 /OUTFILE out 80 FIXED";
  int handle = 0;
  ASSERT_EQ(varn_define_application(text, static_cast<int>(std::strlen(text)), nullptr, 0,
                                    &handle),
            0);
  // The blocks belong to the test: a failed call ends the invocation with its memory.
  auto control = std::make_unique<SortControl>();
  control->plan.applicationFlag = 1;
  // A failure inside the call comes back in the outcome, so it is checked ahead of the blocks.
  CallOutcome outcome = callMapped(
      [&](StateRecord* state) {
        vh_setup_sort(state, &control->input, &control->output, &control->sortwork,
                      &control->recordInfo, &control->modes, &control->plan, 0, 0);
      },
      StatePair{2, 2}, &handle);
  EXPECT_EQ(outcome.returned, 0);
  EXPECT_EQ(control->input.inputKind, kRunInputFiles);
  EXPECT_EQ(control->input.recordBuildMode, 2);
  // Stops here on null, because the next checks read through the pointer.
  ASSERT_NE(control->recordInfo.recordProcedure, nullptr);
  // Inputs without a record format are lines: variable records of at most 80 bytes.
  EXPECT_EQ(control->recordInfo.recordProcedure->layoutKind, 1);
  EXPECT_EQ(control->recordInfo.recordProcedure->recordLength, 80);
  // One entry for each /INFILE of the text, and below, one for its single /OUTFILE.
  EXPECT_EQ(control->input.files.fileCount, 2);
  EXPECT_NE(control->input.files.files, nullptr);
  EXPECT_EQ(control->output.outputKind, kRunOutputFiles);
  EXPECT_EQ(control->output.outputSet.outputCount, 1);
}

}  // namespace
