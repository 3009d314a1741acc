// Sort and merge set-up. The order of the steps matters: the block sizes need the sortwork
// directories and the expected size; the record information needs the record mode; the plan
// needs the record build mode that the record information sets; the direct-I/O decisions need
// the plan. A sort short of sortwork may be planned up to three times (whole records, tag sort,
// whole records again) before its modes are fixed.
#include "engine/sort/vhsetup.h"

#include "engine/api/vhtrplan.h"

#include <atomic>
#include <cmath>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/sort/vhdirio.h"
#include "engine/definitions/vhfinst.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/sort/vhgreci.h"
#include "engine/sort/vhigen.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/records/vhoutdio.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhtagsrt.h"

namespace {

void fillInput(TaskDefinition* task, RunInputDescription* input) {
  SourceDescription source{};
  vhfinst(task, &source);
  input->inputKind = source.sourceMode;
  input->files = RunInputFiles{};
  input->callerRecords = nullptr;
  input->callerInput = source.callerInput;
  if (source.sourceMode == kRunInputFiles) {
    input->files.files = source.sources;
    for (PerSourceRecord* file = source.sources; file != nullptr; file = file->next)
      ++input->files.fileCount;
  }
}

void fillOutput(TaskDefinition* task, RunOutputDescription* output) {
  TargetDescription target{};
  vh_fill_output_request(task, &target);
  output->outputKind = target.targetMode;
  output->outputSet = RunOutputSet{};
  output->outputSet.outputs = target.targets;
  for (PerTargetRecord* out = target.targets; out != nullptr; out = out->next)
    ++output->outputSet.outputCount;
}

void sortworkInit(TaskDefinition* task, RunInputDescription* input, RunOutputDescription* output,
                  SortworkSet* sortwork) {
  // The task names the paths and, with /COMPRESSWORKFILES, the compression: ON every sortwork
  // file compressed (1), DYNAMIC a plain and a compressed file per place (3), else none (2).
  const int32_t compression =
      task->compressWorkFiles == 1 ? 1 : task->compressWorkFiles == 3 ? 3 : 2;
  const SortworkSettings settings{0, task->workspaceDirectories, 0, compression};
  vhswini(&settings, input, output, sortwork);
}

int keysLeadWithString(const KeyDescList* keys) { return vh_key_list_leads_with_string(keys); }

int inputTypes(TaskDefinition* task) { return vhgtityp_all(&task->inputList); }

int outputTypes(TaskDefinition* task) { return vhgtotyp_all(&task->outputList); }

const SortSetupServices kDefaultServices = {
    fillInput,
    fillOutput,
    sortworkInit,
    vh_init_block_sizes,
    vhgreci,
    keysLeadWithString,
    vh_plan_sort_memory,
    vhsw_free_space,
    inputTypes,
    outputTypes,
    vhoktag,
    vh_tag_sort_space_check,
    vhigen,
    vhinput_mark_direct_io,
    vhsw_note_direct_io,
    vh_outputs_check_direct_io,
    vh_free_task,
};

std::atomic<const SortSetupServices*> activeServices{&kDefaultServices};

const SortSetupServices& services() { return *activeServices.load(std::memory_order_acquire); }

// Steps 7-10 of the sort set-up: record information, key question, plan, and the copy of the
// process plan into the run blocks. Returns the key layout.
KeyDescList* buildAndPlan(TaskDefinition* task, RunInputDescription* input,
                          RunOutputDescription* output, SortworkSet* sortwork,
                          RunRecordInfo* recordInfo, RunModes* modes, SortMemoryPlan* plan,
                          int32_t callerRecords, int32_t callerRecords2) {
  const SortSetupServices& s = services();
  KeyDescList* keys = s.recordInfo(task, input, output, recordInfo);
  const int32_t parallelKeys = s.keysLeadWithString(keys);
  ProcessPlan processPlan{};
  s.planSortMemory(plan, input->recordBuildMode == 2 ? 1 : 0, parallelKeys,
                   input->inputKind == kRunInputFiles ? &input->files : nullptr,
                   output->outputKind == kRunOutputFiles ? &output->outputSet : nullptr,
                   callerRecords, callerRecords2, &processPlan, sortwork, recordInfo);
  vhtrace_plan_sort(plan, nullptr);
  modes->planKind = processPlan.planKind;
  modes->sortworkMode = processPlan.sortworkMode;
  modes->parallelInMemory = processPlan.parallelInMemory;
  modes->readMode = processPlan.readMode;
  recordInfo->keyRangeSwitch = processPlan.keyRangeSwitch;
  recordInfo->keyCopyLength = processPlan.keyCopyLength;
  return keys;
}

// The RunModes switches that come from the task's summary words and routine.
void setSummarySwitches(const TaskDefinition* task, RunModes* modes) {
  modes->summarySwitch = task->summaryOption == 1 ? 1 : 0;
  const bool hasList = task->summaryFieldList != nullptr;
  modes->summaryWithoutFields = hasList && task->summaryFieldList[0] == nullptr ? 1 : 0;
  modes->summaryWithFields = hasList && task->summaryFieldList[0] != nullptr ? 1 : 0;
  modes->callerRoutine = task->callerRoutine;
}

// The record-length word of the first input's record layout, 0 for a layout of kind 1.
int32_t firstRecordLength(const RunRecordInfo* recordInfo) {
  const RecordProcedureState* procedure = recordInfo->recordProcedure;
  if (procedure == nullptr || procedure->layoutKind == 1) return 0;
  return procedure->recordLength;
}

}  // namespace

int64_t vh_expected_size_bytes(double size) {
  if (std::isnan(size)) return 0;
  if (size >= 9223372036854775808.0) return INT64_MAX;
  if (size <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(size);
}

void vh_setup_sort(StateRecord* state, RunInputDescription* input, RunOutputDescription* output,
                   SortworkSet* sortwork, RunRecordInfo* recordInfo, RunModes* modes,
                   SortMemoryPlan* plan, int32_t callerRecords, int32_t callerRecords2) {
  const SortSetupServices& s = services();
  TaskDefinition* task = state->task;
  s.fillInput(task, input);
  s.fillOutput(task, output);
  recordInfo->stringCount = 0;
  recordInfo->stringList = nullptr;
  s.sortworkInit(task, input, output, sortwork);
  plan->dataSize = vh_expected_size_bytes(task->expectedDataSize);
  const bool modeChosenHere = task->recordMode == 0;
  if (modeChosenHere) task->recordMode = 1;
  s.initBlockSizes(input, output, sortwork->directories, plan->dataSize);

  KeyDescList* keys = buildAndPlan(task, input, output, sortwork, recordInfo, modes, plan,
                                   callerRecords, callerRecords2);

  // A sort short of sortwork space may get by as a tag sort, when the task lets set-up choose.
  if (modes->sortworkMode == 2) {
    double freeBlocks = s.sortworkFreeSpace(sortwork->directories);
    if (sortwork->sortworkNeed > freeBlocks && modeChosenHere && s.inputTypes(task) == 1 &&
        s.outputTypes(task) != 2 && s.tagSortAllowed(task) != 0) {
      task->recordMode = 2;
      const double wholeRecordNeed = sortwork->sortworkNeed;
      keys = buildAndPlan(task, input, output, sortwork, recordInfo, modes, plan, callerRecords,
                          callerRecords2);
      if (s.tagSortSpaceCheck(sortwork, &freeBlocks, wholeRecordNeed, sortwork->sortworkNeed) ==
          0) {
        task->recordMode = 1;
        keys = buildAndPlan(task, input, output, sortwork, recordInfo, modes, plan,
                            callerRecords, callerRecords2);
      }
    }
  }

  setSummarySwitches(task, modes);
  modes->mergeSwitch = 0;
  s.keyComparisonSetup(keys, firstRecordLength(recordInfo), modes->parallelInMemory);
  s.markInputsDirectIo(input);

  const RsaLayout& loads = plan->phase1Layout;
  const double ioBytes = static_cast<double>(vh_block_size()) * sortwork->sortworkNeed +
                         static_cast<double>(loads.areaCount) *
                             static_cast<double>(loads.recordBytes);
  if (ioBytes > kDirectIoThreshold) {
    s.sortworkDirectIo(sortwork->directories);
    s.outputsDirectIo(output);
  }

  plan->taskWord = task->planWord;
  // The task stays: routines after set-up still reach it through the invocation. The end of
  // the run frees it.
}

void vh_setup_merge(StateRecord* state, RunInputDescription* input, RunOutputDescription* output,
                    RunRecordInfo* recordInfo, RunModes* modes, int64_t* expectedSize) {
  const SortSetupServices& s = services();
  TaskDefinition* task = state->task;
  s.fillInput(task, input);
  s.fillOutput(task, output);
  *expectedSize = vh_expected_size_bytes(task->expectedDataSize);
  s.initBlockSizes(input, output, nullptr, *expectedSize);
  KeyDescList* keys = s.recordInfo(task, input, output, recordInfo);
  setSummarySwitches(task, modes);
  modes->sortworkMode = 0;
  // /CHECKSEQUENCE on a merge asks for its inputs' order to be checked as they are merged.
  modes->mergeSwitch = task->mergeOption != 0 || task->checkSequence != 0 ? 1 : 0;
  modes->planKind = task->mergePlanWord;
  s.keyComparisonSetup(keys, firstRecordLength(recordInfo), 0);
  s.markInputsDirectIo(input);
  s.outputsDirectIo(output);
}

const SortSetupServices& vh_setup_default_services() { return kDefaultServices; }

void vh_setup_use_services(const SortSetupServices* replacement) {
  activeServices.store(replacement != nullptr ? replacement : &kDefaultServices,
                       std::memory_order_release);
}
