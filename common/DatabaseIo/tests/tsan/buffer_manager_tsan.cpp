// The buffer manager under ThreadSanitizer: 100,000 buffers handed over through 3 between two
// threads arrive once each and in order (taken by waiting takes, and by takes that wait only
// when no buffer is free), and a cancel releases the takers waiting on both sides.
// A program of its own, as the thread sanitizer cannot share a program with the address one.
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <chrono>
#include "common/DatabaseIo/ThreadsafeBufferManager.h"
struct Slot { unsigned long sequence = 0; };
int main() {
  {
    std::vector<Slot*> slots = {new Slot, new Slot, new Slot};
    ThreadsafeBufferManager<Slot> manager(slots);
    std::thread filler([&] {
      for (unsigned long n = 1; n <= 100000; ++n) {
        Slot* s = manager.getFreeBuffer();
        s->sequence = n;
        manager.putFilledBuffer(s);
      }
    });
    for (unsigned long n = 1; n <= 100000; ++n) {
      Slot* s = manager.getFilledBuffer();
      if (s->sequence != n) { std::printf("out of order at %lu\n", n); return 1; }
      manager.putFreeBuffer(s);
    }
    filler.join();
  }
  {
    // The same with a filler that takes a free buffer without waiting when one is free and
    // waits for one otherwise.
    std::vector<Slot*> slots = {new Slot, new Slot, new Slot};
    ThreadsafeBufferManager<Slot> manager(slots);
    std::thread filler([&] {
      for (unsigned long n = 1; n <= 100000; ++n) {
        Slot* s = nullptr;
        if (!manager.tryGetFreeBuffer(s)) s = manager.getFreeBuffer();
        s->sequence = n;
        manager.putFilledBuffer(s);
      }
    });
    for (unsigned long n = 1; n <= 100000; ++n) {
      Slot* s = manager.getFilledBuffer();
      if (s->sequence != n) { std::printf("out of order at %lu\n", n); return 1; }
      manager.putFreeBuffer(s);
    }
    filler.join();
  }
  {
    std::vector<Slot*> slots = {new Slot};
    ThreadsafeBufferManager<Slot> manager(slots);
    Slot* only = manager.getFreeBuffer();
    Slot* a = only; Slot* b = only;
    std::thread t1([&] { a = manager.getFreeBuffer(); });
    std::thread t2([&] { b = manager.getFilledBuffer(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    manager.releaseWaiters();
    t1.join(); t2.join();
    if (a != nullptr || b != nullptr) { std::printf("cancel failed\n"); return 1; }
    manager.putFreeBuffer(only);
  }
  std::printf("ok\n");
  return 0;
}
