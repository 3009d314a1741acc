// Least forms of general-area blocks, the master-thread holder and the version text; see
// runtime_pending.h. General blocks are kept on one list per invocation and released together.
#include "engine/api/runtime_pending.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"

namespace {

// Sits directly in front of each block handed out and links it into the invocation's list, newest
// first.
struct BlockHeader {
  BlockHeader* next;
  int64_t size;
};

BlockHeader** areaHead() {
  return reinterpret_cast<BlockHeader**>(&vhctx()->runtime.generalArea);
}

void* takeBlock(int64_t size) {
  if (size < 0) return nullptr;
  // One allocation holds header and block. With a 16-byte header, a request for 24 bytes takes 40.
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  BlockHeader** head = areaHead();
  header->next = *head;
  header->size = size;
  *head = header;
  // The caller gets the address just past the header; vhfrmef steps back by one header to find it
  // again.
  return header + 1;
}

}  // namespace

void* vhgtmef(int64_t size) {
  void* block = takeBlock(size);
  if (block == nullptr) {
    int one = 1;
    // A negative size raises 20, a failed allocation 84; vhgtmef_try returns null for both without
    // a message.
    vhperr_raise(size < 0 ? 20 : 84, 1024, 2, kInsertInteger, &one, 4, kInsertText, "VHGETBK", 7);
  }
  return block;
}

void* vhgtmef_try(int64_t size) { return takeBlock(size); }

int64_t vhfrmef(void** pointer) {
  if (pointer == nullptr) return -1;
  if (*pointer == nullptr) return 0;
  BlockHeader* wanted = static_cast<BlockHeader*>(*pointer) - 1;
  BlockHeader** link = areaHead();
  while (*link != nullptr && *link != wanted) link = &(*link)->next;
  // The search compares addresses only and reads the header after a match, so a pointer that is
  // not on this invocation's list gives -1 and is left unchanged.
  if (*link == nullptr) return -1;
  *link = wanted->next;
  int64_t size = wanted->size;
  std::free(wanted);
  *pointer = nullptr;
  return size;
}

int vhmem_release_all() {
  BlockHeader** head = areaHead();
  BlockHeader* block = *head;
  while (block != nullptr) {
    // Must be read before the block is freed.
    BlockHeader* next = block->next;
    std::free(block);
    block = next;
  }
  *head = nullptr;
  return 42;
}

void* vhthread_master() {
  InvocationContext* ctx = vhctx();
  // The first thread to ask becomes the master; later calls return the same holder.
  if (ctx->runtime.masterThread == nullptr) {
    auto* holder = static_cast<pthread_t*>(vhgtmef(sizeof(pthread_t)));
    *holder = pthread_self();
    ctx->runtime.masterThread = reinterpret_cast<ThreadHolder*>(holder);
  }
  return ctx->runtime.masterThread;
}

int vhthread_is(void* holder) {
  return holder != nullptr && pthread_equal(*static_cast<pthread_t*>(holder), pthread_self()) ? 1
                                                                                              : 0;
}

void vhversion_text(char* buffer, int* length) {
  // Copies the 15 characters and the terminator, so the buffer needs 16 bytes; the length leaves
  // the terminator out.
  std::memcpy(buffer, "6.3            ", 16);
  *length = 15;
}
