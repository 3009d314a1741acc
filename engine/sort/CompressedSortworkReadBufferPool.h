// The read buffer pool of compressed sortwork: one per invocation, it lends the block buffers
// and the raw-inflate decompressors that compressed sortwork files (CompressedSortwork.h) read
// with, possibly from several merge threads at once, and takes them back.
//
// The pool owns every buffer and decompressor it ever made, lent or not; a borrower only holds
// them. Buffers are lent in the order they became free (a returned one goes to the back of the
// free queue). A decompressor is handed out with its raw inflate started and is reset, not made
// anew, when it is lent again, so a read pass allocates nothing once the pool has its buffers.
// getBuffer, putBuffer, getDecompressor, putDecompressor and bufferCount are atomic (a lock per
// kind; no operation takes both); prepare and release take no lock: the driving thread calls
// them while no reader is active.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GzipWrapper;
class MutexSystemObject;

// One block of a compressed sortwork file as read from the file.
struct SortworkReadBuffer {
  uint32_t consumed;    // the readers' running count of compressed bytes taken from the block
  unsigned char* data;  // block size bytes of the large-block area
  uint32_t valid;       // bytes the last read of the block delivered
  uint32_t lent;        // 1 while a borrower holds it
};

class CompressedSortworkReadBufferPool {
 public:
  // blockSize: bytes of each buffer (the compressed sortwork's block size).
  explicit CompressedSortworkReadBufferPool(int64_t blockSize);
  // Releases everything and deletes the locks.
  virtual ~CompressedSortworkReadBufferPool();
  CompressedSortworkReadBufferPool(const CompressedSortworkReadBufferPool&) = delete;
  CompressedSortworkReadBufferPool& operator=(const CompressedSortworkReadBufferPool&) = delete;

  // The front free buffer, or a new one when none is free.
  SortworkReadBuffer* getBuffer();
  // Takes a lent buffer back (to the back of the free queue).
  void putBuffer(SortworkReadBuffer* buffer);
  // The front free decompressor, or a new one; its raw inflate is started, ready for a stream.
  // Null when the library cannot start one (*code then holds its code).
  GzipWrapper* getDecompressor(int* code);
  // Takes a lent decompressor back; the borrower may leave its stream unfinished.
  void putDecompressor(GzipWrapper* decompressor);
  // Free buffers plus buffers lent.
  int64_t bufferCount();
  int64_t blockSize() const { return blockSize_; }
  // Compressed sortwork files open on the pool (counted by the driving thread): the pool is
  // released only when none is left, so that a release never frees what a reader holds.
  void addUser() { ++users_; }
  void removeUser() { --users_; }
  int32_t userCount() const { return users_; }

  // Makes count buffers and count decompressors ahead of a read pass; the pool must hold no
  // buffer (a pass is prepared once after the release of the one before).
  void prepare(int32_t count);
  // Frees every buffer and decompressor; nothing when the pool holds none.
  void release();

 private:
  // A first-in first-out queue of free objects over a ring that always has room for every
  // object the pool owns, so that returning one never allocates.
  template <class T>
  struct FreeQueue {
    std::vector<T*> ring;
    size_t head = 0;
    size_t count = 0;
    // Makes room for owned objects, keeping the queue's order.
    void grow(size_t owned) {
      if (ring.size() >= owned) return;
      std::vector<T*> larger(owned * 2);
      for (size_t i = 0; i < count; ++i) larger[i] = ring[(head + i) % ring.size()];
      ring.swap(larger);
      head = 0;
    }
    // Appends at the back; the ring has room for every object owned.
    void push(T* item) {
      ring[(head + count) % ring.size()] = item;
      ++count;
    }
    // The front object, or none.
    T* pop() {
      if (count == 0) return nullptr;
      T* item = ring[head];
      head = (head + 1) % ring.size();
      --count;
      return item;
    }
    void clear() { head = count = 0; }
  };

  SortworkReadBuffer* makeBuffer();
  GzipWrapper* makeDecompressor(int* code);

  int64_t blockSize_;
  // Buffers: every one made, and the free ones; guarded by bufferLock_.
  std::vector<SortworkReadBuffer*> buffers_;
  FreeQueue<SortworkReadBuffer> freeBuffers_;
  // Decompressors (their inflate started): every one made, and the free ones; guarded by
  // decompressorLock_.
  std::vector<GzipWrapper*> decompressors_;
  FreeQueue<GzipWrapper> freeDecompressors_;
  int32_t users_ = 0;
  MutexSystemObject* bufferLock_;        // owned
  MutexSystemObject* decompressorLock_;  // owned
};

// The invocation's pool, or null before a compressed sortwork file was opened in it.
CompressedSortworkReadBufferPool* runcontext_get_sortwork_read_buffer_pool();
// The invocation's pool, made on first use and owned by the invocation's main object collector.
CompressedSortworkReadBufferPool* runcontext_make_sortwork_read_buffer_pool();
// prepare and release of a pool given by address; a null pool is an internal error.
void compressedsortworkreadbufferpool_prepare(CompressedSortworkReadBufferPool* pool,
                                              int32_t count);
void compressedsortworkreadbufferpool_release(CompressedSortworkReadBufferPool* pool);

// The block size of compressed sortwork: 128 KiB raised to a whole number of I/O blocks.
int64_t compressedsortwork_block_size(int64_t ioBlockSize);
