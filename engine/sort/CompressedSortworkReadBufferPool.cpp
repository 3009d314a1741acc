// The read buffer pool of compressed sortwork; see CompressedSortworkReadBufferPool.h.
#include "engine/sort/CompressedSortworkReadBufferPool.h"

#include <zlib.h>

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/GzipWrapper.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/execution/RunContext.h"
#include "engine/records/vhblksz.h"

namespace {

// Lends block buffers and inflate decompressors by popping a free queue, and makes a new object
// only when that queue is empty. A new object enters its owning vector at once and the queue's
// ring grows to match, so a later return always finds room. Release walks the owning vectors
// rather than the free queues and so reaches lent objects too. The runcontext functions tie one
// pool to the current run context, and the last two functions check for a null pool before passing
// the call on.
MutexSystemObject* makeLock() {
  MutexSystemObject* lock = MutexSystemObject::create(false);
  if (lock == nullptr || !lock->init()) vhinterr("CSWRBP", 1);
  return lock;
}

// Holds a pool lock for a scope; a failing lock or unlock is an internal error.
class PoolLock {
 public:
  explicit PoolLock(MutexSystemObject* lock) : lock_(lock) {
    if (!lock_->lock()) vhinterr("CSWRBP", 2);
  }
  // Runs after the return value has been computed, so a method such as bufferCount reads the
  // vector's size while the lock is still held.
  ~PoolLock() {
    if (!lock_->unlock()) vhinterr("CSWRBP", 3);
  }
  // A copy would unlock the same mutex a second time.
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

 private:
  MutexSystemObject* lock_;
};

}  // namespace

int64_t compressedsortwork_block_size(int64_t ioBlockSize) {
  if (ioBlockSize <= 0) vhinterr("CSWBLKSZ", 1);
  // Adding 131071 before the division rounds up: 512 gives 131583 / 512 = 256 blocks, or 131072
  // bytes; 3000 gives 44 blocks, or 132000; 200000 gives one block of 200000.
  return (ioBlockSize + 131071) / ioBlockSize * ioBlockSize;
}

CompressedSortworkReadBufferPool::CompressedSortworkReadBufferPool(int64_t blockSize)
    : blockSize_(blockSize), bufferLock_(makeLock()), decompressorLock_(makeLock()) {}

CompressedSortworkReadBufferPool::~CompressedSortworkReadBufferPool() {
  release();
  delete bufferLock_;
  delete decompressorLock_;
}

// The caller must hold bufferLock_ or be the only thread using the pool, as in prepare. The new
// buffer is owned but not yet queued, so the caller either lends it or pushes it.
SortworkReadBuffer* CompressedSortworkReadBufferPool::makeBuffer() {
  auto* buffer = static_cast<SortworkReadBuffer*>(vhgtmef(sizeof(SortworkReadBuffer)));
  *buffer = SortworkReadBuffer{};
  buffer->data = static_cast<unsigned char*>(vhgtmea(blockSize_));
  buffers_.push_back(buffer);
  // Must come before any push of this buffer: push takes an index modulo the ring's size, which is
  // zero until the first grow.
  freeBuffers_.grow(buffers_.size());
  return buffer;
}

GzipWrapper* CompressedSortworkReadBufferPool::makeDecompressor(int* code) {
  auto* decompressor = new GzipWrapper(0);
  decompressor->setChecksum(false);  // sortwork has no trailer to check a CRC against
  *code = decompressor->initDecompression();
  if (*code != Z_OK) {
    // It has not joined decompressors_ yet, so release would never find it.
    delete decompressor;
    return nullptr;
  }
  decompressors_.push_back(decompressor);
  freeDecompressors_.grow(decompressors_.size());
  return decompressor;
}

SortworkReadBuffer* CompressedSortworkReadBufferPool::getBuffer() {
  PoolLock hold(bufferLock_);
  SortworkReadBuffer* buffer = freeBuffers_.pop();
  if (buffer == nullptr) buffer = makeBuffer();
  // A reused buffer still carries the counts of its last borrower.
  buffer->consumed = 0;
  buffer->valid = 0;
  buffer->lent = 1;
  return buffer;
}

void CompressedSortworkReadBufferPool::putBuffer(SortworkReadBuffer* buffer) {
  PoolLock hold(bufferLock_);
  // The lent flag catches a second return, which would queue one buffer twice and let two
  // borrowers share it.
  if (buffer == nullptr || buffer->lent == 0) vhinterr("CSWRBP", 5);
  buffer->lent = 0;
  freeBuffers_.push(buffer);
}

GzipWrapper* CompressedSortworkReadBufferPool::getDecompressor(int* code) {
  PoolLock hold(decompressorLock_);
  *code = Z_OK;
  GzipWrapper* decompressor = freeDecompressors_.pop();
  if (decompressor == nullptr) return makeDecompressor(code);
  // A free decompressor keeps its inflate state: a reset readies it for a new stream.
  *code = decompressor->resetDecompression();
  if (*code != Z_OK) {
    // Still owned by the pool, it goes to the back, so the next call tries another free one first
    // if there is any.
    freeDecompressors_.push(decompressor);
    return nullptr;
  }
  return decompressor;
}

void CompressedSortworkReadBufferPool::putDecompressor(GzipWrapper* decompressor) {
  PoolLock hold(decompressorLock_);
  if (decompressor == nullptr) vhinterr("CSWRBP", 6);
  freeDecompressors_.push(decompressor);
}

int64_t CompressedSortworkReadBufferPool::bufferCount() {
  PoolLock hold(bufferLock_);
  return static_cast<int64_t>(buffers_.size());
}

void CompressedSortworkReadBufferPool::prepare(int32_t count) {
  if (!buffers_.empty()) vhinterr("CSWRBP", 7);
  for (int32_t i = 0; i < count; ++i) freeBuffers_.push(makeBuffer());
  // The buffers are all queued by now, so stopping early here costs only decompressors, and those
  // already pushed stay available.
  for (int32_t i = 0; i < count; ++i) {
    int code = Z_OK;
    GzipWrapper* decompressor = makeDecompressor(&code);
    // A decompressor the library cannot start now is tried again when a reader asks for one.
    if (decompressor == nullptr) break;
    freeDecompressors_.push(decompressor);
  }
}

void CompressedSortworkReadBufferPool::release() {
  if (buffers_.empty() && decompressors_.empty()) return;
  for (SortworkReadBuffer* buffer : buffers_) {
    void* data = buffer->data;
    vhfrmea(&data);
    // The record goes after its data, because the data pointer is read from it.
    void* record = buffer;
    vhfrmef(&record);
  }
  buffers_.clear();
  // Drops the queued pointers, now dangling, but keeps the ring's size for the next prepare.
  freeBuffers_.clear();
  for (GzipWrapper* decompressor : decompressors_) {
    decompressor->endDecompression();
    delete decompressor;
  }
  decompressors_.clear();
  freeDecompressors_.clear();
}

CompressedSortworkReadBufferPool* runcontext_get_sortwork_read_buffer_pool() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->sortworkReadBufferPool : nullptr;
}

CompressedSortworkReadBufferPool* runcontext_make_sortwork_read_buffer_pool() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->collector == nullptr) vhinterr("CSWRBP", 8);
  // Later calls return the same pool, so its block size stays the one computed at the first call.
  if (run->sortworkReadBufferPool == nullptr) {
    auto* pool = new CompressedSortworkReadBufferPool(compressedsortwork_block_size(vh_block_size()));
    run->collector->add(pool);
    run->sortworkReadBufferPool = pool;
  }
  return run->sortworkReadBufferPool;
}

// Calling this twice without a release between them ends in prepare's internal error once the
// first call has made a buffer.
void compressedsortworkreadbufferpool_prepare(CompressedSortworkReadBufferPool* pool,
                                              int32_t count) {
  if (pool == nullptr) vhinterr("CSWRBPP", 1);
  pool->prepare(count);
}

void compressedsortworkreadbufferpool_release(CompressedSortworkReadBufferPool* pool) {
  if (pool == nullptr) vhinterr("CSWRBPR", 1);
  pool->release();
}
