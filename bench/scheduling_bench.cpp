// Scheduling an empty activity through the thread pool and through the integrated scheduler,
// from 1, 2 and 8 producer threads. items_per_second is activities per second over all
// producers.
#include <benchmark/benchmark.h>

#include "common/Generic/System/IntegratedActivityScheduler.h"
#include "common/Generic/System/RunnableInterface.h"
#include "common/Generic/System/SystemThreadPool.h"

namespace {

class EmptyActivity : public RunnableInterface {
 public:
  void run() override {}
};

EmptyActivity g_empty;

// Made once, kept for the whole program, as an invocation keeps its pools.
SystemThreadPool* pool() {
  static SystemThreadPool* p = SystemThreadPool::create(8);
  return p;
}

IntegratedActivityScheduler* scheduler() {
  static IntegratedActivityScheduler* s =
      IntegratedActivityScheduler::create(SystemThreadPool::create(8), SystemThreadPool::create(255));
  return s;
}

// Each activity is scheduled, waited for and released: completed round trips.
void BM_ThreadPoolScheduleWaitRelease(benchmark::State& state) {
  SystemThreadPool* p = pool();
  for (auto _ : state) {
    ActivityID* id = p->schedule(&g_empty);
    p->waitFor(id);
    p->release(id);
  }
  state.SetItemsProcessed(state.iterations());
}

// Fire and forget: scheduled and released at once; the workers keep up in the background.
void BM_ThreadPoolScheduleRelease(benchmark::State& state) {
  SystemThreadPool* p = pool();
  for (auto _ : state) p->release(p->schedule(&g_empty));
  state.SetItemsProcessed(state.iterations());
}

// The integrated scheduler with the kind as argument: 1 on the first pool, 0 on the second.
void BM_IntegratedScheduleWaitRelease(benchmark::State& state) {
  IntegratedActivityScheduler* s = scheduler();
  const int32_t kind = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    ActivityID* id = s->schedule(&g_empty, kind);
    s->waitFor(id);
    s->release(id);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_IntegratedScheduleRelease(benchmark::State& state) {
  IntegratedActivityScheduler* s = scheduler();
  const int32_t kind = static_cast<int32_t>(state.range(0));
  for (auto _ : state) s->release(s->schedule(&g_empty, kind));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ThreadPoolScheduleWaitRelease)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_ThreadPoolScheduleRelease)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_IntegratedScheduleWaitRelease)
    ->Arg(1)->Arg(0)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_IntegratedScheduleRelease)
    ->Arg(1)->Arg(0)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
