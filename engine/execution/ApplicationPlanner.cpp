// The planned run of a task with database sources or targets; see ApplicationPlanner.h.
#include "engine/execution/ApplicationPlanner.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/SystemThreadPool.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ICUUtility.h"
#include "common/ValueHandling/TimeStamp.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/conversions/vhdts.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhdatabaseinputspec.h"
#include "engine/definitions/vhvdbin.h"
#include "engine/definitions/vhdatabaseoutputspec.h"
#include "engine/definitions/vhvdbout.h"
#include "engine/execution/InternalInvocationProcess.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhstatobj.h"

namespace {

// Runs a task whose sources or targets include databases as a graph of stages around an internal
// run of the engine. Each database entry becomes a stage of the controller, and the engine works
// on a copy of the task in which those entries are program buffers. plan() builds the stages, the
// copy and the links and then starts the engine process; run() drives the controller to
// completion, collects the statistics and frees the task. The planner owns the stage handles,
// process, controller and environment and deletes them before a failure is raised to the caller.
constexpr int kQuit = 77;  // QUIT: the product terminates without showing the messages again
constexpr int kMsgInternalError = 1326;  // ASSERT
constexpr int kSeverityError = 32;
constexpr int kDatabaseKind = 8;
constexpr int32_t kWaitMilliseconds = 2000;


// The database input of a source of the database kind: a /DBINPUT source's from its
// validated specification, else the one the calling program planned.
HalvornEngineDatabaseInput* databaseInputOf(const InputEntry* entry) {
  // A /DBINPUT entry that has no specification gives null here and does not fall back to the
  // calling program's input.
  if (vhvdbin_item(entry) != nullptr) {
    TDatabaseInputSpec* spec = vhvdbin_input_spec(entry);
    return spec != nullptr ? spec->getInput() : nullptr;
  }
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  return static_cast<PlannedDatabaseInput*>(
      static_cast<const OtherSourcePart*>(spec->specPart)->databaseSource);
}

// Without a specification the length comes from the input itself, which databaseInputOf has taken
// to be a PlannedDatabaseInput.
PlannedRecordLength recordLengthOf(const InputEntry* entry) {
  PlannedRecordLength length;
  if (TDatabaseInputSpec* spec = vhvdbin_input_spec(entry)) {
    spec->getLayout().getRecordLength(length.recordLength, length.allFieldsFixed);
    return length;
  }
  return dynamic_cast<PlannedDatabaseInput*>(databaseInputOf(entry))->getRecordLayoutSpec();
}

HalvornEngineDatabaseOutput* databaseOutputOf(const OutputEntry* entry) {
  if (vhvdbout_item(entry) != nullptr) {
    TDatabaseOutputSpec* spec = vhvdbout_output_spec(entry);
    return spec != nullptr ? spec->getOutput() : nullptr;
  }
  return static_cast<HalvornEngineDatabaseOutput*>(
      static_cast<const TargetBufferPart*>(entry->targetSpecification->specPart)->databaseTarget);
}

// A new source entry for the engine's copy: a database source becomes a program-buffer source
// whose records have the database layout's length; any other keeps its definition.
InputEntry* copySourceEntry(InputEntry* entry) {
  auto* made = static_cast<InputEntry*>(vhgtmef(sizeof(InputEntry)));
  *made = *entry;
  // The structure copy also brought the original's next pointer, which would tie the copy to the
  // rest of the task's own chain.
  made->next = nullptr;
  made->number = 0;
  if (vhgtityp(entry) != kDatabaseKind) return made;
  HalvornEngineDatabaseInput* input = databaseInputOf(entry);
  InputEntry* buffer = nullptr;
  vh_new_database_input(&buffer);
  made->sourcePart = buffer->sourcePart;
  made->databaseLayout = input->getRecordDescriptor();
  const PlannedRecordLength layout = recordLengthOf(entry);
  // A layout of only fixed fields gives one exact length: 120 bytes make both maximum and minimum
  // 120. Otherwise the layout's length is not used, and records may have from 0 to 65535 bytes.
  if (layout.allFieldsFixed) {
    vhdts_set_format(made, kFormatFixed);
    made->maxRecordLength = layout.recordLength;
    made->minRecordLength = layout.recordLength;
  } else {
    vhdts_set_format(made, kFormatVariable);
    made->maxRecordLength = 65535;
    made->minRecordLength = 0;
  }
  return made;
}

// A new target entry for the engine's copy: a database target becomes a program-buffer target.
OutputEntry* copyTargetEntry(OutputEntry* entry) {
  auto* made = static_cast<OutputEntry*>(vhgtmef(sizeof(OutputEntry)));
  *made = *entry;
  made->next = nullptr;
  if (vhgtotyp(entry) == kDatabaseKind) {
    OutputEntry* buffer = nullptr;
    vh_new_procedure_output(&buffer);
    made->targetSpecification = buffer->targetSpecification;
    // Only a target with a specification gets its format and lengths from the layout; another
    // database target keeps the lengths copied from its entry. Unlike a source, a variable target
    // still has the layout's length as its maximum, with a minimum of 0.
    if (TDatabaseOutputSpec* spec = vhvdbout_output_spec(entry)) {
      // The write statement takes records of its layout's length, each value at its place.
      int32_t length = 0;
      bool fixed = true;
      spec->getLayout().getRecordLength(length, fixed);
      made->targetSpecification->recordFormat = fixed ? kFormatFixed : kFormatVariable;
      made->maxRecordLength = length;
      made->minRecordLength = fixed ? length : 0;
    }
  }
  return made;
}

// The current date and time as a time stamp.
TimeStampImp runDateTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 2 become March 2024. The seconds are
  // whole.
  return TimeStampImp(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, static_cast<double>(parts.tm_sec));
}

}  // namespace

// Passes the address of the task pointer, not the pointer itself, so that it can be cleared in the
// invocation state once the task has been freed. The statistics are kept for getJoinSideCount.
RunStatistics* RunnableUnifiedApplication::run(InvocationState* state) {
  if (state == nullptr) reportInternalError("RunnableUnifiedApplication::run", 1);
  statistics_ = applicationplanner_plan_and_run(&state->record.task);
  return statistics_;
}

// Records of a planned run move between stages, not through the caller, so this call and the two
// after it end in an internal error.
void RunnableUnifiedApplication::releaseRecord(const char*, int32_t) {
  reportInternalError("RunnableUnifiedApplication::releaseRecord", 1);
}

void RunnableUnifiedApplication::releaseEnd() {
  reportInternalError("RunnableUnifiedApplication::releaseEnd", 1);
}

void RunnableUnifiedApplication::returnRecord(char*, int32_t*) {
  reportInternalError("RunnableUnifiedApplication::returnRecord", 1);
}

// Gives 0 until run() has stored statistics.
int RunnableUnifiedApplication::getJoinSideCount() {
  return statistics_ != nullptr ? statistics_->sideCount : 0;
}

RunStatistics* runnableapplication_run(RunnableApplication* application, InvocationState* state) {
  return application->run(state);
}
void runnableapplication_release_record(RunnableApplication* application, const char* record,
                                        int32_t length) {
  application->releaseRecord(record, length);
}
void runnableapplication_release_end(RunnableApplication* application) {
  application->releaseEnd();
}
void runnableapplication_return_record(RunnableApplication* application, char* buffer,
                                       int32_t* length) {
  application->returnRecord(buffer, length);
}
RunStatistics* runnableapplication_get_statistics(RunnableApplication* application) {
  return application->getStatistics();
}
// The application is deleted here, so the caller's pointer must not be used afterwards.
void runnableapplication_end(RunnableApplication* application) {
  application->end();
  delete application;
}
void runnableapplication_select_join_side(RunnableApplication* application, int side) {
  application->selectJoinSide(side);
}
int runnableapplication_get_selected_join_side(RunnableApplication* application) {
  return application->getSelectedJoinSide();
}
int runnableapplication_get_join_side_count(RunnableApplication* application) {
  return application->getJoinSideCount();
}

bool applicationplanner_has_database_input(const TaskDefinition* task) {
  // The combined result for the list is tested as a bit mask, so a database source is found among
  // other kinds: 9 & 8 gives 8. For a single entry the kind is compared for equality instead.
  return (vhgtityp_all(&task->inputList) & kDatabaseKind) != 0;
}

bool applicationplanner_has_database_output(const TaskDefinition* task) {
  return (vhgtotyp_all(&task->outputList) & kDatabaseKind) != 0;
}

bool applicationplanner_is_needed(const TaskDefinition* task) {
  return applicationplanner_has_database_input(task) ||
         applicationplanner_has_database_output(task);
}

// The inner block destroys the planner before the failure is raised, so its stages, process and
// controller are gone by then. On success the holder is cleared because run() has freed the task
// through the planner's own pointer, and the caller's would otherwise dangle.
RunStatistics* applicationplanner_plan_and_run(TaskDefinition** holder) {
  bool succeeded = false;
  RunStatistics* statistics = nullptr;
  {
    ApplicationPlannerAndRunner planner(*holder, vhinvocation_current());
    if (vhppctl_init_planned() == 0) {
      reportInternalError("applicationplanner_plan_and_run", 1);
    }
    // run() needs the controller and the started process that plan() leaves behind, so it is
    // skipped when planning fails.
    succeeded = planner.plan() && planner.run();
    statistics = planner.getStatistics();
    if (!succeeded) planner.reportUnexplainedFailure();
  }
  if (!succeeded) vhperr_raise(kQuit, 1024, 0);
  *holder = nullptr;
  return statistics;
}

ApplicationPlannerAndRunner::ApplicationPlannerAndRunner(TaskDefinition* task, int invocation)
    : task_(task), invocation_(invocation) {}

ApplicationPlannerAndRunner::~ApplicationPlannerAndRunner() {
  if (process_ != nullptr) {
    // Ending a live internal invocation may report; the planner's run has failed or ended
    // already, so only the invocation's end matters here.
    int handle = process_->getHandle();
    if (handle != 0) vhinvocation_request_stop(handle);
    process_->endInvocation();
  }
  // The lists hold untyped pointers, so each handle is cast back to its own type for the delete to
  // run the right destructor. Planning may have stopped halfway; the lists are then short and the
  // members not yet made are null, which delete accepts.
  for (int32_t i = 0; i < sourceStages_.count(); ++i) {
    delete static_cast<HalvornEngineDataProducingStageId*>(sourceStages_.at(i));
  }
  for (int32_t i = 0; i < targetStages_.count(); ++i) {
    delete static_cast<HalvornEngineDataConsumingStageId*>(targetStages_.at(i));
  }
  delete processConsuming_;
  delete processProducing_;
  delete controller_;
  delete process_;
  // The controller is already deleted, so the environment must let go of its pointer before its
  // own destructor runs.
  if (environment_ != nullptr) environment_->setExecutionController(nullptr);
  delete environment_;
  delete writer_;
}

// Builds everything in order of dependence: the environment and the writer are arguments of the
// controller's creation, and the environment is then told of the controller before the first stage
// is added.
bool ApplicationPlannerAndRunner::plan() {
  environment_ = new HalvornEngineExecutionEnvironmentAdapter();
  environment_->setCurrentDateTime(runDateTime());
  environment_->setICUUtility(static_cast<ICUUtility*>(vhctx()->icuUtility));
  // The scheduler gets two thread pools, the first sized by the CPU count that vhppctl reports and
  // the second by the fixed number 255.
  environment_->setIntegratedActivityScheduler(IntegratedActivityScheduler::create(
      SystemThreadPool::create(static_cast<uint32_t>(vhppctl_cpu_process_count())),
      SystemThreadPool::create(255)));
  // The stage threads' messages reach the reporter one at a time, each as an engine message
  // whose severity is at most an error: the planner ends a failed run with 77 itself.
  writer_ = new SynchronizedMessageWriter(&reporter_);
  controller_ = halvornengine_create_execution_controller(environment_, writer_);
  // Without the database layer's controller no stage graph can be built.
  if (controller_ == nullptr)
    vh_raise_not_built("not built: planned runs without the database layer");
  environment_->setExecutionController(controller_);
  // Each step runs only if the ones before it succeeded. Linking needs the stage handles and the
  // process handles, so it comes last, and the engine process starts only when the graph is
  // complete.
  bool fine = addSourceStages() && addTargetStages() && addEngineProcess() && linkStages();
  if (fine) process_->start();
  return fine;
}

bool ApplicationPlannerAndRunner::addSourceStages() {
  bool result = true;
  for (InputEntry* entry = task_->inputList.head; entry != nullptr; entry = entry->next) {
    if (vhgtityp(entry) == kDatabaseKind) {
      HalvornEngineDataProducingStageId* stage = nullptr;
      result = controller_->addDatabaseInput(databaseInputOf(entry), &stage, &reporter_);
      if (stage != nullptr) sourceStages_.append(stage);
    }
    // The list ends at its tail, even if the chain goes on beyond it.
    if (entry == task_->inputList.tail) break;
  }
  return result;
}

// Records for each stage the target's position among all targets, database or not, because the
// run's statistics are indexed that way. For a file target followed by two database targets,
// stages 0 and 1 get positions 1 and 2.
bool ApplicationPlannerAndRunner::addTargetStages() {
  bool result = true;
  intptr_t position = 0;
  for (OutputEntry* entry = task_->outputList.head; entry != nullptr;
       entry = entry->next, ++position) {
    if (vhgtotyp(entry) != kDatabaseKind) continue;
    HalvornEngineDataConsumingStageId* stage = nullptr;
    result = controller_->addDatabaseOutput(databaseOutputOf(entry), &stage, &reporter_);
    if (stage != nullptr) {
      targetStages_.append(stage);
      // The list stores pointers, so the position travels as a pointer value; it is no address and
      // must never be dereferenced.
      targetPositions_.append(reinterpret_cast<void*>(position));
    }
  }
  return result;
}

// Builds the task the engine really runs. Apart from the lists, the join sides and the error
// processor, the structure copy shares what the task's pointers lead to, so changing such data
// through the copy changes the original too.
void ApplicationPlannerAndRunner::makeEngineTask() {
  auto* copy = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  vhipstrc(copy);
  // The copy keeps the definition-error processor vhipstrc made for it; all else is the task's.
  DefinitionErrorProcessor* own = copy->definitionErrorProcessor;
  *copy = *task_;
  copy->definitionErrorProcessor = own;
  // After the structure copy the lists still point at the task's own entries; they are emptied so
  // that linking starts new chains and leaves the originals alone.
  copy->inputList = InputList{};
  copy->outputList = OutputList{};
  if (task_->taskType == 4 && task_->joinSides != nullptr) {
    // A join's sides hold their sources as one chain, each side up to its own tail: the copy's
    // sides hold the copied entries the same way, and the first side is the selected one.
    copy->joinSides = nullptr;
    copy->joinSidesTail = nullptr;
    for (JoinSide* side = task_->joinSides; side != nullptr; side = side->next) {
      auto* made = static_cast<JoinSide*>(vhgtmef(sizeof(JoinSide)));
      *made = *side;
      made->next = nullptr;
      made->inputs = InputList{};
      for (InputEntry* entry = side->inputs.head; entry != nullptr; entry = entry->next) {
        InputEntry* copied = copySourceEntry(entry);
        // Linking puts the entry on the copy's single chain, and the side then only marks its own
        // stretch of it. Sides with sources A, B and C, D give the chain A B C D, the first side
        // running from A to B and the second from C to D.
        vhaddinf_link_input(copied, copy);
        if (made->inputs.head == nullptr) made->inputs.head = copied;
        made->inputs.tail = copied;
        // Without this stop the walk would run on into the next side's sources and copy them
        // twice.
        if (entry == side->inputs.tail) break;
      }
      if (copy->joinSides == nullptr) {
        copy->joinSides = made;
      } else {
        copy->joinSidesTail->next = made;
      }
      copy->joinSidesTail = made;
    }
    copy->currentJoinSide = copy->joinSides;
  } else {
    for (InputEntry* entry = task_->inputList.head; entry != nullptr; entry = entry->next) {
      vhaddinf_link_input(copySourceEntry(entry), copy);
      if (entry == task_->inputList.tail) break;
    }
  }
  // Targets are copied in the task's order, database or not, to match the positions that
  // addTargetStages recorded.
  for (OutputEntry* entry = task_->outputList.head; entry != nullptr; entry = entry->next) {
    vhaddinf_link_output(copyTargetEntry(entry), copy);
  }
  engineTask_ = copy;
}

bool ApplicationPlannerAndRunner::addEngineProcess() {
  makeEngineTask();
  process_ = new InternalInvocationDataManipulatingProcess(engineTask_);
  process_->prepare();
  // The original task is asked, not the engine's copy, because the copy's database entries have
  // already become program buffers.
  const bool inputs = applicationplanner_has_database_input(task_);
  const bool outputs = applicationplanner_has_database_output(task_);
  if (inputs && outputs) {
    return controller_->addDataManipulatingProcess(process_, &processProducing_,
                                                   &processConsuming_, &reporter_);
  }
  // Only the handle for the direction in use is filled: the consuming one when there are database
  // sources, the producing one when there are database targets. linkStages uses each handle only
  // if it has stages of that direction.
  if (inputs) return controller_->addDataConsumingProcess(process_, &processConsuming_, &reporter_);
  return controller_->addDataProducingProcess(process_, &processProducing_, &reporter_);
}

// Joins output 0 of source stage i to input i of the engine process, and output i of the process
// to input 0 of target stage i. Here i counts database stages only, not positions in the task's
// lists. The first link that fails ends the work.
bool ApplicationPlannerAndRunner::linkStages() {
  for (int32_t i = 0; i < sourceStages_.count(); ++i) {
    auto* stage = static_cast<HalvornEngineDataProducingStageId*>(sourceStages_.at(i));
    if (!controller_->LinkStagesUsingBufferManager(stage, 0, processConsuming_, i, &reporter_)) {
      return false;
    }
  }
  for (int32_t i = 0; i < targetStages_.count(); ++i) {
    auto* stage = static_cast<HalvornEngineDataConsumingStageId*>(targetStages_.at(i));
    if (!controller_->LinkStagesUsingBufferManager(processProducing_, i, stage, 0, &reporter_)) {
      return false;
    }
  }
  return true;
}

// Waits in slices of 2000 milliseconds so that a stop request is noticed between them. A stop only
// asks the controller to abort; the loop still goes on until completion is reported, and the last
// wait decides the result.
bool ApplicationPlannerAndRunner::run() {
  bool result = controller_->runApplication(&reporter_);
  if (result) {
    bool completed = false;
    while (!completed) {
      if (vhintr_test()) {
        stopAsked_ = true;
        controller_->requestAbort();
      }
      result = controller_->waitForCompletion(kWaitMilliseconds, &completed);
    }
  }
  // Statistics are fetched after a failed run too, and the target figures are corrected whenever
  // there are any.
  statistics_ = process_->getStatistics();
  if (statistics_ != nullptr) correctTargetFigures();
  // The caller's invocation is attached again, if still valid, before the task is freed. A local
  // copy is passed because attach takes an address, which keeps invocation_ itself out of its
  // reach.
  int back = invocation_;
  if (vhinvocation_is_valid(back)) vhinvocation_attach(&back);
  vh_free_task(&task_);
  return result;
}

void ApplicationPlannerAndRunner::reportUnexplainedFailure() {
  // A stage that fails has reported why (its statement, the engine's run, the controller), and
  // the call's record then holds an error; a stop the caller asked for ends the run without a
  // message, as the engine's own loops do. A failure that reported nothing is named here, so
  // that the 77 which follows never ends the run without a numbered message.
  if (stopAsked_ || writer_ == nullptr || vhrc_severity() >= kSeverityError) return;
  writer_->writeMessage(StatusMessage(kMsgInternalError, "a stage failed without a message",
                                      "engine/execution/ApplicationPlanner", "run", 2));
}

// The engine counts a record as written once it has handed it over, but the database stage may
// still reject it. This moves the rejected records and their bytes from written to deleted: 100
// written with 3 rejected become 97 written and 3 more deleted.
void ApplicationPlannerAndRunner::correctTargetFigures() {
  // The two lists are parallel, entry i of one belonging to entry i of the other, so different
  // counts mean a broken planner.
  if (targetStages_.count() != targetPositions_.count()) {
    reportInternalError("ApplicationPlannerAndRunner::run", 1);
  }
  for (int32_t i = 0; i < targetStages_.count(); ++i) {
    const auto position = static_cast<int32_t>(reinterpret_cast<intptr_t>(targetPositions_.at(i)));
    StageStatistics figures;
    controller_->getDataConsumingStageStatistics(
        static_cast<HalvornEngineDataConsumingStageId*>(targetStages_.at(i)), &figures);
    // A position outside the statistics' targets is skipped, since it would index past the array.
    if (position < 0 || position >= statistics_->targetCount) continue;
    TargetStatistics& target = statistics_->targets[position];
    const auto rejected = static_cast<double>(figures.getRecordsRejected());
    target.recordsWritten -= rejected;
    target.recordsDeleted += rejected;
    // The count is used as the rejected bytes, with -1 as a marker and not an amount: subtracting
    // it would add a byte to the total, so both byte figures become -1 instead. With 8000 bytes
    // written and a count of 240, 7760 remain and 240 are added to the deleted bytes.
    if (figures.getThirdRecordCount() == -1) {
      target.bytesWritten = -1;
      target.bytesDeleted = -1;
    } else {
      const auto bytes = static_cast<double>(figures.getThirdRecordCount());
      target.bytesWritten -= bytes;
      target.bytesDeleted += bytes;
    }
  }
}
