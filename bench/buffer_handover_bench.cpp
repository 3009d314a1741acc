// Hands 1,000,000 buffers from a filling thread to an emptying thread and back, three buffers
// in all: through the database layer's ThreadsafeBufferManager (its mutex objects and counting
// semaphores), and through a plain queue of depth 3 under one std::mutex with two condition
// variables. The filling side writes a sequence number, the emptying side checks it. Counters:
// hand-overs per second and allocations per hand-over (counted by the program's allocator).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/ThreadsafeBufferManager.h"

namespace {

constexpr int64_t kHandOvers = 1000000;
constexpr int kBuffers = 3;

struct Buffer {
  int64_t sequence = 0;
  char bytes[64];
};

// The plain queue: buffers to fill and filled buffers, each a deque of at most three under one
// mutex, a condition variable per direction.
class PlainQueue {
 public:
  explicit PlainQueue(std::vector<Buffer*> buffers) : empty_(buffers.begin(), buffers.end()) {}
  Buffer* takeEmpty() { return take(empty_, emptyReady_); }
  void putFilled(Buffer* buffer) { put(filled_, filledReady_, buffer); }
  Buffer* takeFilled() { return take(filled_, filledReady_); }
  void returnEmpty(Buffer* buffer) { put(empty_, emptyReady_, buffer); }

 private:
  Buffer* take(std::deque<Buffer*>& queue, std::condition_variable& ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready.wait(lock, [&] { return !queue.empty(); });
    Buffer* buffer = queue.front();
    queue.pop_front();
    return buffer;
  }
  void put(std::deque<Buffer*>& queue, std::condition_variable& ready, Buffer* buffer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue.push_back(buffer);
    }
    ready.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable emptyReady_;
  std::condition_variable filledReady_;
  std::deque<Buffer*> empty_;
  std::deque<Buffer*> filled_;
};

template <typename Queue, typename Take, typename Put, typename TakeFilled, typename Return>
void run(benchmark::State& state, Queue& queue, Take take, Put put, TakeFilled takeFilled,
         Return giveBack) {
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = bench_allocations.load();
    std::thread filler([&] {
      for (int64_t n = 1; n <= kHandOvers; ++n) {
        Buffer* buffer = take(queue);
        buffer->sequence = n;
        put(queue, buffer);
      }
    });
    for (int64_t n = 1; n <= kHandOvers; ++n) {
      Buffer* buffer = takeFilled(queue);
      if (buffer->sequence != n) {
        std::fprintf(stderr, "hand-over %lld arrived as %lld\n", static_cast<long long>(n),
                     static_cast<long long>(buffer->sequence));
        std::abort();
      }
      giveBack(queue, buffer);
    }
    filler.join();
    allocations += bench_allocations.load() - before;
  }
  state.counters["handovers/s"] =
      benchmark::Counter(static_cast<double>(kHandOvers) * state.iterations(),
                         benchmark::Counter::kIsRate);
  // The filler thread itself allocates a few objects per run; per hand-over this is 0.
  state.counters["allocs/handover"] =
      static_cast<double>(allocations) / (static_cast<double>(kHandOvers) * state.iterations());
}

void BM_ThreadsafeBufferManager(benchmark::State& state) {
  std::vector<Buffer*> buffers;
  for (int i = 0; i < kBuffers; ++i) buffers.push_back(new Buffer());
  ThreadsafeBufferManager<Buffer> manager(buffers);
  run(
      state, manager, [](auto& m) { return m.getFreeBuffer(); },
      [](auto& m, Buffer* b) { m.putFilledBuffer(b); }, [](auto& m) { return m.getFilledBuffer(); },
      [](auto& m, Buffer* b) { m.putFreeBuffer(b); });
}

void BM_PlainMutexConditionQueue(benchmark::State& state) {
  std::vector<Buffer> storage(kBuffers);
  std::vector<Buffer*> buffers;
  for (Buffer& buffer : storage) buffers.push_back(&buffer);
  PlainQueue queue(buffers);
  run(
      state, queue, [](auto& q) { return q.takeEmpty(); },
      [](auto& q, Buffer* b) { q.putFilled(b); }, [](auto& q) { return q.takeFilled(); },
      [](auto& q, Buffer* b) { q.returnEmpty(b); });
}

}  // namespace

BENCHMARK(BM_ThreadsafeBufferManager)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
