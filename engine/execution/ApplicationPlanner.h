// Runnable applications and the planned run of a task that reads or writes database tables: the
// task runs as a stage graph (one read stage per database source, the engine's own task in an
// internal invocation, one write stage per database target) that the planner builds and waits for.
#pragma once

#include <cstdint>

#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/execution/PointerArray.h"

struct InvocationState;
struct RunStatistics;
struct TaskDefinition;
class InternalInvocationDataManipulatingProcess;

// The length of a database source's records as the engine's copy of the task receives them:
// the fields' lengths plus one byte per nullable field (at most 65535), and whether every field
// has a fixed length.
struct PlannedRecordLength {
  int32_t recordLength = 0;
  bool allFieldsFixed = true;
};

// A database source the calling program planned: the database layer's input and the length of
// its records. /DBINPUT sources are planned from their validated specifications.
class PlannedDatabaseInput : public virtual HalvornEngineDatabaseInput {
 public:
  virtual PlannedRecordLength getRecordLayoutSpec() = 0;
};

// An application the call interface runs and asks for its figures.
class RunnableApplication {
 public:
  virtual ~RunnableApplication() = default;
  virtual RunStatistics* run(InvocationState* state) = 0;
  virtual void releaseRecord(const char* record, int32_t length) = 0;
  virtual void releaseEnd() = 0;
  virtual void returnRecord(char* buffer, int32_t* length) = 0;
  virtual RunStatistics* getStatistics() = 0;
  virtual void end() = 0;
  virtual void selectJoinSide(int side) = 0;
  virtual int getSelectedJoinSide() = 0;
  virtual int getJoinSideCount() = 0;
};

// The planned application: its run goes through the planner; records cannot be exchanged with
// the caller on this path.
class RunnableUnifiedApplication : public RunnableApplication {
 public:
  RunStatistics* run(InvocationState* state) override;
  void releaseRecord(const char* record, int32_t length) override;
  void releaseEnd() override;
  void returnRecord(char* buffer, int32_t* length) override;
  RunStatistics* getStatistics() override { return statistics_; }
  void end() override {}
  void selectJoinSide(int side) override { selectedSide_ = side; }
  int getSelectedJoinSide() override { return selectedSide_; }
  int getJoinSideCount() override;

 private:
  RunStatistics* statistics_ = nullptr;
  int selectedSide_ = 1;
};

// The call interface's forwarding functions.
RunStatistics* runnableapplication_run(RunnableApplication* application, InvocationState* state);
void runnableapplication_release_record(RunnableApplication* application, const char* record,
                                        int32_t length);
void runnableapplication_release_end(RunnableApplication* application);
void runnableapplication_return_record(RunnableApplication* application, char* buffer,
                                       int32_t* length);
RunStatistics* runnableapplication_get_statistics(RunnableApplication* application);
// Ends the application and deletes it.
void runnableapplication_end(RunnableApplication* application);
void runnableapplication_select_join_side(RunnableApplication* application, int side);
int runnableapplication_get_selected_join_side(RunnableApplication* application);
int runnableapplication_get_join_side_count(RunnableApplication* application);

// Whether the task must be planned: a database kind among its sources or its targets.
bool applicationplanner_is_needed(const TaskDefinition* task);
bool applicationplanner_has_database_input(const TaskDefinition* task);
bool applicationplanner_has_database_output(const TaskDefinition* task);
// Plans and runs the task the holder points to: the statistics record (none when the engine
// produced none), the holder cleared (the run frees the task). A failed plan or run ends the
// call with message 77 after the database layer's own messages.
RunStatistics* applicationplanner_plan_and_run(TaskDefinition** holder);

// One planned run; lives only inside applicationplanner_plan_and_run.
class ApplicationPlannerAndRunner {
 public:
  ApplicationPlannerAndRunner(TaskDefinition* task, int invocation);
  ApplicationPlannerAndRunner(const ApplicationPlannerAndRunner&) = delete;
  ApplicationPlannerAndRunner& operator=(const ApplicationPlannerAndRunner&) = delete;
  ~ApplicationPlannerAndRunner();

  bool plan();
  bool run();
  RunStatistics* getStatistics() const { return statistics_; }
  // After a failed plan or run: message 1326 when nothing reported the failure and no stop
  // was asked for.
  void reportUnexplainedFailure();
  // The engine's copy of the task (made by plan).
  TaskDefinition* getEngineTask() const { return engineTask_; }

 private:
  bool addSourceStages();
  bool addTargetStages();
  bool addEngineProcess();
  bool linkStages();
  void makeEngineTask();
  void correctTargetFigures();

  TaskDefinition* task_;
  TaskDefinition* engineTask_ = nullptr;
  int invocation_;
  InternalInvocationDataManipulatingProcess* process_ = nullptr;
  HalvornEngineExecutionController* controller_ = nullptr;
  HalvornEngineExecutionEnvironmentAdapter* environment_ = nullptr;
  HalvornEngineDataConsumingStageId* processConsuming_ = nullptr;
  HalvornEngineDataProducingStageId* processProducing_ = nullptr;
  PointerArray sourceStages_{4, 4};
  PointerArray targetStages_{4, 4};
  PointerArray targetPositions_{4, 4};  // each target stage's output number, as an integer
  RunStatistics* statistics_ = nullptr;
  bool stopAsked_ = false;  // the interrupt test asked the graph to abort
  TRuntimeExceptionReporter reporter_;
  SynchronizedMessageWriter* writer_ = nullptr;
};
