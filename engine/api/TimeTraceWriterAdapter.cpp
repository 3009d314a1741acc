#include "engine/api/TimeTraceWriterAdapter.h"

#include "common/Generic/Utilities/TimeTraceTable.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhtt.h"
#include "engine/sort/vhstep.h"

void vhtt_report_table(const TimeTraceTable& table) {
  // The code base's table has the layout of the engine's step table: its entries go through the
  // same report, in a table of the invocation's own.
  StepTraceTable copy{};
  copy.on = 0;
  copy.next = table.count < kTraceEntries ? table.count : kTraceEntries - 1;
  for (int i = 0; i < copy.next; ++i) {
    const TimeTraceEntry& from = table.entries[i];
    StepTraceEntry& to = copy.entries[i];
    to.tag = from.eventId == 42 ? '*' : '-';
    to.startElapsed = from.startTicks;
    to.endElapsed = from.endTicks;
    to.thread = static_cast<int32_t>(from.threadId);
    to.value = from.value;
    to.startCpu = from.startCpuTicks;
    to.endCpu = from.endCpuTicks;
  }
  copy.ticksPerSecond = table.ticksPerSecond;
  InvocationContext* ctx = vhctx();
  void* own = ctx->timeTraceTable;
  ctx->timeTraceTable = &copy;
  vhtt_report();
  ctx->timeTraceTable = own;
}

void TimeTraceWriterAdapter::writeTable(const TimeTraceTable& table) { vhtt_report_table(table); }
