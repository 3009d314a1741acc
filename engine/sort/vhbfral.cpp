// The buffer allocator. A failing large-block allocation raises; vhbfral catches that under its
// own error frame and answers 84 instead, after one retry at the minimum size.
#include "engine/sort/vhbfral.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"

namespace {

constexpr int kMsgInternalError = 20;
constexpr int kMsgStopped = 77;

std::atomic<int64_t> testLargest{0};
std::atomic<int64_t> testBudget{-1};  // -1: no budget

// True when the test limits refuse an allocation of size bytes.
bool refusedByTestLimits(int64_t size) {
  const int64_t largest = testLargest.load(std::memory_order_relaxed);
  if (largest > 0 && size > largest) return true;
  const int64_t budget = testBudget.load(std::memory_order_relaxed);
  if (budget < 0) return false;
  if (size > budget) return true;
  testBudget.store(budget - size, std::memory_order_relaxed);
  return false;
}

// Passes internal errors and stops on; takes every other failure of the allocation.
int allocationFrameHandler(ErrorFrame*, int*) {
  MessageRecord* pending = vhmsg_first_pending();
  if (pending != nullptr &&
      (pending->number == kMsgInternalError || pending->number == kMsgStopped)) {
    return kFrameDecline;
  }
  return kFrameJump;
}

// One large block of size bytes, or none when the allocation raised.
void* tryLargeBlock(int64_t size) {
  void* block = nullptr;
  ErrorFrame frame{};
  vherrframe_guard(
      frame, allocationFrameHandler, nullptr,
      [&] {
        if (refusedByTestLimits(size)) {
          const int32_t one = 1;
          vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHGTMEA",
                       7);
        }
        block = vhgtmea(size);
      },
      [] { vhmsg_discard_pending(); });
  return block;
}

}  // namespace

int vhbfral(int64_t size, int64_t minimum, int /*kind*/, void** buffer, int64_t* obtained) {
  *buffer = nullptr;
  int result = 42;
  while (size > 0 && *buffer == nullptr) {
    *buffer = tryLargeBlock(size);
    if (*buffer != nullptr) break;
    int32_t ignored = 0;
    if (size == minimum || vhgetenv_int("TLV_NO_MIN_BUF_SIZE", &ignored) != 0) {
      size = 0;
      result = kMsgNoMemory;
    } else {
      size = minimum;
    }
  }
  *obtained = size;
  return result;
}

void vh_allocate_buffer(int64_t size, int64_t minimum, int kind, void** buffer,
                        int64_t* obtained) {
  if (vhbfral(size, minimum, kind, buffer, obtained) != 42) {
    const int32_t one = 1;
    vhperr_raise(kMsgNoMemory, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHBFRAL", 7);
  }
}

void vh_free_buffer(void** buffer) {
  if (*buffer != nullptr) vhfrmea(buffer);
}

void vhbfral_set_test_limits(int64_t largestBlock, int64_t budget) {
  testLargest.store(largestBlock, std::memory_order_relaxed);
  testBudget.store(budget > 0 ? budget : -1, std::memory_order_relaxed);
}

void vh_advise_large_pages(const void* start, int64_t bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<uintptr_t>(start);
  const uintptr_t end = from + static_cast<uintptr_t>(bytes);
  const uintptr_t first = (from + page - 1) / page * page;
  if (bytes <= 0 || end <= first + page) return;
  madvise(reinterpret_cast<void*>(first), (end - first) / page * page, MADV_HUGEPAGE);
}
