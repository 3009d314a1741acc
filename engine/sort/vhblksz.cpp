// Block size and buffer alignment of the invocation.
#include "engine/sort/vhblksz.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"

namespace {
// Stores 512 once in the invocation context as block size and buffer alignment; a zero there means
// not set, and the getters answer 512 for it.
constexpr int32_t kDefaultUnit = 512;
}  // namespace

void vh_init_block_sizes(RunInputDescription*, RunOutputDescription*, SortworkDirectorySet*,
                         int64_t) {
  InvocationContext* ctx = vhctx();
  // The block size alone marks the set-up as done, so both fields must be set together.
  if (ctx->ioBlockSize != 0) return;
  ctx->ioBlockSize = kDefaultUnit;
  ctx->bufferAlignment = kDefaultUnit;
}

int32_t vh_block_size() {
  const int32_t size = vhctx()->ioBlockSize;
  return size != 0 ? size : kDefaultUnit;
}

int32_t vh_buffer_alignment() {
  const int32_t alignment = vhctx()->bufferAlignment;
  return alignment != 0 ? alignment : kDefaultUnit;
}
