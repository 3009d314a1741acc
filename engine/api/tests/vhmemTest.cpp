#include "engine/api/vhmem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/FreshProcess.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmemarea.h"
#include "engine/api/vhmonitor.h"
#include "engine/api/vhperr.h"
#include "engine/tasks/vhppctl.h"

namespace {

using MemoryArea_ = InvocationTest;

// Runs body under an error frame and answers the number of the error that unwound to it (0 when
// none did).
template <class Body>
int raisedBy(Body body) {
  ErrorFrame frame{};
  int number = 0;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, body,
      [&] {
        MessageRecord* pending = vhmsg_take_pending();
        number = pending != nullptr ? pending->number : -1;
        vhmsg_free_chain(pending);
      });
  return number;
}

TEST_F(MemoryArea_, SizesShareABlockExactlyWhenTheyFallInTheSameClass) {
  struct Case {
    std::int64_t freed, asked;
    bool same;
  };
  const Case cases[] = {
      {40, 33, true},   {16, 1, true},    {1, 0, true},     {16, 17, false}, {17, 32, true},
      {288, 273, true}, {288, 289, false}, {100, 96, false},
  };
  // A block above the largest class goes back to the C library when freed; whether the next
  // request gets the same address is the C library's choice, so no case asserts it.
  for (const Case& c : cases) {
    void* first = vhgtmef(c.freed);
    void* keep = first;
    ASSERT_EQ(vhfrmef(&first), c.freed);
    EXPECT_EQ(first, nullptr);
    void* second = vhgtmef(c.asked);
    EXPECT_EQ(second == keep, c.same) << c.freed << " then " << c.asked;
    EXPECT_EQ(vhmem_block_size(second), c.asked);
    vhfrmef(&second);
  }
}

TEST_F(MemoryArea_, EveryBlockOfAClassHoldsTheClassCapacity) {
  // Blocks of one class are interchangeable only if each can hold the class's largest size.
  std::vector<void*> blocks;
  for (std::int64_t size = 0; size <= 300; ++size) {
    void* b = vhgtmef(size);
    std::memset(b, 0xA5, static_cast<std::size_t>(size));
    blocks.push_back(b);
  }
  for (void*& b : blocks) vhfrmef(&b);
  for (std::int64_t size = 300; size >= 0; --size) {
    void* b = vhgtmef(size);
    std::memset(b, 0x5A, static_cast<std::size_t>(size));  // ASan catches an undersized block
    blocks[size] = b;
  }
  for (void*& b : blocks) vhfrmef(&b);
}

TEST_F(MemoryArea_, TheSmallestClassesAreCarvedFromZoneChunks) {
  // Class 0: chunks of 80 blocks of 32 bytes; classes 1-3: chunks of 20 blocks of c x 16 + 32.
  struct Case {
    std::int64_t size;
    std::int64_t chunkBytes;
    int blocksPerChunk;
  };
  const Case cases[] = {{16, 2560, 80}, {17, 960, 20}, {48, 1280, 20}, {64, 1600, 20}};
  RuntimeServices& rt = vhctx()->runtime;
  for (const Case& c : cases) {
    auto zoneBytes = [&] { return rt.zoneArea != nullptr ? rt.zoneArea->currentBytes : 0; };
    const std::int64_t before = zoneBytes();
    const std::int64_t step = c.chunkBytes / c.blocksPerChunk;
    std::vector<void*> blocks;
    for (int i = 0; i < c.blocksPerChunk; ++i) {
      blocks.push_back(vhgtmef(c.size));
      EXPECT_EQ(zoneBytes(), before + c.chunkBytes) << c.size << " block " << i;
      if (i > 0) {
        const auto distance = static_cast<char*>(blocks[i - 1]) - static_cast<char*>(blocks[i]);
        EXPECT_EQ(distance < 0 ? -distance : distance, step) << c.size << " block " << i;
      }
    }
    blocks.push_back(vhgtmef(c.size));  // the chunk is used up: a second one is carved
    EXPECT_EQ(zoneBytes(), before + 2 * c.chunkBytes) << c.size;
    for (void*& b : blocks) vhfrmef(&b);
  }
}

TEST_F(MemoryArea_, CurrentBytesFollowAllocationsAndFrees) {
  RuntimeServices& rt = vhctx()->runtime;
  vhfrmef(nullptr);
  void* first = vhgtmef(1);
  const std::int64_t base = rt.generalArea->currentBytes - 1;
  void* a = vhgtmef(10);
  void* b = vhgtmef(1000);
  EXPECT_EQ(rt.generalArea->currentBytes, base + 1011);
  vhfrmef(&a);
  EXPECT_EQ(rt.generalArea->currentBytes, base + 1001);
  vhfrmef(&b);
  vhfrmef(&first);
  EXPECT_EQ(rt.generalArea->currentBytes, base);
}

TEST_F(MemoryArea_, AForeignPointerIsRefusedWithoutBeingReadAndLeftAlone) {
  struct Case {
    const char* name;
    std::int64_t (*free)(void**);
  };
  const Case cases[] = {
      {"general", vhfrmef},
      {"permanent", vhfrmps},
  };
  for (const Case& c : cases) {
    // A malloc'ed block of 4 bytes: reading a header in front of it would be caught by ASan.
    void* foreign = std::malloc(4);
    void* pointer = foreign;
    EXPECT_EQ(c.free(&pointer), -1) << c.name;
    EXPECT_EQ(pointer, foreign) << c.name;
    std::free(foreign);
  }
  void* permanentBlock = vhgtmps(8);
  void* p = permanentBlock;
  EXPECT_EQ(vhfrmef(&p), -1) << "a permanent block is not the general area's";
  EXPECT_EQ(p, permanentBlock);
  void* null = nullptr;
  EXPECT_EQ(vhfrmef(&null), 0);
  EXPECT_EQ(vhfrmef(nullptr), -1);
}

TEST_F(MemoryArea_, LargeBlocksArePageAlignedAndCountedInTheProcessTotal) {
  const std::int64_t before = vhmem_process_total();
  const long page = sysconf(_SC_PAGESIZE);
  struct Case {
    std::int64_t size;
  };
  const Case cases[] = {{5000}, {1}, {0}, {3 * 65536 + 7}};
  std::vector<void*> blocks;
  std::int64_t sum = 0;
  for (const Case& c : cases) {
    void* b = vhgtmea(c.size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % page, 0u) << c.size;
    std::memset(b, 1, static_cast<std::size_t>(c.size));
    sum += c.size;
    EXPECT_EQ(vhmem_process_total(), before + sum);
    blocks.push_back(b);
  }
  EXPECT_GE(vhmem_process_peak(), before + sum);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    sum -= cases[i].size;
    vhfrmea(&blocks[i]);
    EXPECT_EQ(blocks[i], nullptr);
    EXPECT_EQ(vhmem_process_total(), before + sum);
  }
}

// Blocks of 2 MiB and more start on a 2 MiB boundary (the span large pages can back) and are
// wholly writable; a freed block leaves none of its pages mapped.
TEST_F(MemoryArea_, LargeBlocksOfTwoMegabytesStartOnALargePageAndAreUnmappedWhenFreed) {
  constexpr std::int64_t kTwo = std::int64_t{2} << 20;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::int64_t sizes[] = {kTwo - 1, kTwo, kTwo + 1, 5 * kTwo + 123};
  for (const std::int64_t size : sizes) {
    auto* b = static_cast<unsigned char*>(vhgtmea(size));
    const auto at = reinterpret_cast<std::uintptr_t>(b);
    EXPECT_EQ(at % (size >= kTwo ? static_cast<std::uintptr_t>(kTwo) : page), 0u) << size;
    std::memset(b, 7, static_cast<std::size_t>(size));
    const std::uintptr_t last = (at + static_cast<std::uintptr_t>(size) - 1) / page * page;
    void* block = b;
    vhfrmea(&block);
    EXPECT_EQ(block, nullptr);
    // The header's page before the data, the data's first and last pages.
    for (const std::uintptr_t p : {at - page, at, last}) {
      unsigned char resident = 0;
      EXPECT_EQ(mincore(reinterpret_cast<void*>(p), page, &resident), -1) << size;
      EXPECT_EQ(errno, ENOMEM) << size;
    }
  }
}

TEST_F(MemoryArea_, AForeignLargeBlockIsRefusedWithoutReadingItsDistance) {
  void* own = vhgtmea(100);
  void* foreign = std::malloc(8);
  void* p = foreign;
  const std::int64_t total = vhmem_process_total();
  vhfrmea(&p);
  EXPECT_EQ(p, foreign);
  EXPECT_EQ(vhmem_process_total(), total);
  std::free(foreign);
  vhfrmea(&own);
}

TEST_F(MemoryArea_, ReleaseAllGivesEverythingBackAndTheProcessTotalReturns) {
  const std::int64_t before = vhmem_process_total();
  for (int i = 0; i < 500; ++i) vhgtmef(i % 400);
  vhgtmps(100);
  vhgtmea(12345);
  vhgtmea(1);
  void* early = vhgtmef(50);
  vhfrmef(&early);
  EXPECT_EQ(vhmem_process_total(), before + 12346);
  EXPECT_EQ(vhmem_release_all(), 42);
  EXPECT_EQ(vhmem_process_total(), before);
  RuntimeServices& rt = vhctx()->runtime;
  EXPECT_EQ(rt.generalArea, nullptr);
  EXPECT_EQ(rt.largeArea, nullptr);
  EXPECT_EQ(rt.sizeClasses, nullptr);
  // Areas are made again on the next use; LeakSanitizer checks that nothing was left behind.
  void* again = vhgtmef(20);
  EXPECT_NE(again, nullptr);
  vhmem_release_all();
}

TEST_F(MemoryArea_, PermanentBlocksAreZeroFilled) {
  for (int round = 0; round < 2; ++round) {
    auto* b = static_cast<unsigned char*>(vhgtmps(64));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(b[i], 0);
    std::memset(b, 0xEE, 64);
    void* p = b;
    EXPECT_EQ(vhfrmps(&p), 64);  // the next round gets the same block back, zeroed again
  }
}

TEST_F(MemoryArea_, FailuresRaiseTheirMessages) {
  struct Case {
    const char* name;
    void (*call)();
    int number;
  };
  const Case cases[] = {
      {"negative general", [] { vhgtmef(-1); }, 20},
      {"negative permanent", [] { vhgtmps(-5); }, 20},
      {"negative large", [] { vhgtmea(-1); }, 20},
      {"huge general", [] { vhgtmef(INT64_MAX / 2); }, 84},
      {"huge large", [] { vhgtmea(INT64_MAX / 4); }, 84},
      // The header and the alignment gap must not overflow the largest sizes.
      {"largest general", [] { vhgtmef(INT64_MAX); }, 84},
      {"largest permanent", [] { vhgtmps(INT64_MAX - 8); }, 84},
      {"largest large", [] { vhgtmea(INT64_MAX); }, 84},
  };
  for (const Case& c : cases) EXPECT_EQ(raisedBy(c.call), c.number) << c.name;
  EXPECT_EQ(vhgtmef_try(-1), nullptr);
  EXPECT_EQ(vhgtmef_try(INT64_MAX / 2), nullptr);
  EXPECT_EQ(vhgtmef_try(INT64_MAX), nullptr);
}

TEST(MemorySwitch, FillsNewBlocksWithFF) {
  // The ordinary areas take the first answer in the process, so the switch is set in a fresh
  // process of its own before its first area is made.
  expectInFreshProcess([] {
    setenv("VARNHOLT_MEMORY", "33", 1);
    int handle = 0;
    ASSERT_EQ(vhinvocation_attach(&handle), 42);
    auto* general = static_cast<unsigned char*>(vhgtmef(40));
    auto* large = static_cast<unsigned char*>(vhgtmea(3000));
    unsetenv("VARNHOLT_MEMORY");
    for (int i = 0; i < 40; ++i) ASSERT_EQ(general[i], 0xFF) << i;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(large[i], 0xFF) << i;
    auto* permanent = static_cast<unsigned char*>(vhgtmps(16));
    for (int i = 0; i < 16; ++i) ASSERT_EQ(permanent[i], 0) << "permanent blocks stay zeroed";
    vhmem_release_all();
    vhinvocation_free(&handle);
  });
}

TEST_F(MemoryArea_, ClonedFragmentsArePerThreadAndMadeOnce) {
  auto* original = static_cast<char*>(vhgtmef(24));
  std::memcpy(original, "twenty-four bytes here!", 24);
  void* copy = vhclonememoryfragment(original);
  ASSERT_NE(copy, original);
  EXPECT_EQ(std::memcmp(copy, original, 24), 0);
  EXPECT_EQ(vhclonememoryfragment(original), copy);
  EXPECT_EQ(vhclonememoryfragment(nullptr), nullptr);
  vhclonememoryfragment_free(copy);
  void* again = vhclonememoryfragment(original);
  EXPECT_EQ(std::memcmp(again, original, 24), 0);
  vhclonememoryfragment_free(again);
}

TEST_F(MemoryArea_, WorkerThreadsShareTheGeneralAreaUnderTheMemoryMonitor) {
  vhppctl_init();  // the run's parallel control exists
  vhppctl_get()->workerKind = 7;
  vhmonitor_ensure();
  const std::int64_t baseline = vhctx()->runtime.generalArea->currentBytes;
  auto work = [](int seed) {
    std::vector<void*> mine;
    for (int i = 0; i < 400; ++i) {
      mine.push_back(vhgtmef((seed * 7 + i) % 350));
      if (i % 3 == 0) vhfrmef(&mine[mine.size() / 2]);
    }
    for (void*& b : mine) vhfrmef(&b);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(vhctx()->runtime.generalArea->currentBytes, baseline);
}

}  // namespace
