// Allocate/free through an invocation's general memory area against malloc/free, for the small
// sizes the engine's records use and for a size above the largest class.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"

namespace {

struct Invocation {
  Invocation() { vhinvocation_attach(&handle); }
  ~Invocation() {
    vhmem_release_all();
    vhinvocation_free(&handle);
  }
  int handle = 0;
};

void BM_AreaAllocFree(benchmark::State& state) {
  Invocation invocation;
  const std::int64_t size = state.range(0);
  void* blocks[16];
  for (auto _ : state) {
    for (void*& b : blocks) b = vhgtmef(size);
    benchmark::DoNotOptimize(blocks);
    for (void*& b : blocks) vhfrmef(&b);
  }
  state.SetItemsProcessed(state.iterations() * 16);
}

void BM_MallocFree(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  void* blocks[16];
  for (auto _ : state) {
    for (void*& b : blocks) b = std::malloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void*& b : blocks) std::free(b);
  }
  state.SetItemsProcessed(state.iterations() * 16);
}

}  // namespace

BENCHMARK(BM_AreaAllocFree)->Arg(16)->Arg(48)->Arg(200)->Arg(1024);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(48)->Arg(200)->Arg(1024);
BENCHMARK_MAIN();
