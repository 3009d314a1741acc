// The memory of report lines; see vhrptpool.h.
#include "engine/reports/vhrptpool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kLargest = 512;
constexpr size_t kClasses = kLargest / kGranule;

struct FreeBlock {
  FreeBlock* next;
};

// The free lists of one thread; their blocks go back to the system when the thread ends.
struct Lists {
  FreeBlock* heads[kClasses] = {};
  ~Lists() {
    for (FreeBlock*& head : heads) {
      while (head != nullptr) {
        FreeBlock* next = head->next;
        std::free(head);
        head = next;
      }
    }
  }
};

thread_local Lists lists;

// The class of a size (0 for 1-16 bytes), or kClasses for a large block. Under the address
// sanitizer every block is a large one, so that a line used after it was freed is still caught.
size_t classOf(size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  (void)size;
  return kClasses;
#else
  if (size == 0) size = 1;
  return size > kLargest ? kClasses : (size - 1) / kGranule;
#endif
}

}  // namespace

void* vhrptpool_alloc(size_t size, bool zero) {
  const size_t c = classOf(size);
  if (c == kClasses) {
    void* block = zero ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  FreeBlock*& head = lists.heads[c];
  void* block = head;
  if (block != nullptr) {
    head = head->next;
  } else {
    block = std::malloc((c + 1) * kGranule);
    if (block == nullptr) throw std::bad_alloc();
  }
  if (zero) std::memset(block, 0, (c + 1) * kGranule);
  return block;
}

void vhrptpool_free(void* block, size_t size) {
  if (block == nullptr) return;
  const size_t c = classOf(size);
  if (c == kClasses) {
    std::free(block);
    return;
  }
  auto* free = static_cast<FreeBlock*>(block);
  free->next = lists.heads[c];
  lists.heads[c] = free;
}
