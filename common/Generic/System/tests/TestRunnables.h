// Helpers for the activity tests: runnables made from lambdas and a gate that holds them.
// Built on the standard library so that the objects under test are not their own oracle.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "common/Generic/System/RunnableInterface.h"

class LambdaRunnable : public RunnableInterface {
 public:
  explicit LambdaRunnable(std::function<void()> body) : body_(std::move(body)) {}
  void run() override { body_(); }

 private:
  std::function<void()> body_;
};

// A gate that blocks passers until it is opened, and counts who arrived.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Blocks until at least n passers have arrived.
  void awaitArrivals(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= n; });
  }
  int arrived() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrived_ = 0;
};
