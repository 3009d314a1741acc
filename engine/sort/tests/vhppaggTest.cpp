// The aggregation cycle of the parallel phase-1 control, inline and on CPU workers: every load
// reaches every part once, loads go back to the reading only when all parts have them, the last
// steps run once the input has ended, and a part that holds records back is drained in turns.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/execution/vhclonemap.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhppagg.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhworker.h"

namespace {

constexpr int32_t kParts = 3;
constexpr int32_t kLoads = 5;
// Each record is a single byte. The fixture numbers them 0 to 199 across the 5 loads of 40, so the
// values fit an unsigned char, and a part that saw each record once totals 19900.
constexpr int32_t kRecordsPerLoad = 40;

// What each part saw; a part is only ever worked on by one step at a time.
struct PartLog {
  int64_t total;          // sum of the first bytes of the records aggregated
  int32_t loads;
  int32_t prepared;
  int32_t pathSteps;
  int32_t left;           // records the path still has to give
  // Overwritten at each load step, so after a run it tells about the last load this part received.
  bool pairWasCurrent;    // the step's record pair was the thread's current one
};

// The routines are handed only an AggregationObject pointer and cast it back to this struct to
// reach the logs, so object has to stay the first member.
struct TestObject {
  AggregationObject object;
  AggregationPart parts[kParts];
  PartLog logs[kParts];
};

TestObject* owning(AggregationObject* object) {
  return reinterpret_cast<TestObject*>(object);  // object is the first member
}

// Pointer subtraction is valid only when object is the original in the fixture. A clone's own
// parts array is not the one batch->part points into.
int32_t indexOf(AggregationObject* object, const AggregationBatch* batch) {
  return static_cast<int32_t>(batch->part - owning(object)->parts);
}

// Compares what the running thread has as its current pair with the pair passed to the step, so it
// must be called from inside the routine, on the thread that executes it.
void checkPair(PartLog& log, RecordInstance* record, ValueEvaluationState* state) {
  RecordInstance* current = nullptr;
  ValueEvaluationState* currentState = nullptr;
  recordinstance_get_current(&current, &currentState);
  log.pairWasCurrent = current == record && currentState == state;
}

// Atomic because steps of different parts may run on several workers at once, whereas a PartLog is
// touched by one step at a time and needs no lock.
std::atomic<int32_t> offMainThread{0};
// False in each new thread. SetUp sets it on the test's thread alone, so a step that finds it
// false ran elsewhere.
thread_local bool mainThread = false;

void batchRoutine(AggregationObject* object, AggregationBatch* batch, RecordInstance* record,
                  ValueEvaluationState* state) {
  if (!mainThread) offMainThread.fetch_add(1);
  PartLog& log = owning(object)->logs[indexOf(object, batch)];
  for (int32_t i = 0; i < batch->recordCount; ++i) log.total += batch->records[i][0];
  ++log.loads;
  checkPair(log, record, state);
}

void prepareRoutine(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
                    ValueEvaluationState*) {
  const int32_t part = indexOf(object, batch);
  PartLog& log = owning(object)->logs[part];
  ++log.prepared;
  // Parts 0, 1 and 2 owe 10, 20 and 30 records, so the parts finish after different numbers of
  // path steps.
  log.left = 10 * (part + 1);  // part i gives its records in i + 1 turns of 10
}

void pathRoutine(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
                 ValueEvaluationState*) {
  const int32_t part = indexOf(object, batch);
  PartLog& log = owning(object)->logs[part];
  ++log.pathSteps;
  // The path works on its own copy and its own zeroed buffer.
  if (batch->clone == nullptr || batch->clone == object) std::abort();
  // The index is the part's own entryCount, 16 for part 0 and 18 for part 2, so the buffer must
  // reach at least one element past that count.
  if (batch->workBuffer[batch->part->entryCount] != 0) std::abort();
  batch->recordCount = 10;
  log.left -= 10;
  // What is still held back decides whether the path is run again. Part 2 reports 20, then 10,
  // then 0, which makes three steps of 10 records each.
  batch->carryCount = log.left;
}

const AggregationRoutines kRoutines{batchRoutine, prepareRoutine, pathRoutine};

// Allocates a whole TestObject but copies only the leading AggregationObject. The copy's parts
// pointer therefore still refers to the original's parts, and its own parts and logs stay unset.
void* cloneObject(void* object) {
  auto* copy = new TestObject;
  std::memcpy(static_cast<void*>(copy), object, sizeof(AggregationObject));
  return copy;
}
// Deletes as TestObject, the type cloneObject allocated; deleting through another type would be
// undefined.
void releaseObject(void* clone) { delete static_cast<TestObject*>(clone); }
const CloneOperations kObjectOperations{cloneObject, releaseObject};

// The control around the cycle: its recycled loads and what reached the outputs.
struct Around {
  std::vector<Phase1Load*> recycled;
  std::vector<int32_t> delivered[kParts];
  int32_t finishCalls = 0;
  // Starts at -1 so that a run in which no load came back cannot pass for one that ended with 0
  // outstanding.
  int32_t outstandingAtRecycle = -1;
  AggregationControl* control = nullptr;
  TestObject* object = nullptr;
};

void recycle(void* owner, Phase1Load* load) {
  auto* a = static_cast<Around*>(owner);
  a->recycled.push_back(load);
  a->outstandingAtRecycle = a->control->outstanding;
}
void finishOutputs(void* owner) { ++static_cast<Around*>(owner)->finishCalls; }
void deliver(void* owner, AggregationSlot* slot) {
  auto* a = static_cast<Around*>(owner);
  // Records one entry for each delivery, so the vector shows both how many turns a part took and
  // how many records each turn gave.
  a->delivered[slot->batch.part - a->object->parts].push_back(slot->batch.recordCount);
}

// Owns the object, the loads and the control for one test. Areas point into table_, which points
// into bytes_, so these members must outlive the cycle that reads them.
class AggregationCycle : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    mainThread = true;
    offMainThread = 0;
    // Zeroing also clears the logs, whose counters the routines only add to.
    std::memset(static_cast<void*>(&object_), 0, sizeof object_);
    object_.object.operations = &kObjectOperations;
    object_.object.partCount = kParts;
    object_.object.parts = object_.parts;
    object_.object.routines = &kRoutines;
    // Different counts for the parts, so a mix-up of one part's entryCount with another's changes
    // which buffer element pathRoutine looks at.
    for (int32_t i = 0; i < kParts; ++i) object_.parts[i].entryCount = 16 + i;
    for (int32_t l = 0; l < kLoads; ++l) {
      for (int32_t r = 0; r < kRecordsPerLoad; ++r) {
        bytes_[l][r] = static_cast<unsigned char>(l * kRecordsPerLoad + r);
        table_[l][r] = &bytes_[l][r];
      }
      std::memset(static_cast<void*>(&areas_[l]), 0, sizeof areas_[l]);
      areas_[l].tableStart = table_[l];
      areas_[l].entryCount = kRecordsPerLoad;
      loads_[l] = Phase1Load{nullptr, &areas_[l], nullptr, 0};
    }
  }
  void TearDown() override {
    // Workers are ended before the environment and the base fixture are taken down, while the
    // fixture's members still exist.
    vh_workers_end();
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    CheckMessagesTest::TearDown();
  }

  // Feeds the loads, two before the first events run, the rest one by one, then ends the input.
  void runCycle() {
    // Both pointers are set before the cycle runs because the hooks follow them: recycle reads the
    // control and deliver subtracts the object's parts.
    around_.object = &object_;
    around_.control = &control_;
    vh_aggregation_control_init(&control_, &object_.object, nullptr,
                                AggregationHooks{recycle, finishOutputs, deliver, &around_});
    vhpp1_area_filled(&control_, &loads_[0]);
    vhpp1_area_filled(&control_, &loads_[1]);
    vh_run_aggregation_cycle(&control_);
    for (int32_t l = 2; l < kLoads; ++l) {
      vhpp1_area_filled(&control_, &loads_[l]);
      vh_run_aggregation_cycle(&control_);
    }
    EXPECT_EQ(around_.finishCalls, 0) << "the last steps wait for the end of the input";
    vhpp1_aggregation_input_ended(&control_);
    vh_run_aggregation_cycle(&control_);
  }

  void checkResults() {
    int64_t all = 0;
    for (int32_t l = 0; l < kLoads; ++l) {
      for (int32_t r = 0; r < kRecordsPerLoad; ++r) all += bytes_[l][r];
    }
    ASSERT_EQ(around_.recycled.size(), static_cast<size_t>(kLoads));
    // Compares addresses in feeding order, so a load returned twice or out of turn fails here even
    // if the count is right.
    for (int32_t l = 0; l < kLoads; ++l) EXPECT_EQ(around_.recycled[l], &loads_[l]);
    EXPECT_EQ(around_.outstandingAtRecycle, 0) << "a load goes back once every part had it";
    EXPECT_EQ(around_.finishCalls, 1);
    for (int32_t p = 0; p < kParts; ++p) {
      SCOPED_TRACE(p);
      const PartLog& log = object_.logs[p];
      EXPECT_EQ(log.total, all) << "every record reached every part once";
      EXPECT_EQ(log.loads, kLoads);
      EXPECT_EQ(log.prepared, 1);
      EXPECT_EQ(log.pathSteps, p + 1);
      EXPECT_TRUE(log.pairWasCurrent);
      // The parentheses select the count-and-value constructor: part 2 expects three deliveries of
      // 10, not a vector holding 3 and 10.
      EXPECT_EQ(around_.delivered[p], std::vector<int32_t>(p + 1, 10));
    }
    EXPECT_EQ(control_.finished, 1);
    EXPECT_EQ(control_.outstanding, 0);
    EXPECT_EQ(control_.areasOut, 0);
    EXPECT_EQ(control_.summary, 0);
    EXPECT_EQ(recordinstance_get_current(), nullptr) << "the thread's own pair is current again";
    vh_aggregation_control_end(&control_);
    // Asked only after the control has ended, since the clones made for the paths are expected to
    // be gone by then.
    EXPECT_EQ(vhclonedmemorymap_get_clone(&object_), nullptr);
  }

  TestObject object_;
  unsigned char bytes_[kLoads][kRecordsPerLoad];
  KeyAddress table_[kLoads][kRecordsPerLoad];
  RecordStorageArea areas_[kLoads];
  Phase1Load loads_[kLoads];
  AggregationControl control_;
  Around around_;
};

TEST_F(AggregationCycle, InlineEveryLoadReachesEveryPartAndThePathsDrain) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  runCycle();
  checkResults();
  EXPECT_EQ(offMainThread.load(), 0);
}

TEST_F(AggregationCycle, OnWorkersTheSameCycleGivesTheSameResults) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "3", 1);
  vhppctl_init();
  ASSERT_NE(vh_cpu_work_queue(), nullptr);
  runCycle();
  checkResults();
  // Only some step has to run off the test's thread; how the steps are shared out is left open.
  EXPECT_GT(offMainThread.load(), 0) << "the load steps were handed to the workers";
}

TEST_F(AggregationCycle, AnotherLoadWaitsWhileAnySlotStillAggregates) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  around_.object = &object_;
  around_.control = &control_;
  vh_aggregation_control_init(&control_, &object_.object, nullptr,
                              AggregationHooks{recycle, finishOutputs, deliver, &around_});
  // Appended to the list directly instead of through vhpp1_area_filled, so the test makes each
  // vhpp1_aggregate_area call itself and can look at the state in between.
  vh_list_append(&control_.filled, &loads_[0]);
  vh_list_append(&control_.filled, &loads_[1]);
  vhpp1_aggregate_area(&control_);
  EXPECT_EQ(control_.outstanding, kParts);
  EXPECT_EQ(control_.waiting.count, kParts);
  vhpp1_aggregate_area(&control_);  // slots still busy: ignored
  // The first call took loads_[0] and gave it to all three slots; loads_[1] must stay in the list
  // until those slots are free.
  EXPECT_EQ(control_.filled.count, 1);
  EXPECT_EQ(control_.waiting.count, kParts);
  for (int32_t i = 0; i < kParts; ++i) EXPECT_EQ(control_.slots[i].batch.area, &areas_[0]);
  vh_run_aggregation_cycle(&control_);  // runs the first load and then the second
  EXPECT_EQ(around_.recycled.size(), 2u);
  EXPECT_EQ(control_.filled.count, 0);
  vh_aggregation_control_end(&control_);
}

TEST_F(AggregationCycle, AnObjectWithoutPartsGivesEveryLoadBackAndFinishes) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  // Changed after SetUp but before runCycle initialises the control. checkResults is not used
  // here, as it expects totals and deliveries from three parts.
  object_.object.partCount = 0;
  runCycle();
  EXPECT_EQ(around_.recycled.size(), static_cast<size_t>(kLoads));
  EXPECT_EQ(around_.finishCalls, 1);
  EXPECT_EQ(control_.finished, 1);
  vh_aggregation_control_end(&control_);
}

TEST_F(AggregationCycle, AnObjectWithoutItsRoutinesIsAnInternalError) {
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "0", 1);
  vhppctl_init();
  object_.object.routines = nullptr;
  around_.object = &object_;
  around_.control = &control_;
  vh_aggregation_control_init(&control_, &object_.object, nullptr,
                              AggregationHooks{recycle, finishOutputs, deliver, &around_});
  vhpp1_area_filled(&control_, &loads_[0]);
  // No task makes an object without the routines of its paths.
  EXPECT_DEATH(vh_run_aggregation_cycle(&control_), "VHAGGPATH");
  // EXPECT_DEATH runs its statement in a child process, so the control in this process was not run
  // and still has to be ended.
  vh_aggregation_control_end(&control_);
}

}  // namespace
