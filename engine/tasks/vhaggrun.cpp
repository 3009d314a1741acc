// The run of an aggregate task; see vhaggrun.h.
#include "engine/tasks/vhaggrun.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/files/vhXmlInput.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhopf.h"
#include "engine/sort/vhp1plan.h"
#include "engine/sort/vhpp1mem.h"
#include "engine/tasks/vhaggapp.h"
#include "engine/tasks/vhagghash.h"
#include "engine/tasks/vhagglevel.h"
#include "engine/tasks/vhcmsta.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhfreetask.h"
#include "engine/tasks/vhhryproc.h"
#include "engine/tasks/vhsort.h"
#include "engine/tasks/vhstatobj.h"

namespace {

constexpr int32_t kSortTask = 1;
constexpr int32_t kAggregateTask = 5;
constexpr int32_t kReplace = 1;
constexpr int32_t kAppend = 2;
constexpr int32_t kRunCallerRecords = 4;
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kPlannedTaskMemory = 100 * kMiB;  // the plan's memory of a task without a limit

// The last path run found its hash table too small (its outputs untouched).
int32_t vhaggrun_last_overflowed = 0;

// Ends a run whose tables spill when full but overflowed all the same: a record that an emptied
// table cannot hold.
[[noreturn]] void raiseOutgrown() {
  constexpr int kMsgNoMemoryForAggregation = 2217;  // NOMEMAGG
  vhperr_raise(kMsgNoMemoryForAggregation, 1024, 0);
}

template <class T>
T* zeroed() {
  auto* made = static_cast<T*>(vhgtmef(sizeof(T)));
  std::memset(static_cast<void*>(made), 0, sizeof(T));
  return made;
}

int32_t countInputs(const TaskDefinition* task) {
  int32_t n = 0;
  for (const InputEntry* e = task->inputList.head; e != nullptr; e = e->next) ++n;
  return n;
}

int32_t countOutputs(const TaskDefinition* task) {
  int32_t n = 0;
  for (const OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    ++n;
    if (e == task->outputList.tail) break;
  }
  return n;
}

// The path's keys, most significant first: the fields of the dimensions its key order names,
// ascending.
KeyDefinition* pathKeys(const AggregationPath* path) {
  const int32_t n = vh_count_list(path->group);
  KeyDefinition* first = nullptr;
  KeyDefinition** tail = &first;
  if (path->keyCount == 0) {
    // One group: its table folds every record, or the run does in input order; the run is given
    // the first byte as its key only to be set up (it is never compared).
    static char kName[] = "GROUP";
    FieldDefinition* field = nullptr;
    vh_new_layout_field(&field);
    field->name = CountedText{5, kName};
    vh_new_positional_position(&field->layout.positionPart);
    field->layout.positionPart->positional.startPosition = 1;
    field->layout.positionPart->positional.dataType = 0;
    field->layout.positionPart->positional.length = 1;
    auto* key = static_cast<KeyDefinition*>(vhgtmps(sizeof(KeyDefinition)));
    std::memset(key, 0, sizeof *key);
    key->field = field;
    key->resolvedField = field;
    key->fieldReferenceKind = 1;
    key->order = 1;
    return key;
  }
  for (int32_t i = 0; i < path->keyCount; ++i) {
    const auto bit = static_cast<uint32_t>(path->keyOrder[i]);
    const int32_t j = n - 1 - std::countr_zero(bit);
    AggregationDimension* d = path->group->dimensions;
    for (int32_t k = 0; k < j && d != nullptr; ++k) d = d->nextDimension;
    if (d == nullptr || d->field == nullptr) vhinterr("VHAGGRUN", 2);
    auto* key = static_cast<KeyDefinition*>(vhgtmps(sizeof(KeyDefinition)));
    std::memset(key, 0, sizeof *key);
    key->field = d->field;
    key->resolvedField = d->field;
    key->fieldReferenceKind = 1;
    key->order = 1;
    key->keyFlags = kKeyAggregationDimension;
    key->location = d->fieldLocation;
    *tail = key;
    tail = &key->next;
  }
  return first;
}

// The keys of a run of count paths folded from one read: the first path's, then a key for each
// dimension of the other paths whose field is not among them yet, so that the run's comparison
// holds every table's dimensions (the tables compare their own; nothing is sorted).
KeyDefinition* passKeys(const AggregationPath* paths, int32_t count) {
  KeyDefinition* first = pathKeys(&paths[0]);
  KeyDefinition** tail = &first;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (int32_t i = 1; i < count; ++i) {
    if (paths[i].keyCount == 0) continue;
    for (KeyDefinition* k = pathKeys(&paths[i]); k != nullptr;) {
      KeyDefinition* next = k->next;
      bool known = false;
      for (const KeyDefinition* c = first; c != nullptr && !known; c = c->next) {
        known = c->field == k->field;
      }
      if (!known) {
        k->next = nullptr;
        *tail = k;
        tail = &k->next;
      }
      k = next;
    }
  }
  return first;
}

// Prepares the file targets for a path run made again after its hash table outgrew its memory:
// nothing was written, and a target that had to be new exists now and is replaced.
void retargetOutputs(TaskDefinition* task) {
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    TargetFilePart* part = vhopf_get_file(e);
    if (part != nullptr) {
      if (part->disposition != kAppend) part->disposition = kReplace;
      part->engineFile = nullptr;
    }
    if (e == task->outputList.tail) break;
  }
}

// One run of count paths of a pass (paths[0] first): a sort of the task's inputs by the first
// path's keys into its level output, its phase 1 a hash aggregation within memory bytes a path
// when hashed. Paths after the first (one read of sources that cannot be read again) are only
// folded in their own tables from the same loads.
void runPaths(StateRecord* state, TaskDefinition* task, const AggregationPath* paths,
              int32_t count, int32_t kind, RunStatistics** total, int64_t memory, bool hashed);

void runPath(StateRecord* state, TaskDefinition* task, const AggregationPath* path, int32_t kind,
             RunStatistics** total, int64_t memory, bool hashed) {
  runPaths(state, task, path, 1, kind, total, memory, hashed);
}

bool namesHierarchies(const AggregationPath* path) {
  for (int32_t p = 0; p < path->keyCount; ++p) {
    const AggregationDimension* d = vh_aggregation_key_dimension(path, p);
    if (d != nullptr && d->hierarchies != nullptr) return true;
  }
  return false;
}

// Runs the path, folded in a hash table when its sources can be read again (a table that
// outgrows its memory releases its entries to the path's sub-sort and starts empty; only a
// record that an emptied table cannot hold leaves the path to a sort, which reads the sources
// again). A path expanding hierarchies is always folded in the table, which alone expands
// records.
void runPathHashedOrSorted(StateRecord* state, TaskDefinition* task, const AggregationPath* path,
                           int32_t kind, RunStatistics** total, int64_t memory, int rereadable) {
  if (path->keyCount == 0 || namesHierarchies(path)) {
    // One group, or groups that only the table expands: never sorted.
    runPath(state, task, path, kind, total, memory, true);
    if (vhaggrun_last_overflowed != 0) raiseOutgrown();
    return;
  }
  if (rereadable == 0) {
    runPath(state, task, path, kind, total, memory, false);
    return;
  }
  runPath(state, task, path, kind, total, memory, true);
  if (vhaggrun_last_overflowed != 0) {
    retargetOutputs(task);
    runPath(state, task, path, kind, total, memory, false);
  }
}

// The paths of one run of a pass as the run folds them: per path its level output and its
// table (none: the path is sorted, or folded by the run's summary).
struct AggregationPassControl {
  int32_t pathCount;
  std::vector<AggregationLevel> outputs;
  std::vector<AggregationPathState*> tables;
  ~AggregationPassControl() {
    for (AggregationPathState* h : tables) vh_path_teardown(h);
  }
};

// Sets up the level output of each of the count paths and, when hashed, its table within
// memory bytes; the tables after the first are fed from the first one's loads. Paths folded
// from one read compare dimensions of every kind as the run compares them and spill when full.
void vh_pass_setup_paths(AggregationPassControl* control, TaskDefinition* task,
                         const AggregationPath* paths, int32_t count, int32_t kind,
                         int64_t memory, bool hashed) {
  control->pathCount = count;
  control->outputs.resize(static_cast<size_t>(count));
  control->tables.assign(static_cast<size_t>(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const AggregationPath* p = &paths[i];
    AggregationLevel& output = control->outputs[static_cast<size_t>(i)];
    vh_level_output_init(&output, task, p, kind);
    std::vector<int32_t> dimensionOfPart(static_cast<size_t>(p->keyCount), -1);
    HierarchyProcessing* hierarchy = vh_hierarchy_path_processing(p, dimensionOfPart.data());
    output.passKeys = count > 1 ? 1 : 0;
    AggregationPathState* hash =
        hashed ? vh_path_setup(task, p, memory, &output.sink, hierarchy, dimensionOfPart.data(),
                               count > 1 ? 1 : 0)
               : nullptr;
    // The table of a path expanding hierarchies compares each part itself, or beside the
    // hierarchy dimensions as the run's keys compare it, and has no form for a hierarchy
    // dimension only the run's keys compare: text at a fixed place running to the record's end
    // other than text compared by its bytes (of one byte a character, UTF-8, UTF-16 or UTF-32,
    // or an EBCDIC code page), text collated by a sequence or the locale (of the task's
    // characters, or of the records' UTF-16, UTF-32 or EBCDIC code page), or text collated by a
    // caller's routine; nor for a delimited field that may be null other than text, a number or
    // a date/time null when empty (the language takes no other null of a delimited field). A
    // hierarchy dimension the task derives, and one running to the record's end whose bytes a
    // summed field shares, are refused with the task's options. What is left stops here.
    if (hierarchy != nullptr && hash == nullptr)
      vh_raise_not_built("not built: hierarchy paths over a hierarchy dimension running to the "
                         "record's end of a kind the path's table has no form for");
    // Paths folded from one read take dimensions of every kind the language defines (a field
    // the table cannot hold itself is compared as the run compares it): a table refused here
    // is a field definition no task text makes.
    if (count > 1 && hash == nullptr) vhinterr("VHAGGRUN", 9);
    control->tables[static_cast<size_t>(i)] = hash;
    // A table that outgrows its memory spills its entries to a work file and starts empty.
    vh_agghash_allow_spill(hash);
    if (i > 0) vh_agghash_add_companion(control->tables[0], hash);
  }
}

// Makes the task the sort run of the pass's paths: the run's keys (the first path's; with
// several paths every path's dimensions), a sort task and a sort control whose level sink is
// the first path's level output. The caller gives the task back its kind and keys after the
// run.
SortControl* vh_aggregation_pass_setup(StateRecord* state, TaskDefinition* task,
                                       AggregationPassControl* control,
                                       const AggregationPath* paths) {
  AggregationLevel& output = control->outputs[0];
  output.sink.hash = control->tables[0];
  task->keys = control->pathCount > 1 ? passKeys(paths, control->pathCount) : pathKeys(&paths[0]);
  task->taskType = kSortTask;
  auto* sortControl = zeroed<SortControl>();
  sortControl->levelSink = &output.sink;
  // A path without dimensions that its table does not fold is one group in input order: no
  // key part compares, and the run's summary folds every record into the group's first.
  if (control->pathCount == 1 && paths[0].keyCount == 0) sortControl->inputOrder = 1;
  vhsortctl_set_current(sortControl);
  state->task = task;
  return sortControl;
}

void runPaths(StateRecord* state, TaskDefinition* task, const AggregationPath* paths,
              int32_t count, int32_t kind, RunStatistics** total, int64_t memory, bool hashed) {
  AggregationPassControl pass{};
  vh_pass_setup_paths(&pass, task, paths, count, kind, memory, hashed);
  // Runs that only the tables can serve take the parallel phase 1 whatever their size.
  bool hashOnly = count > 1;
  for (int32_t i = 0; i < count; ++i) {
    if (paths[i].keyCount == 0 || namesHierarchies(&paths[i])) hashOnly = true;
  }
  AggregationPathState* hash = pass.tables[0];
  vhaggrun_last_overflowed = 0;
  SortControl* control = vh_aggregation_pass_setup(state, task, &pass, paths);
  struct Restore {
    StateRecord* state;
    TaskDefinition* task;
    SortControl* control;
    ~Restore() {
      // The task stays the aggregate's; the sort control keeps no pointer into this frame.
      vh_parallel_any_size(0);
      vhctx()->subcubeGroup = 0;
      state->task = task;
      task->taskType = kAggregateTask;
      task->keys = nullptr;
      control->levelSink = nullptr;
      if (control->fileRun != nullptr) control->fileRun = nullptr;
    }
  } restore{state, task, control};
  if (hashOnly && hash != nullptr) vh_parallel_any_size(1);
  vhsort_run(state);
  if (vh_agghash_overflowed(hash) != 0) {
    vhaggrun_last_overflowed = 1;
    return;
  }
  RunStatistics* statistics = vhsort_statistics();
  vh_aggregation_pass_statistics(statistics, pass.tables.data(), count);
  vh_statistics_accumulate(statistics, total);
}

bool regularFile(const FileSourcePart* part) {
  if (part == nullptr || part->name == nullptr || part->nameLength <= 0) return false;
  if (part->serverConnection != nullptr) return false;
  const std::string name(part->name, static_cast<size_t>(part->nameLength));
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

void vh_statistics_accumulate(const RunStatistics* run, RunStatistics** total) {
  if (run == nullptr) return;
  if (*total == nullptr) {
    *total = vhcmsta_copy(run);
    return;
  }
  RunStatistics* t = *total;
  t->virtualMemoryMB = std::max(t->virtualMemoryMB, run->virtualMemoryMB);
  t->physicalMemoryMB = std::max(t->physicalMemoryMB, run->physicalMemoryMB);
  if (run->workspaceCount > 0 && t->workspaceCount > 0) {
    t->workspaceBytes[0] = std::max(t->workspaceBytes[0], run->workspaceBytes[0]);
  }
  const int32_t targets = std::min(t->targetCount, run->targetCount);
  for (int32_t i = 0; i < targets; ++i) {
    TargetStatistics& into = t->targets[i];
    const TargetStatistics& from = run->targets[i];
    into.recordsWritten += from.recordsWritten;
    into.bytesWritten += from.bytesWritten;
    into.recordsDeleted += from.recordsDeleted;
    into.bytesDeleted += from.bytesDeleted;
    into.longestWritten = std::max(into.longestWritten, from.longestWritten);
  }
}

void vh_aggregation_pass_statistics(RunStatistics* statistics,
                                    AggregationPathState* const* tables, int32_t count) {
  if (statistics == nullptr) return;
  int64_t spilled = 0;
  for (int32_t i = 0; i < count; ++i) spilled += vh_agghash_spilled_bytes(tables[i]);
  if (statistics->workspaceCount == 0) {
    // A run in input order (a path without dimensions) reports no sortwork of its own.
    statistics->workspaceBytes = static_cast<double*>(vhgtmef(sizeof(double)));
    statistics->workspaceBytes[0] = 0;
    statistics->workspaceCount = 1;
  }
  statistics->workspaceBytes[0] += static_cast<double>(spilled);
}

AggregationMemoryPlan vh_aggregation_task_memory(TaskDefinition* task) {
  AggregationMemoryPlan plan{};
  plan.inputCount = countInputs(task);
  plan.outputCount = countOutputs(task);
  plan.rereadable = vh_aggregation_inputs_rereadable(task);
  plan.memoryLimit = task->memoryLimit;
  vh_plan_task_memory(task, &plan);
  int64_t merge = 0;
  int64_t total = 0;
  vh_aggregation_buffer_memory(plan.outputCount, plan.inputCount, &merge, &total);
  vh_aggregation_memory_split(plan.taskMemory, plan.mostMemory, merge + total, &plan);
  return plan;
}

void vh_plan_task_memory(const TaskDefinition* task, AggregationMemoryPlan* plan) {
  const int64_t limit = task->memoryLimit > 0 ? static_cast<int64_t>(task->memoryLimit) : 0;
  plan->taskMemory = limit > 0 ? limit : kPlannedTaskMemory;
  plan->mostMemory = std::max(plan->taskMemory, kPlannedTaskMemory);
}

int vh_aggregation_inputs_rereadable(TaskDefinition* task) {
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    if (vhgtityp(e) != 1) return 0;
    if (!regularFile(vhinf_get_file(e))) return 0;
    // A document's records are extracted once a run: a path after the first would read none.
    if (vhxmlinput_is_xml_file(e)) return 0;
  }
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    if (vhgtotyp(e) != 1) return 0;
    const TargetFilePart* part = vhopf_get_file(e);
    if (part == nullptr) vhinterr("VHAGGRUN", 3);
    if (part->serverConnection != nullptr) return 0;
    if (e == task->outputList.tail) break;
  }
  return 1;
}

void vh_aggregation_reopen_outputs(TaskDefinition* task) {
  for (OutputEntry* e = task->outputList.head; e != nullptr; e = e->next) {
    TargetFilePart* part = vhopf_get_file(e);
    if (part == nullptr) vhinterr("VHAGGRUN", 4);
    part->disposition = kAppend;
    part->engineFile = nullptr;
    if (e == task->outputList.tail) break;
  }
}

void vh_aggregation_run_pass(StateRecord* state, TaskDefinition* task,
                             const AggregationPass* pass, int32_t kind, int rereadable,
                             bool firstPass, RunStatistics** total) {
  const AggregationPath* paths = &pass->paths->paths[pass->firstPath];
  if (rereadable == 0 && pass->pathCount > 1) {
    // Sources that cannot be read again: every path of the pass folds from one read.
    runPaths(state, task, paths, pass->pathCount, kind, total, pass->memoryPerPath, true);
    if (vhaggrun_last_overflowed != 0) raiseOutgrown();
    return;
  }
  for (int32_t i = 0; i < pass->pathCount; ++i) {
    if (!firstPass || i > 0) vh_aggregation_reopen_outputs(task);
    runPathHashedOrSorted(state, task, &paths[i], kind, total, pass->memoryPerPath, rereadable);
  }
}

void vh_aggregation_run_passes(StateRecord* state, RunStatistics** statisticsOut) {
  TaskDefinition* task = state->task;
  if (task->groupBy.resolutionState != 1 || task->groupBy.dimensionSetName == nullptr)
    vhinterr("VHAGGRUN", 7);
  auto* set = static_cast<DimensionSet*>(task->groupBy.dimensionSetName);
  AggregationMemoryPlan plan = vh_aggregation_task_memory(task);
  vh_aggregation_memory_plan(&plan);
  AggregationPass* passes = vh_aggregation_plan(set, &plan);
  // Sources that cannot be read again make one pass (the plan refuses more), whose paths are
  // folded together from one read.
  if (plan.rereadable == 0 && passes->next != nullptr) vhinterr("VHAGGRUN", 8);
  int32_t kind = set->aggregationKind;
  if (set->groups == nullptr || vh_count_list(set->groups) == 0) kind = kDimensionSetSubcube;
  RunStatistics* total = nullptr;
  for (AggregationPass* pass = passes; pass != nullptr; pass = pass->next) {
    vh_aggregation_run_pass(state, task, pass, kind, plan.rereadable, pass == passes, &total);
  }
  *statisticsOut = total;
}

void vh_aggregate_run(StateRecord* state) {
  TaskDefinition* task = state->task;
  if (task == nullptr) vhinterr("VHAGGRUN", 5);
  // The option checks refuse records of the caller (2277): an aggregate never exchanges them.
  if ((vhgtityp_all(&task->inputList) & kRunCallerRecords) != 0 ||
      (task->outputList.head != nullptr &&
       (vhgtotyp_all(&task->outputList) & kRunCallerRecords) != 0))
    vhinterr("VHAGGRUN", 6);
  vh_set_application_statistics(kAggregateTask, nullptr);
  RunStatistics* total = nullptr;
  vh_aggregation_run_passes(state, &total);
  vh_set_application_statistics(kAggregateTask, total);
  vh_free_task(&state->task);
}

RunStatistics* vh_aggregate_statistics() {
  RunStatistics* s = vh_application_statistics(kAggregateTask);
  if (s == nullptr) vhinterr("VHAGGRUN", 1);
  return s;
}
