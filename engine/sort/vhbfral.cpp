// The buffer allocator. A failing large-block allocation raises; vhbfral catches that under its
// own error frame and answers 84 instead, after one retry at the minimum size.
#include "engine/sort/vhbfral.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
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

constexpr int64_t kLargePage = int64_t{2} << 20;
constexpr int kLargePageOrder = 9;  // a 2 MiB block is 512 pages of 4 KiB

// Reads a small kernel file into text (at most size - 1 bytes, closed by a zero byte); false when
// it cannot be read.
bool readSmallFile(const char* path, char* text, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done + 1 < size) {
    const ssize_t got = read(fd, text + done, size - 1 - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  text[done] = '\0';
  return done > 0;
}

}  // namespace

int64_t vh_large_page_room(const char* defrag, const char* buddyinfo, int64_t bytes) {
  if (bytes <= 0) return 0;
  // Only "always", "madvise" and "defer+madvise" make a fault in an advised area compact or
  // reclaim memory until a large page is found; under "defer" and "never" it takes a free large
  // page or a small one, so the advice costs nothing.
  if (defrag != nullptr && std::strstr(defrag, "[defer]") != nullptr) return bytes;
  if (defrag != nullptr && std::strstr(defrag, "[never]") != nullptr) return bytes;
  if (buddyinfo == nullptr) return 0;
  // Lines "Node 0, zone   Normal  c0 c1 ... c10": the free blocks of each order. The DMA zone
  // is held back for devices and never serves these pages.
  int64_t blocks = 0;
  for (const char* line = buddyinfo; *line != '\0';) {
    const char* next = std::strchr(line, '\n');
    const char* end = next != nullptr ? next : line + std::strlen(line);
    const char* zone = std::strstr(line, "zone");
    if (zone != nullptr && zone < end) {
      const char* at = zone + 4;
      while (at < end && *at == ' ') ++at;
      const char* name = at;
      while (at < end && *at != ' ') ++at;
      const bool dma = at - name == 3 && std::strncmp(name, "DMA", 3) == 0;
      for (int order = 0; at < end && !dma; ++order) {
        char* after = nullptr;
        const long long count = std::strtoll(at, &after, 10);
        if (after == at || after > end) break;
        if (order >= kLargePageOrder && order < 40 && count > 0) {
          blocks += count << (order - kLargePageOrder);
        }
        at = after;
      }
    }
    line = next != nullptr ? next + 1 : end;
  }
  // Where the free blocks cover less than half the area, memory is too broken up for the advice
  // to be left out: small pages there cost the run more in address-translation misses than the
  // kernel's compaction does, and every later run finds memory as broken up again.
  const int64_t room = blocks * kLargePage;
  if (room < bytes / 2) return bytes;
  return room < bytes ? room : bytes;
}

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
  // A span shorter than a large page holds none: the kernel's files are not read for it.
  if (bytes < kLargePage) return;
  char defrag[256];
  char buddyinfo[16384];
  const bool haveDefrag =
      readSmallFile("/sys/kernel/mm/transparent_hugepage/defrag", defrag, sizeof defrag);
  const bool haveBuddyinfo = readSmallFile("/proc/buddyinfo", buddyinfo, sizeof buddyinfo);
  bytes = vh_large_page_room(haveDefrag ? defrag : nullptr, haveBuddyinfo ? buddyinfo : nullptr,
                             bytes);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<uintptr_t>(start);
  const uintptr_t end = from + static_cast<uintptr_t>(bytes);
  const uintptr_t first = (from + page - 1) / page * page;
  if (bytes <= 0 || end <= first + page) return;
  madvise(reinterpret_cast<void*>(first), (end - first) / page * page, MADV_HUGEPAGE);
}

void vh_prefault_pages(void* start, int64_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = reinterpret_cast<uintptr_t>(start) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(start) + static_cast<uintptr_t>(bytes);
  if (bytes > 0) madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}
