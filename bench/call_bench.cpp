// Round trip of an export through the call wrapper: attach, state check, callback, result copy
// and the epilogue, with one live invocation (the lock-free context lookup) and with two.
#include <benchmark/benchmark.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"

namespace {

void touchState(StateRecord* state, void* arguments) {
  *static_cast<int*>(arguments) += state->state;
  benchmark::DoNotOptimize(vhctx());
}

void setDefined(StateRecord* state, void*) { state->state = 2; }

// One mapped export: vhcall under the setters' state pair, then the epilogue.
int exportRoundTrip(int* handle, int* sink) {
  CallResult result;
  vhcall(touchState, sink, StatePair{2, 2}, &result, handle);
  return vhcall_epilogue_mapped(result);
}

int openDefined() {
  int handle = 0;
  CallResult result;
  vhcall(setDefined, nullptr, StatePair{0, 7}, &result, &handle);
  return handle;
}

void endInvocation(int handle) {
  CallResult result;
  vhcall_end(&result, &handle);
}

void BM_ExportRoundTripOneInvocation(benchmark::State& state) {
  int handle = openDefined();
  int sink = 0;
  for (auto _ : state) benchmark::DoNotOptimize(exportRoundTrip(&handle, &sink));
  state.SetItemsProcessed(state.iterations());
  endInvocation(handle);
}
BENCHMARK(BM_ExportRoundTripOneInvocation);

void BM_ExportRoundTripTwoInvocations(benchmark::State& state) {
  int other = openDefined();
  int handle = openDefined();
  int sink = 0;
  for (auto _ : state) benchmark::DoNotOptimize(exportRoundTrip(&handle, &sink));
  state.SetItemsProcessed(state.iterations());
  endInvocation(handle);
  endInvocation(other);
}
BENCHMARK(BM_ExportRoundTripTwoInvocations);

void BM_ContextLookupOneInvocation(benchmark::State& state) {
  int handle = openDefined();
  for (auto _ : state) benchmark::DoNotOptimize(vhctx());
  state.SetItemsProcessed(state.iterations());
  endInvocation(handle);
}
BENCHMARK(BM_ContextLookupOneInvocation);

void BM_ContextLookupTwoInvocations(benchmark::State& state) {
  int other = openDefined();
  int handle = openDefined();
  for (auto _ : state) benchmark::DoNotOptimize(vhctx());
  state.SetItemsProcessed(state.iterations());
  endInvocation(handle);
  endInvocation(other);
}
BENCHMARK(BM_ContextLookupTwoInvocations);

}  // namespace

BENCHMARK_MAIN();
