// Records handed between a calling program and a sort through varn_release_record and
// varn_return_record: 10 million variable records of 100 bytes each way, on the fast paths
// (no wrapper, no lock, no error frame). The sort between them is not built yet, so the release
// side empties its storage area whenever it fills (where the sort would write a sortwork string)
// and the return side refills its output buffer from a prepared block of records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/tasks/vhfetch.h"
#include "engine/sort/vhs1ctl.h"
#include "talvane/varn_records.h"

namespace {

constexpr int kRecordLength = 100;
constexpr int64_t kRecordCount = 10'000'000;
constexpr int64_t kAreaBytes = 16 << 20;

void openReleasing(StateRecord* state, void*) {
  state->state = 5;
  state->applicationType = 1;
  vhs1_set_current(vhs1_new(kAreaBytes, kAreaBytes / 64, 1, 0, 32767, 1));
}

struct ReturnSetUp {
  SortControl* control;
};

void openReturning(StateRecord* state, void* arguments) {
  state->state = 6;
  state->applicationType = 1;
  vhsortctl_set_current(static_cast<ReturnSetUp*>(arguments)->control);
}

int open(CallCallback callback, void* arguments) {
  int handle = 0;
  CallResult result;
  vhcall(callback, arguments, StatePair{0, 7}, &result, &handle);
  return handle;
}

void end(int handle) {
  CallResult result;
  vhcall_end(&result, &handle);
}

void BM_ReleaseRecords(benchmark::State& state) {
  int handle = open(openReleasing, nullptr);
  vhinvocation_attach(&handle);
  SortPhase1* p = vhs1_current();
  char record[kRecordLength];
  std::memset(record, 'r', sizeof record);
  int64_t released = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < kRecordCount; ++i) {
      if (p->areaEnd - p->areaNext < kRecordLength + 2 || p->keyCount == p->keyCapacity) {
        vhs1_reset(p);
      }
      record[0] = static_cast<char>(i);
      int length = kRecordLength;
      if (varn_release_record(record, &length, &handle) != 0) state.SkipWithError("release failed");
    }
    released += kRecordCount;
  }
  state.SetItemsProcessed(released);
  state.SetBytesProcessed(released * kRecordLength);
  end(handle);
}

void BM_ReturnRecords(benchmark::State& state) {
  std::vector<char> block;
  for (int64_t i = 0; i < kAreaBytes / (kRecordLength + 2); ++i) {
    block.push_back(0);
    block.push_back(kRecordLength);
    block.insert(block.end(), kRecordLength, static_cast<char>('a' + i % 26));
  }
  SortControl control{};
  control.mergeOutput.next = block.data();
  control.mergeOutput.end = block.data() + block.size();
  control.mergeOutput.variable = 1;
  ReturnSetUp setUp{&control};
  int handle = open(openReturning, &setUp);
  char buffer[256];
  int64_t returned = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < kRecordCount; ++i) {
      if (control.mergeOutput.next == control.mergeOutput.end) {
        control.mergeOutput.next = block.data();
      }
      int length = sizeof buffer;
      if (varn_return_record(buffer, &length, &handle) != 0) state.SkipWithError("return failed");
      benchmark::DoNotOptimize(buffer[0]);
    }
    returned += kRecordCount;
  }
  state.SetItemsProcessed(returned);
  state.SetBytesProcessed(returned * kRecordLength);
  end(handle);
}

}  // namespace

BENCHMARK(BM_ReleaseRecords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnRecords)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
