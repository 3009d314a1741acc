/*
 * Checks memory allocators that keep a record of their blocks, the segments behind those blocks,
 * and an allocator of numeric identifiers. A block follows an 8-byte header that names its
 * segment; release checks that the segment starts at that header and that it is registered with
 * this allocator. Blocks not released are left to the allocator's destructor. Misuse ends the
 * process with a report, and the death tests match the number and source in its text, so a changed
 * number breaks them too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/DefaultMemorySegment.h"
#include "common/Generic/Utilities/IndexableIDAllocator.h"
#include "common/Generic/Utilities/PageAlignedGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/PageAlignedMemoryAllocator.h"
#include "common/Generic/Utilities/PageAlignedMemorySegment.h"

namespace {

TEST(DefaultGarbageCollectedMemoryAllocatorTest, BlocksAreUsableAlignedAndDistinct) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  // The calls go through the base class, whose methods are named differently from those of the
  // derived class.
  GarbageCollectedMemoryAllocator& a = allocator;
  std::set<void*> seen;
  // Size 0 comes twice to show that even empty blocks are non-null and have addresses of their
  // own.
  for (int32_t size : {0, 0, 1, 7, 8, 4096, 100000}) {
    void* block = a.allocateMemory(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << size;
    EXPECT_TRUE(seen.insert(block).second) << size;
    memset(block, 0xab, static_cast<size_t>(size));  // the whole block is writable
  }
  // Released one by one, and the rest by the allocator's destructor (the sanitizer checks both).
  void* first = *seen.begin();
  a.releaseMemory(&first);
  EXPECT_EQ(first, nullptr);
}

TEST(DefaultGarbageCollectedMemoryAllocatorTest, ReleaseFreesOnlyThatBlock) {
  auto allocator = std::make_unique<DefaultGarbageCollectedMemoryAllocator>();
  void* a = allocator->allocate(16);
  void* b = allocator->allocate(16);
  void* c = allocator->allocate(16);
  // The 11 bytes include the terminating NUL, which the string comparison below needs.
  memcpy(b, "still here", 11);
  allocator->release(&a);
  allocator->release(&c);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_STREQ(static_cast<char*>(b), "still here");
  void* none = nullptr;
  allocator->release(&none);  // null: nothing happens
  EXPECT_EQ(none, nullptr);
  allocator.reset();  // frees b; a double free of a or c would be reported by the sanitizer
}

TEST(DefaultGarbageCollectedMemoryAllocatorTest, ManyThreadsShareOneAllocator) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&allocator, t] {
      for (int i = 0; i < 1000; ++i) {
        void* block = allocator.allocate(32);
        memset(block, t, 32);
        // i is a multiple of 3 in 334 of the 1000 rounds, so the four threads leave 1336 blocks
        // behind.
        if (i % 3 != 0) allocator.release(&block);  // a third stay for the destructor
      }
    });
  }
  for (auto& t : threads) t.join();
}

TEST(DefaultGarbageCollectedMemoryAllocatorTest, ForeignPointersStop) {
  // release takes the address of a pointer: a null pointer stored there is accepted, but a null
  // address stops the process.
  EXPECT_DEATH(
      {
        DefaultGarbageCollectedMemoryAllocator allocator;
        allocator.release(nullptr);
      },
      "\\(82 in .*DefaultGarbageCollectedMemoryAllocator.cpp\\)");
  // The header names a real segment, but the memory of that segment is elsewhere, so the check on
  // its start fails.
  EXPECT_DEATH(
      {
        // A header that names a segment which does not start 8 bytes before the pointer.
        DefaultGarbageCollectedMemoryAllocator allocator;
        DefaultMemorySegment other(16);
        alignas(8) char fake[16];
        DefaultMemorySegment* header = &other;
        memcpy(fake, &header, sizeof header);
        void* pointer = fake + 8;
        allocator.release(&pointer);
      },
      "\\(94 in .*DefaultGarbageCollectedMemoryAllocator.cpp\\)");
  // The header matches its segment here, so the check on the start passes and the lookup in the
  // second allocator is what fails.
  EXPECT_DEATH(
      {
        // A block of one allocator handed to another: its segment is not registered there.
        DefaultGarbageCollectedMemoryAllocator one;
        DefaultGarbageCollectedMemoryAllocator two;
        void* block = one.allocate(8);
        two.release(&block);
      },
      "\\(134 in .*ObjectCollector.cpp\\)");
}

TEST(DefaultMemorySegmentTest, DescribesItsMemory) {
  std::unique_ptr<MemorySegment> segment(DefaultMemorySegment::create(24));
  MemoryDescriptor d = segment->getDescriptor();
  EXPECT_EQ(d.address, segment->getAddress());
  EXPECT_EQ(d.length, 24);
  EXPECT_EQ(segment->getSize(), 24);
  memset(segment->getAddress(), 0, 24);
}

// Once last has been handed out, further calls keep returning the exhausted value: 1 to 3 with
// exhausted value 0 gives 1, 2, 3, 0, 0, 0.
TEST(IndexableIDAllocatorTest, HandsOutTheRangeOnceThenTheExhaustedValue) {
  struct Case {
    uint32_t exhausted, first, last;
    std::vector<uint32_t> expected;
  } cases[] = {
      {0, 1, 3, {1, 2, 3, 0, 0, 0}},
      {11, 1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}},
      {0, 7, 7, {7, 0, 0}},
      {0, 0xfffffffe, 0xffffffff, {0xfffffffe, 0xffffffff, 0, 0}},  // no wrap past the top
      {5, 10, 1, {10, 5, 5}},  // last below first: the first identifier only
  };
  for (const auto& c : cases) {
    std::unique_ptr<IndexableIDAllocator> ids(IndexableIDAllocator::create(c.exhausted, c.first, c.last));
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(ids->allocateID());
    EXPECT_EQ(got, c.expected) << c.first << ".." << c.last;
  }
}

TEST(IndexableIDAllocatorTest, ExhaustedValueInsideTheRangeStops) {
  // Callers must be able to tell the exhausted value from an identifier, so 5 is refused for the
  // range 1 to 10, and so are both ends of the range.
  EXPECT_DEATH(IndexableIDAllocator::create(5, 1, 10), "\\(37 in .*IndexableIDAllocatorImp");
  EXPECT_DEATH(IndexableIDAllocator::create(1, 1, 10), "\\(37 in ");
  EXPECT_DEATH(IndexableIDAllocator::create(10, 1, 10), "\\(37 in ");
  EXPECT_DEATH(IndexableIDAllocator::create(), "\\(54 in .*IndexableIDAllocator.cpp");
}

// Constructing either class or asking for a segment stops the process at once, so no object is
// left to use.
TEST(PageAlignedVariantsTest, EveryEntryStops) {
  EXPECT_DEATH(PageAlignedGarbageCollectedMemoryAllocator(), "\\(40 in .*PageAlignedGarbageCollectedMemoryAllocator");
  EXPECT_DEATH(allocatePageAlignedMemorySegment(4096), "\\(33 in .*PageAlignedMemoryAllocator");
  EXPECT_DEATH(PageAlignedMemorySegment(4096), "\\(42 in .*PageAlignedMemorySegment");
}

}  // namespace
