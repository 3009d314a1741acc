// Moves 8 GiB in 2 MiB stage buffers from a producing stage, which writes every byte of each
// buffer, to a consuming stage, which reads every byte: through a stage graph (the stage
// controller's threads, a BufferManager of three StageBuffers), and the same two loops joined
// by a plain queue of depth 3 under one std::mutex with two condition variables. Counters:
// GiB per second, and allocations per buffer while the data flows (the program's allocator
// counts them). Each hand-over of a buffer signals two semaphores (its queue's and the
// buffer-moved one); the plain queue signals one condition variable.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/counting_allocator.h"
#include "common/StageController/BufferManager.h"
#include "common/StageController/Stage.h"
#include "common/StageController/StageBuffer.h"
#include "common/StageController/StageController.h"

namespace {

constexpr int64_t kBufferSize = 2 << 20;
constexpr int64_t kBuffers = (int64_t{8} << 30) / kBufferSize;  // 4096
constexpr int kDepth = 3;

// Writes every byte of a buffer with the buffer's number.
void fill(unsigned char* data, int64_t number) {
  std::memset(data, static_cast<int>(number & 0xFF), static_cast<size_t>(kBufferSize));
}

// Reads every byte of a buffer (eight at a time) and checks it holds the buffer's number.
void check(const unsigned char* data, int64_t number) {
  uint64_t pattern = 0x0101010101010101ULL * static_cast<uint64_t>(number & 0xFF);
  uint64_t differ = 0;
  for (int64_t at = 0; at < kBufferSize; at += 8) {
    uint64_t word;
    std::memcpy(&word, data + at, 8);
    differ |= word ^ pattern;
  }
  if (differ != 0) {
    std::fprintf(stderr, "buffer %lld arrived changed\n", static_cast<long long>(number));
    std::abort();
  }
}

class Producer : public DataProducingStage {
 public:
  explicit Producer(StageController* controller) : Stage(controller) {}
  void setOutputBufferManager(BufferManager* manager, int32_t) override { manager_ = manager; }
  bool execute() override {
    for (int64_t n = 0; n < kBuffers; ++n) {
      DataBuffer* buffer = manager_->getFreeBuffer();
      if (buffer == nullptr) return false;
      fill(buffer->getBuffer(), n);
      buffer->setFilledSize(static_cast<int32_t>(kBufferSize));
      buffer->setLastBuffer(n + 1 == kBuffers);
      manager_->putFilledBuffer(buffer);
    }
    return true;
  }

 private:
  BufferManager* manager_ = nullptr;
};

class Consumer : public DataConsumingStage {
 public:
  explicit Consumer(StageController* controller) : Stage(controller) {}
  void setInputBufferManager(BufferManager* manager, int32_t) override { manager_ = manager; }
  bool execute() override {
    for (int64_t n = 0;; ++n) {
      DataBuffer* buffer = manager_->getFilledBuffer();
      if (buffer == nullptr) return false;
      check(buffer->getBuffer(), n);
      const bool last = buffer->isLastBuffer();
      manager_->putFreeBuffer(buffer);
      if (last) return n + 1 == kBuffers;
    }
  }

 private:
  BufferManager* manager_ = nullptr;
};

void report(benchmark::State& state, uint64_t allocations) {
  state.counters["GiB/s"] = benchmark::Counter(8.0 * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
  state.counters["allocs/buffer"] =
      static_cast<double>(allocations) / (static_cast<double>(kBuffers) * state.iterations());
}

void BM_StageGraph(benchmark::State& state) {
  uint64_t allocations = 0;
  for (auto _ : state) {
    StageController controller(nullptr, nullptr);
    auto* producer = new Producer(&controller);
    auto* consumer = new Consumer(&controller);
    controller.addStage(producer, true);
    controller.addStage(consumer, false);
    std::vector<DataBuffer*> buffers;
    for (int i = 0; i < kDepth; ++i) {
      buffers.push_back(new StageBuffer(static_cast<int32_t>(kBufferSize), 0,
                                        StageBuffer::WRITE_BUFFER));
    }
    auto* manager = new BufferManager(buffers, &controller);
    consumer->setInputBufferManager(manager, 0);
    controller.mapBufferManagerToDataConsumingStage(manager, consumer);
    producer->setOutputBufferManager(manager, 0);
    controller.addBufferManager(manager);
    const uint64_t before = bench_allocations.load();
    controller.runApplication();
    while (!controller.waitForCompletion(2000)) {
    }
    allocations += bench_allocations.load() - before;
    if (controller.getStatus() != 0) std::abort();
  }
  report(state, allocations);
}

// The plain queue: free and filled buffers, each a deque under one mutex, a condition variable
// per direction.
class PlainQueue {
 public:
  explicit PlainQueue(const std::vector<unsigned char*>& buffers)
      : free_(buffers.begin(), buffers.end()) {}
  unsigned char* takeFree() { return take(free_, freeReady_); }
  void putFilled(unsigned char* buffer) { put(filled_, filledReady_, buffer); }
  unsigned char* takeFilled() { return take(filled_, filledReady_); }
  void putFree(unsigned char* buffer) { put(free_, freeReady_, buffer); }

 private:
  unsigned char* take(std::deque<unsigned char*>& queue, std::condition_variable& ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready.wait(lock, [&] { return !queue.empty(); });
    unsigned char* buffer = queue.front();
    queue.pop_front();
    return buffer;
  }
  void put(std::deque<unsigned char*>& queue, std::condition_variable& ready,
           unsigned char* buffer) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue.push_back(buffer);
    }
    ready.notify_one();
  }

  std::mutex mutex_;
  std::condition_variable freeReady_;
  std::condition_variable filledReady_;
  std::deque<unsigned char*> free_;
  std::deque<unsigned char*> filled_;
};

void BM_PlainMutexConditionQueue(benchmark::State& state) {
  std::vector<std::vector<unsigned char>> storage(kDepth,
                                                  std::vector<unsigned char>(kBufferSize));
  std::vector<unsigned char*> buffers;
  for (auto& buffer : storage) buffers.push_back(buffer.data());
  uint64_t allocations = 0;
  for (auto _ : state) {
    PlainQueue queue(buffers);
    const uint64_t before = bench_allocations.load();
    std::thread producer([&] {
      for (int64_t n = 0; n < kBuffers; ++n) {
        unsigned char* buffer = queue.takeFree();
        fill(buffer, n);
        queue.putFilled(buffer);
      }
    });
    std::thread consumer([&] {
      for (int64_t n = 0; n < kBuffers; ++n) {
        unsigned char* buffer = queue.takeFilled();
        check(buffer, n);
        queue.putFree(buffer);
      }
    });
    producer.join();
    consumer.join();
    allocations += bench_allocations.load() - before;
  }
  report(state, allocations);
}

}  // namespace

// The two run alternately, five times each, so that a change of the machine's load meets both.
BENCHMARK(BM_StageGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StageGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StageGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StageGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StageGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlainMutexConditionQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
