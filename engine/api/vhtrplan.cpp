// The planning trace.
#include "engine/api/vhtrplan.h"

#include <algorithm>
#include <memory>
#include <string>

#include "common/Trace/TraceLogger.h"
#include "common/Trace/TraceableItem.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhtrace.h"
#include "engine/sort/vhmrgpass.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"

namespace {

// The form handed to logItem: the sort and merge plans use kScrambled, the join plan and the merge
// retry kHexadecimal.
constexpr int kScrambled = 0;
constexpr int kHexadecimal = 1;

// The writer when planning is traced, else null.
TraceLogger* planningLogger() {
  // Each tracing entry point asks this first and returns on null, so a run without planning trace
  // builds no item.
  TraceLogger* logger = vhtrace_get_logger();
  if (logger == nullptr || logger->getLevel("TLV_TRACE_PLANNING") < 1) return nullptr;
  return logger;
}

// The group text carries the current invocation's handle, "Context 3" for handle 3, which tells
// the items of several invocations apart. The item is destroyed when the entry point returns, so
// logItem must be done with it by then.
std::unique_ptr<BasicTraceableItem> newItem() {
  const std::string group = "Context " + std::to_string(vhinvocation_current());
  return std::unique_ptr<BasicTraceableItem>(BasicTraceableItem::create(group.c_str()));
}

const char* yesNo(int64_t value) { return value != 0 ? "YES" : "NO"; }
const char* onOff(int64_t value) { return value != 0 ? "ON" : "OFF"; }

// Returns the name paired with the value. A code missing from the list gives "UNKNOWN" instead of
// stopping the trace. The returned pointer outlives the list because the names are string
// literals.
const char* choose(int32_t value, std::initializer_list<std::pair<int32_t, const char*>> names) {
  for (const auto& [key, name] : names) {
    if (key == value) return name;
  }
  return "UNKNOWN";
}

// Shared by the sort and the merge trace, so a change to its numbers or their order changes both
// items. The sizes are cast to unsigned, so a negative one would show as a huge number.
void memoryPlanGroup(BasicTraceableItem* item, const SortMemoryPlan* plan) {
  item->beginGroup(2);
  item->addUnsignedLongLong(8, static_cast<uint64_t>(plan->memory));
  item->addUnsignedLongLong(9, static_cast<uint64_t>(plan->addressSpaceRoom));
  item->addUnsignedLongLong(10, static_cast<uint64_t>(plan->guidelineRoom));
  // Reason 3 stands for 1 and 2 together.
  item->addText(11, choose(plan->capReason, {{0, "NONE"}, {1, "PHYSICAL"}, {2, "VIRTUAL"},
                                             {3, "PHYSICAL AND VIRTUAL"}}));
  item->addUnsignedLongLong(12, static_cast<uint64_t>(plan->reservedAmount));
  item->addUnsignedLongLong(13, static_cast<uint64_t>(plan->dataSize));
  item->addText(14, yesNo(plan->applicationFlag));
  item->addUnsignedLongLong(15, static_cast<uint64_t>(plan->cappedMemory));
  item->addText(16, yesNo(plan->unknownMemoryFlag));
  item->addUnsignedLongLong(17, static_cast<uint64_t>(plan->taskWord));
  item->addUnsignedLongLong(18, static_cast<uint64_t>(plan->physicalMemory));
  item->addUnsignedLongLong(19, static_cast<uint64_t>(plan->reservedPhysical));
  item->addUnsignedLongLong(20, static_cast<uint64_t>(plan->allocatedMemory));
  item->addText(21, yesNo(plan->residentMemory));
  item->endGroup();
}

void parallelGroup(BasicTraceableItem* item) {
  const ParallelProcessingControl* p = vhppctl_get();
  // Without a parallel control the whole group is left out and the rest of the item is still
  // logged.
  if (p == nullptr) return;
  item->beginGroup(39);
  // The codes are distinct across these settings, so a code stored in the wrong field shows as
  // "UNKNOWN". The order within a pair varies: for mode the lower code is "ON", for the next three
  // settings the higher one.
  item->addText(40, choose(p->mode, {{11, "ON"}, {12, "OFF"}}));
  item->addText(41, choose(p->ioWorkers, {{2, "ON"}, {1, "OFF"}}));
  item->addText(42, choose(p->stepMode, {{4, "ON"}, {3, "OFF"}}));
  item->addText(43, choose(p->parallelSteps, {{16, "ON"}, {15, "OFF"}}));
  item->addText(44, choose(p->workerKind, {{7, "THREADS"}, {8, "FORKS"}}));
  item->addText(45, choose(p->ioKind, {{9, "DIRECT"}, {10, "BUFFER FILL"}}));
  item->addText(46, choose(p->memoryKind, {{5, "STANDARD"}, {6, "SHARED"}}));
  item->addInt(47, p->workerLimit);
  // -1 marks a limit that was not set, and it is shown as text so that it is not read as a number.
  if (p->maxProcessesSetting == -1) {
    item->addText(48, "NOT SPECIFIED");
  } else {
    item->addInt(48, p->maxProcessesSetting);
  }
  item->addInt(49, p->cpuWorkersPlanned);
  item->addInt(50, p->ioWorkersPlanned);
  item->addInt(51, p->cpuWorkersAlive);
  item->addInt(52, p->ioWorkersStarted);
  item->addInt(53, p->workersStarted);
  item->addText(54, onOff(p->flag15));
  item->addInt(55, p->degradeReason);
  // Only code 17 counts as on; any other admission code shows "OFF", not "UNKNOWN".
  item->addText(56, onOff(p->admission == 17));
  item->addText(57, choose(p->readingExtent, {{19, "FULL"}, {20, "PARTIAL"}, {21, "FULL SEQUENTIAL"}}));
  item->addInt(58, p->cpuWorkersStartedTotal);
  item->addInt(59, p->processorCores);
  item->addInt(60, p->threadsPerCore);
  item->endGroup();
}

}  // namespace

// The code is the index into the table, so the order of the names is fixed: 0 is TYPE_CHAR, 1
// TYPE_PACKED and 26 TYPE_USER_FIXLEN. A new type goes at the end, together with the bound below.
const char* vhtrace_data_type_name(int32_t code) {
  static const char* const kNames[] = {
      "TYPE_CHAR",        "TYPE_PACKED",       "TYPE_BYTE",          "TYPE_WORD",
      "TYPE_LONG",        "TYPE_QUAD",         "TYPE_OCTA",          "TYPE_BYTE_UNS",
      "TYPE_WORD_UNS",    "TYPE_LONG_UNS",     "TYPE_QUAD_UNS",      "TYPE_OCTA_UNS",
      "TYPE_FLOAT",       "TYPE_DOUBLE",       "TYPE_GFLOAT",        "TYPE_HFLOAT",
      "TYPE_VCHAR",       "TYPE_RCHAR",        "TYPE_USER",          "TYPE_FCHAR_LONG",
      "TYPE_FUSER_LONG",  "TYPE_FCHAR_SHORT",  "TYPE_FUSER_SHORT",   "TYPE_DECIMAL_LONG",
      "TYPE_DECIMAL_SHORT", "TYPE_BIT",        "TYPE_USER_FIXLEN"};
  // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails the
  // test just as 27 does.
  const auto index = static_cast<uint32_t>(code);
  return index < 27 ? kNames[index] : "UNKNOWN";
}

// Traces a memory plan before there is a strategy: the null makes vhtrace_plan_sort leave out
// group 34. The second argument is ignored.
void vhtrace_memory_plan(const SortMemoryPlan* plan, const void*) {
  vhtrace_plan_sort(plan, nullptr);
}

void vhtrace_plan_sort(const SortMemoryPlan* plan, const SortStrategy* strategy) {
  TraceLogger* logger = planningLogger();
  if (logger == nullptr || plan == nullptr) return;
  auto item = newItem();
  item->beginGroup(1);
  memoryPlanGroup(item.get(), plan);
  item->addUnsignedLongLong(3, static_cast<uint64_t>(plan->growthWord));
  // The buffer areas of the plan: the output records, the input buffers, the in-memory area.
  item->beginGroup(4);
  // Numbers 22 and 24 come back in groups 4, 5 and 6, and 29 in 5 and 6, so a value is identified
  // only together with its group.
  item->addLongLong(22, plan->outputPlan.recordBufferSize);
  item->addInt(23, plan->outputPlan.inputKind);
  item->addLongLong(24, plan->outputPlan.outputRecordBufferSize);
  item->addInt(25, plan->outputPlan.ultraFlag);
  item->addInt(26, static_cast<int32_t>(plan->outputPlan.reservedKeyTable[0]));
  item->addInt(27, static_cast<int32_t>(plan->outputPlan.reservedKeyTable[1]));
  // No plan field feeds number 28; it is a constant 0 that keeps its place in the group.
  item->addInt(28, 0);
  item->endGroup();
  item->beginGroup(5);
  item->addUnsignedLongLong(22, static_cast<uint64_t>(plan->bufferPlan.inputBufferSize));
  item->addUnsignedLongLong(24, static_cast<uint64_t>(plan->bufferPlan.storedInputBufferSize));
  item->addInt(29, plan->bufferPlan.bufferSetCount);
  item->addUnsignedLongLong(30, static_cast<uint64_t>(plan->loadMemory));
  item->addUnsignedLongLong(31, static_cast<uint64_t>(plan->inMemoryLayout.recordBytes));
  item->endGroup();
  item->beginGroup(6);
  item->addUnsignedLongLong(22, static_cast<uint64_t>(plan->phase1Layout.recordBytes));
  item->addUnsignedLongLong(24, static_cast<uint64_t>(plan->phase1Layout.keyEntries));
  item->addInt(29, plan->phase1Layout.areaCount);
  item->endGroup();
  if (strategy != nullptr) {
    item->beginGroup(34);
    item->addText(35, choose(strategy->kind, {{0, "NOT SPECIFIED"}, {1, "INPLACE"}, {2, "TWO_G"}}));
    item->addText(36, strategy->location == 1   ? "INTERNAL"
                      : strategy->location == 2 ? "EXTERNAL"
                                                : "UKNOWN");  // so spelled in decoded traces
    // The two known distributions are written as enumerated numbers, and in reverse: 0 becomes 85
    // and 1 becomes 84. Any other value is written as plain text.
    if (strategy->distribution == 0) {
      item->addEnumerated(37, 85);
    } else if (strategy->distribution == 1) {
      item->addEnumerated(37, 84);
    } else {
      item->addText(37, "UNKNOWN");
    }
    item->addText(38, choose(strategy->logic, {{1, "STANDARD PARALLEL LOGIC"}, {10, "VARNHOLT ULTRA"}}));
    item->endGroup();
  }
  parallelGroup(item.get());
  logger->logItem(item.get(), kScrambled);
}

namespace {

// The sortwork of a merge pass: the first directory's name (at most 32 characters), the number
// of files, the free blocks, the blocks being added and the segment size, then the blocks booked
// by the active files with their count and those of the retired files.
void sortworkGroup(BasicTraceableItem* item, const SortworkSet* sortwork) {
  // The directory set is dereferenced without a test, so the caller checks it first. An empty
  // directory list is allowed and gives an empty name.
  const SortworkDirectorySet* set = sortwork->directories;
  item->beginGroup(75);
  const SortworkDirectory* first = set->directories;
  const std::string name = first != nullptr && first->name != nullptr
                               ? std::string(first->name, std::min<size_t>(first->length, 32))
                               : std::string();
  item->addText(76, name.c_str());
  item->addInt(77, set->fileCount);
  item->addUnsignedLongLong(78, static_cast<unsigned long long>(set->freeBlocks));
  item->addUnsignedLongLong(79, static_cast<unsigned long long>(set->blocksBeingAdded));
  item->addUnsignedLongLong(80, static_cast<unsigned long long>(set->segmentSize));
  // The files form one list with the active ones first and the retired ones from firstRetired on.
  // Files of 100, 50 and 30 blocks with the third retired give 150 active blocks in 2 files and 30
  // retired.
  unsigned long long active = 0;
  unsigned long long retired = 0;
  int32_t activeCount = 0;
  for (const SortworkFile* f = set->files; f != nullptr; f = f->next) {
    // The inner loop takes the rest of the list, so the break keeps retired files out of the
    // active sum. When firstRetired is null this never matches and every file counts as active.
    if (f == set->firstRetired) {
      for (const SortworkFile* r = f; r != nullptr; r = r->next) retired += r->allocated;
      break;
    }
    active += f->allocated;
    ++activeCount;
  }
  item->addUnsignedLongLong(81, active);
  item->addInt(82, activeCount);
  item->addUnsignedLongLong(83, retired);
  item->endGroup();
}

}  // namespace

void vhtrace_plan_merge(const MergePassPlan* pass, const SortMemoryPlan* plan,
                        const SortworkSet* sortwork) {
  TraceLogger* logger = planningLogger();
  // The pass and the memory plan are required; sortwork may be null and then only its group is
  // missing.
  if (logger == nullptr || pass == nullptr || plan == nullptr) return;
  auto item = newItem();
  item->addLine("Phase 1 times");
  TimeRecord times{};
  // Called only once tracing is known to be on, because without a start stamp it issues warning
  // 373; the times are then 0.
  vhtime_since_start(&times);
  const int64_t perSecond = vh_clock_ticks();
  const char* const labels[] = {"\telapsed_time hrs:\t", "\telapsed_time mins:\t",
                                "\telapsed_time secs:\t", "\telapsed_time hunsecs:\t",
                                "\tcpu_time hrs:\t\t",    "\tcpu_time mins:\t\t",
                                "\tcpu_time secs:\t\t",   "\tcpu_time hunsecs:\t"};
  // Runs through the eight labels across both loops, elapsed first and processor time second, so
  // the labels must keep the order of the tick values and of the parts.
  int at = 0;
  for (int64_t ticks : {times.elapsed, times.cpu}) {
    const int64_t seconds = ticks / perSecond;
    const int64_t hours = seconds / 3600;
    // The same split as in vh_split_ticks, kept in 64 bits. With 100 ticks per second, 754321
    // ticks are 7543 seconds: 2 hours, 125 - 120 = 5 minutes, 43 seconds and 21 hundredths.
    const int64_t parts[] = {hours, seconds / 60 - hours * 60, seconds % 60,
                             (ticks % perSecond) * 100 / perSecond};
    for (int64_t part : parts) {
      const std::string line = labels[at++] + std::to_string(part);
      item->addLine(line.c_str());
    }
  }
  item->addLine("");
  memoryPlanGroup(item.get(), plan);
  item->beginGroup(61);
  item->addInt(62, pass->strings);
  item->addInt(63, static_cast<int32_t>(pass->readBufferSize));
  item->addInt(64, static_cast<int32_t>(pass->outputBufferSize));
  item->addInt(65, pass->writeInMemory);
  item->addText(69, pass->finalPass != 0 ? "PHASE 3 MERGE" : "PHASE 2 MERGE");
  item->endGroup();
  parallelGroup(item.get());
  // Both pointers are tested here because sortworkGroup reads the directory set at once.
  if (sortwork != nullptr && sortwork->directories != nullptr) sortworkGroup(item.get(), sortwork);
  logger->logItem(item.get(), kScrambled);
}

void vhtrace_plan_join(const JoinPlan* plan) {
  TraceLogger* logger = planningLogger();
  if (logger == nullptr || plan == nullptr) return;
  auto item = newItem();
  item->beginGroup(86);
  // The sizes are written in the order 0, 2, 1, so number 88 carries sizes[2] and 89 carries
  // sizes[1].
  item->addUnsignedLongLong(87, plan->sizes[0]);
  item->addUnsignedLongLong(88, plan->sizes[2]);
  item->addUnsignedLongLong(89, plan->sizes[1]);
  item->addText(90, onOff(plan->flags[0]));
  item->addText(91, onOff(plan->flags[1]));
  item->addDouble(92, plan->ratios[0]);
  item->addDouble(93, plan->ratios[1]);
  item->addText(94, onOff(plan->flags[2]));
  item->addText(95, onOff(plan->flags[3]));
  item->beginGroup(96);
  // Numbers 97 to 99 take flags[4] to flags[6], and 100 takes flag16, which is written again under
  // 105 after the types and counts.
  for (int i = 0; i < 4; ++i) item->addText(97 + i, yesNo(i < 3 ? plan->flags[4 + i] : plan->flag16));
  item->addText(101, vhtrace_data_type_name(plan->dataTypes[0]));
  item->addText(102, vhtrace_data_type_name(plan->dataTypes[1]));
  item->addInt(103, plan->counts[0]);
  item->addInt(104, plan->counts[1]);
  item->addText(105, yesNo(plan->flag16));
  item->endGroup();
  item->endGroup();
  logger->logItem(item.get(), kHexadecimal);
}

// Logs the three numbers unchanged under 107 to 109. There is no plan to test, so only the trace
// level decides whether an item is written.
void vhtrace_plan_merge_retry(int32_t first, int32_t second, int32_t third) {
  TraceLogger* logger = planningLogger();
  if (logger == nullptr) return;
  auto item = newItem();
  item->beginGroup(106);
  item->addInt(107, first);
  item->addInt(108, second);
  item->addInt(109, third);
  item->endGroup();
  logger->logItem(item.get(), kHexadecimal);
}
