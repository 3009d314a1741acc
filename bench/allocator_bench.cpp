// One allocation and release through the garbage-collected allocator against plain malloc/free,
// for a few block sizes. The allocator pays for a segment object, its memory, a collector holder
// and a registry entry under a lock per block; malloc is the floor.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"

static void BM_GarbageCollectedAllocateRelease(benchmark::State& state) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  const auto size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    void* block = allocator.allocateMemory(size);
    benchmark::DoNotOptimize(block);
    allocator.releaseMemory(&block);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GarbageCollectedAllocateRelease)->Arg(16)->Arg(256)->Arg(4096);

// The same with 1000 blocks already out, so the collector's registry is not empty.
static void BM_GarbageCollectedAllocateReleaseWithBlocksOut(benchmark::State& state) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  const auto size = static_cast<int32_t>(state.range(0));
  for (int i = 0; i < 1000; ++i) allocator.allocateMemory(size);
  for (auto _ : state) {
    void* block = allocator.allocateMemory(size);
    benchmark::DoNotOptimize(block);
    allocator.releaseMemory(&block);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GarbageCollectedAllocateReleaseWithBlocksOut)->Arg(16)->Arg(256)->Arg(4096);

static void BM_MallocFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = malloc(size);
    benchmark::DoNotOptimize(block);
    free(block);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

BENCHMARK_MAIN();
