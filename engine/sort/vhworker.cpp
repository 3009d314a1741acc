// Completion of I/O requests answered on the master's queue.
#include "engine/sort/vhworker.h"

#include <atomic>

void vhio_complete(IoRequest* request) {
  std::atomic_ref<std::int32_t>(request->completed).store(1, std::memory_order_release);
}
