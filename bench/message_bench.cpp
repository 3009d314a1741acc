// One message line with three inserts (970 NOMATCH: a field name, a position and a pattern):
// formatted by the text formatter alone, and issued end to end through an invocation's
// information channel (record built with private copies, routed, formatted, written to the
// message log and recorded). Items are lines, so items per second are lines per second.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"

namespace {

const char kField[] = "CUSTOMER_NAME";
const int kPosition = 117;
const char kPattern[] = "^[A-Z][a-z]+ [A-Z][a-z]+$";

void BM_FormatLineWithThreeInserts(benchmark::State& state) {
  TextMessageFormatter formatter(13);
  DefaultGarbageCollectedMemoryAllocator allocator;
  MessageRecord record{};
  record.number = 970;
  record.severity = 2;
  record.issuerKey = 13;
  record.insertCount = 3;
  record.inserts[0] = MessageInsert{kInsertText, {}, sizeof kField - 1, 0};
  record.inserts[0].pointer = kField;
  record.inserts[1] = MessageInsert{kInsertInteger, {}, 4, 0};
  record.inserts[1].value = kPosition;
  record.inserts[2] = MessageInsert{kInsertText, {}, sizeof kPattern - 1, 0};
  record.inserts[2].pointer = kPattern;
  for (auto _ : state) {
    char* text = nullptr;
    formatter.formatMessage(&allocator, &record, &text);
    benchmark::DoNotOptimize(text);
    void* block = text;
    allocator.releaseMemory(&block);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLineWithThreeInserts);

FILE* g_log = nullptr;

void printToLog(StateRecord*, void*) {
  vhmsglog_new(&g_log);
  vhmsgctl_set_disposition(1);
}

void BM_IssueAndWriteLineWithThreeInserts(benchmark::State& state) {
  g_log = std::fopen("/dev/null", "w");
  int handle = 0;
  CallResult result;
  vhcall(printToLog, nullptr, StatePair{0, 7}, &result, &handle);
  for (auto _ : state) {
    MessageRecord* record =
        vhmsg_new_record(970, 1, 3, kInsertText, kField, static_cast<int>(sizeof kField - 1),
                         kInsertInteger, &kPosition, 4, kInsertText, kPattern,
                         static_cast<int>(sizeof kPattern - 1));
    vhrptei(vhmsgctl_info_channel(), record, 0);
  }
  state.SetItemsProcessed(state.iterations());
  vhcall_end(&result, &handle);
  std::fclose(g_log);
}
BENCHMARK(BM_IssueAndWriteLineWithThreeInserts);

}  // namespace

BENCHMARK_MAIN();
