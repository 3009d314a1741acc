// The global allocator of a benchmark program that counts its allocations, so that a benchmark
// can show it allocates nothing per record: `bench_allocations` is the number of calls of
// operator new so far. Included by exactly one source of a program (the replacement functions
// are defined here).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::atomic<uint64_t> bench_allocations{0};

void* operator new(std::size_t size) {
  bench_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
