// Compressed sortwork; see CompressedSortwork.h.
#include "engine/sort/CompressedSortwork.h"

#include <errno.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "common/Generic/Utilities/GzipParallelCompressor.h"
#include "common/Generic/Utilities/GzipWrapper.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhActivityScheduler.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/CompressedSortworkReadBufferPool.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

constexpr int kStatusEof = 80;
constexpr int kStatusReadFailed = 81;
constexpr int kStatusWriteFailed = 75;
constexpr int kStatusDeviceFull = 11;
constexpr int kStatusSizeLimit = 520;
constexpr int64_t kStagingBytes = 1048576;
constexpr int kStepSetUp = 1;
constexpr int kStepDecompression = 2;
constexpr int kStepCompression = 6;

}  // namespace

// One written range: where its compressed bytes lie and how far it has been read.
struct CompressedRangeEntry {
  double length;              // uncompressed bytes of the range
  uint64_t compressedStart;   // offset of the first compressed byte in the real file
  uint64_t compressedLength;
  double produced;            // uncompressed bytes read so far (the read position)
  uint64_t blockNumber;       // the block being read
  SortworkReadBuffer* block;  // the block being read, or none
  const unsigned char* readPosition;
  uint64_t toConsume;         // compressed bytes not yet inflated
  uint64_t available;         // of them, bytes in the current block
  GzipWrapper* decompressor;  // a pool decompressor while a stream is being inflated
  uint32_t blockConsumed;     // bytes taken from the current block, booked when it is left
  int32_t abandoned;          // 1: a read pass ended in the middle of the range
};

// The block cache of a file: blocks being read by one or more ranges, by block number.
class CompressedSortworkFileSegment {
 public:
  struct Cached {
    uint64_t number;
    SortworkReadBuffer* buffer;
  };

  CompressedSortworkFileSegment(int64_t blockSize, CompressedSortworkReadBufferPool* pool)
      : blockSize_(blockSize), pool_(pool) {}
  virtual ~CompressedSortworkFileSegment() = default;
  CompressedSortworkFileSegment(const CompressedSortworkFileSegment&) = delete;
  CompressedSortworkFileSegment& operator=(const CompressedSortworkFileSegment&) = delete;

  // The block with at least needed valid bytes: a cached one, read again when the file's data
  // has grown into it since, or read from the file into a pool buffer. dataEnd: the bytes of
  // final data the file holds (what lies beyond is padding to be written over). Status 42, 80
  // when the file holds fewer bytes than needed, 81 (with *err) when the read failed.
  int getBlock(int fd, uint64_t number, uint32_t needed, uint64_t dataEnd,
               SortworkReadBuffer** buffer, int32_t* err);
  // Gives the block back to the pool once every range has taken its bytes from it.
  void releaseIfConsumed(SortworkReadBuffer* buffer);
  // Gives every cached block back to the pool.
  void clear();

 private:
  // Reads the block from byte from on (the bytes before it are kept).
  int readBlock(int fd, uint64_t number, uint64_t from, uint64_t dataEnd,
                SortworkReadBuffer* buffer, int32_t* err);

  int64_t blockSize_;
  CompressedSortworkReadBufferPool* pool_;  // shared
  std::vector<Cached> cached_;
};

class CompressedSortwork {
 public:
  CompressedSortwork(SortworkFile* file, CompressedSortworkReadBufferPool* pool);
  virtual ~CompressedSortwork();
  CompressedSortwork(const CompressedSortwork&) = delete;
  CompressedSortwork& operator=(const CompressedSortwork&) = delete;

  int initialize();
  void write(SortworkRequest* request);
  void read(SortworkRequest* request);
  void endReadPass();
  void getError(int* code, int* step) const {
    *code = libraryCode_;
    *step = failingStep_;
  }
  uint64_t blocksWritten() const { return blocksWritten_; }
  CompressedSortworkReadBufferPool* pool() const { return pool_; }
  double bytesUsed() const {
    return static_cast<double>(blocksWritten_) * static_cast<double>(ioBlock_) +
           static_cast<double>(used_);
  }

 private:
  using Index = std::map<double, CompressedRangeEntry>;

  // One step of the compressor in finish mode into the staging buffer's free space; false on a
  // failure (recorded). *ended: the request's stream is complete.
  bool compressStep(const unsigned char** in, int64_t* inLeft, int64_t* produced, bool* ended);
  // Writes length bytes of the staging buffer at the file offset; 42 or the failure's status.
  int writeRaw(const unsigned char* data, int64_t length, uint64_t offset);
  // Moves the staging buffer to the file (the partial last block stays staged); 42 or a status.
  int flush();
  void fail(int status, int code, int step);
  // fail, for a reader that does not hold the lock.
  void failUnlocked(int status, int code, int step) {
    std::lock_guard<std::mutex> hold(lock_);
    fail(status, code, step);
  }
  // Drops the entries of ranges that overlap the uncompressed positions [start, start + length):
  // the sort core gave their space back, so they are never read again.
  void dropOverlapping(double start, double length);
  void dropEntry(Index::iterator at);
  void insertEntry(double start, const CompressedRangeEntry& entry);
  // Inflates n bytes of the entry into out; 42 or a status.
  int readRange(CompressedRangeEntry* entry, unsigned char* out, int64_t n, int32_t* err);
  int load(CompressedRangeEntry* entry, uint64_t offset, int32_t* err);
  void leaveBlock(CompressedRangeEntry* entry);
  void finishEntry(CompressedRangeEntry* entry);

  SortworkFile* file_;                       // borrowed; its descriptor is the real file
  GzipParallelCompressor* parallel_;         // owned, or none
  GzipWrapper* single_;                      // owned, or none; one of the two after set-up
  Index index_;
  std::vector<Index::node_type> spareNodes_;  // erased entries, reused by later writes
  CompressedSortworkFileSegment* segment_;   // owned
  CompressedSortworkReadBufferPool* pool_;   // shared
  int64_t ioBlock_;
  int64_t blockSize_;
  unsigned char* staging_;                   // large-block area; none once the file is full
  int64_t stagingSize_;
  int64_t used_;                             // bytes in the staging buffer
  uint64_t blocksWritten_;                   // whole I/O blocks of final data in the file
  uint64_t flushedEnd_;                      // bytes of data in the file (staged ones not)
  int32_t status_;                           // 42 while sound
  int32_t libraryCode_;
  int32_t failingStep_;
  int32_t failed_;
  int32_t level_;
  int32_t hasLimit_;
  double limit_;                             // the process's file-size limit in bytes
  int32_t fileFull_;
  CompressionConcurrencyOfVarnholt concurrency_;
  // Reads of different ranges run at once on several I/O workers, writes on the device's worker.
  // The lock guards everything but a range's own inflation: the index, the block cache and the
  // blocks' booking, the staging buffer, the file's positions and the failure. A range's own
  // fields are used by the one request that reads it (the sort core has one read of a string in
  // flight at a time), and a cached block's bytes are never written while ranges read them.
  std::mutex lock_;
};

namespace {

int64_t roundUp(int64_t n, int64_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

// ---- block cache ----

int CompressedSortworkFileSegment::readBlock(int fd, uint64_t number, uint64_t from,
                                             uint64_t dataEnd, SortworkReadBuffer* buffer,
                                             int32_t* err) {
  int64_t got = 0;
  int32_t status = 42;
  const double position = static_cast<double>(number) * static_cast<double>(blockSize_) + 1;
  // A block is read to its end: a short answer is the end of the file.
  int64_t total = static_cast<int64_t>(from);
  while (total < blockSize_) {
    if (vh_read_fd(fd, buffer->data + total, blockSize_ - total,
                   position + static_cast<double>(total), &got, &status, err) == 0) {
      return status;
    }
    if (got == 0) break;
    total += got;
  }
  // Padding behind the data of a partial last block is no data: the block counts only its data.
  const uint64_t first = number * static_cast<uint64_t>(blockSize_);
  const uint64_t data = dataEnd > first ? dataEnd - first : 0;
  buffer->valid = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(total), data));
  return 42;
}

int CompressedSortworkFileSegment::getBlock(int fd, uint64_t number, uint32_t needed,
                                            uint64_t dataEnd, SortworkReadBuffer** buffer,
                                            int32_t* err) {
  SortworkReadBuffer* found = nullptr;
  for (const Cached& c : cached_) {
    if (c.number == number) found = c.buffer;
  }
  if (found == nullptr) {
    found = pool_->getBuffer();
    cached_.push_back({number, found});
  }
  *buffer = found;
  if (found->valid >= needed) return 42;
  // The block was read before the file grew into it (or not at all): only the bytes behind its
  // valid ones are read, so ranges inflating from the front of the block meanwhile (on other
  // threads) never see their bytes written.
  int status = readBlock(fd, number, found->valid, dataEnd, found, err);
  if (status != 42) return status;
  return found->valid >= needed ? 42 : kStatusEof;
}

void CompressedSortworkFileSegment::releaseIfConsumed(SortworkReadBuffer* buffer) {
  if (buffer->valid != static_cast<uint32_t>(blockSize_) || buffer->consumed < buffer->valid) {
    return;
  }
  for (size_t i = 0; i < cached_.size(); ++i) {
    if (cached_[i].buffer == buffer) {
      cached_[i] = cached_.back();
      cached_.pop_back();
      pool_->putBuffer(buffer);
      return;
    }
  }
  vhinterr("CSWSEG", 1);
}

void CompressedSortworkFileSegment::clear() {
  for (const Cached& c : cached_) pool_->putBuffer(c.buffer);
  cached_.clear();
}

// ---- set-up and tear-down ----

CompressedSortwork::CompressedSortwork(SortworkFile* file, CompressedSortworkReadBufferPool* pool)
    : file_(file),
      parallel_(nullptr),
      single_(nullptr),
      segment_(nullptr),
      pool_(pool),
      ioBlock_(std::max<int64_t>(file->blockSize, 1)),
      blockSize_(compressedsortwork_block_size(std::max<int64_t>(file->blockSize, 1))),
      staging_(nullptr),
      stagingSize_(0),
      used_(0),
      blocksWritten_(0),
      flushedEnd_(0),
      status_(42),
      libraryCode_(0),
      failingStep_(0),
      failed_(0),
      level_(compressedsortwork_compression_level()),
      hasLimit_(0),
      limit_(0),
      fileFull_(0) {}

CompressedSortwork::~CompressedSortwork() {
  if (parallel_ != nullptr) parallel_->end();
  delete parallel_;
  if (single_ != nullptr) single_->endCompression();
  delete single_;
  // The pool frees what the ranges and the cache still hold when it is released.
  delete segment_;
  if (staging_ != nullptr) {
    void* p = staging_;
    vhfrmea(&p);
  }
}

int CompressedSortwork::initialize() {
  segment_ = new CompressedSortworkFileSegment(blockSize_, pool_);
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_page_aligned_allocator();
  if (allocator == nullptr) vhinterr("CSWINIT", 1);
  parallel_ = GzipParallelCompressor::create(level_, vhactivityscheduler_get(), &concurrency_,
                                             allocator);
  if (parallel_ != nullptr) {
    bool failed = false;
    int code = 0;
    parallel_->start(failed, code);
    if (failed) {
      delete parallel_;
      parallel_ = nullptr;
      fail(kMsgWorkCompressionFailed, code, kStepSetUp);
    }
  } else {
    single_ = new GzipWrapper(level_);
    single_->setChecksum(false);
    const int code = single_->initCompression(false);
    if (code < 0) {
      delete single_;
      single_ = nullptr;
      fail(kMsgWorkCompressionFailed, code, kStepSetUp);
    }
  }
  if (failed_ == 0) {
    stagingSize_ = std::max<int64_t>(kStagingBytes / ioBlock_ * ioBlock_, ioBlock_);
    staging_ = static_cast<unsigned char*>(vhgtmea(stagingSize_));
    used_ = 0;
  }
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) vhinterr("CSWINIT", 2);
  if (limit.rlim_cur != RLIM_INFINITY) {
    hasLimit_ = 1;
    limit_ = static_cast<double>(limit.rlim_cur);
  }
  return status_;
}

void CompressedSortwork::fail(int status, int code, int step) {
  failed_ = 1;
  status_ = status;
  libraryCode_ = code;
  failingStep_ = step;
}

// ---- writing ----

bool CompressedSortwork::compressStep(const unsigned char** in, int64_t* inLeft,
                                      int64_t* produced, bool* ended) {
  int64_t space = stagingSize_ - used_;
  unsigned char* out = staging_ + used_;
  if (parallel_ != nullptr) {
    int64_t outLength = space;
    int64_t before = *inLeft;
    bool keepGoing = true;
    bool failed = false;
    int code = 0;
    parallel_->compress(*in, *inLeft, false, out, outLength, keepGoing, failed, code);
    *in += before - *inLeft;
    *produced = space - outLength;
    if (failed) {
      fail(kMsgWorkCompressionFailed, code, kStepCompression);
      return false;
    }
    // The stream is complete once all input is taken and the output left room.
    *ended = *inLeft == 0 && outLength > 0;
    if (*ended) parallel_->restart();
    return true;
  }
  uint64_t inLength = static_cast<uint64_t>(*inLeft);
  uint64_t outLength = static_cast<uint64_t>(space);
  const int code = single_->compress(*in, inLength, out, outLength, false);
  *in += static_cast<uint64_t>(*inLeft) - inLength;
  *inLeft = static_cast<int64_t>(inLength);
  *produced = space - static_cast<int64_t>(outLength);
  if (code < 0 && code != Z_BUF_ERROR) {
    fail(kMsgWorkCompressionFailed, code, kStepCompression);
    return false;
  }
  *ended = code == Z_STREAM_END;
  // Every request begins a new stream: the state is reset, not made anew.
  if (*ended && single_->resetCompression() != Z_OK) {
    fail(kMsgWorkCompressionFailed, code, kStepCompression);
    return false;
  }
  return true;
}

int CompressedSortwork::writeRaw(const unsigned char* data, int64_t length, uint64_t offset) {
  int64_t done = 0;
  while (done < length) {
    int64_t written = 0;
    int32_t err = 0;
    const int status = vh_write_chunk(file_->fd, data + done, length - done,
                                      static_cast<double>(offset + done) + 1, &written, &err);
    if (status != 42) {
      if (err == EINTR) continue;
      if (err == ENOSPC) return kStatusDeviceFull;
      // The limit was checked before the write: another limit (the file system's) is met.
      if (err == EFBIG) return kStatusSizeLimit;
      return kStatusWriteFailed;
    }
    if (written == 0) return kStatusDeviceFull;
    done += written;
  }
  return 42;
}

int CompressedSortwork::flush() {
  if (used_ == 0 || staging_ == nullptr) return 42;
  const int status = writeRaw(staging_, roundUp(used_, ioBlock_),
                              blocksWritten_ * static_cast<uint64_t>(ioBlock_));
  if (status != 42) {
    fail(status, 0, 0);
    return status;
  }
  const int64_t whole = used_ / ioBlock_;
  blocksWritten_ += static_cast<uint64_t>(whole);
  const int64_t partial = used_ - whole * ioBlock_;
  // The partial last block stays staged and is written again, in place, with what follows it.
  if (partial > 0 && whole > 0) {
    std::memmove(staging_, staging_ + whole * ioBlock_, static_cast<size_t>(partial));
  }
  used_ = partial;
  flushedEnd_ = blocksWritten_ * static_cast<uint64_t>(ioBlock_) + static_cast<uint64_t>(partial);
  return 42;
}

void CompressedSortwork::dropEntry(Index::iterator at) {
  CompressedRangeEntry& e = at->second;
  if (e.decompressor != nullptr) pool_->putDecompressor(e.decompressor);
  e.decompressor = nullptr;
  spareNodes_.push_back(index_.extract(at));
}

void CompressedSortwork::dropOverlapping(double start, double length) {
  auto at = index_.upper_bound(start);
  if (at != index_.begin()) {
    auto before = std::prev(at);
    if (before->first + before->second.length > start) at = before;
  }
  while (at != index_.end() && at->first < start + length) {
    auto next = std::next(at);
    dropEntry(at);
    at = next;
  }
}

void CompressedSortwork::insertEntry(double start, const CompressedRangeEntry& entry) {
  if (spareNodes_.empty()) {
    if (!index_.emplace(start, entry).second) vhinterr("CSWWRITE", 1);
    return;
  }
  Index::node_type node = std::move(spareNodes_.back());
  spareNodes_.pop_back();
  node.key() = start;
  node.mapped() = entry;
  if (!index_.insert(std::move(node)).inserted) vhinterr("CSWWRITE", 1);
}

void CompressedSortwork::write(SortworkRequest* request) {
  std::lock_guard<std::mutex> hold(lock_);
  request->done = 0;
  request->err = 0;
  if (fileFull_ != 0) {
    request->status = kStatusSizeLimit;
    return;
  }
  if (failed_ != 0) {
    request->status = status_;
    return;
  }
  const double start = request->position;
  const int64_t length = request->length;
  dropOverlapping(start, static_cast<double>(length));
  const uint64_t compressedStart = blocksWritten_ * static_cast<uint64_t>(ioBlock_) +
                                   static_cast<uint64_t>(used_);
  uint64_t compressedLength = 0;
  const unsigned char* in = request->buffer;
  int64_t inLeft = length;
  for (;;) {
    int64_t produced = 0;
    bool ended = false;
    if (!compressStep(&in, &inLeft, &produced, &ended)) {
      request->status = status_;
      return;
    }
    if (hasLimit_ != 0 &&
        static_cast<double>(blocksWritten_) * static_cast<double>(ioBlock_) +
                static_cast<double>(roundUp(used_ + produced, ioBlock_)) >
            limit_) {
      // The file would pass the size limit: what this step made is withdrawn, the ranges
      // written before stay readable, and the file takes no more.
      if (parallel_ != nullptr) {
        parallel_->end();
        delete parallel_;
        parallel_ = nullptr;
      } else {
        single_->endCompression();
        delete single_;
        single_ = nullptr;
      }
      const int status = flush();
      void* p = staging_;
      vhfrmea(&p);
      staging_ = nullptr;
      stagingSize_ = 0;
      used_ = 0;
      fileFull_ = 1;
      request->status = status == 42 ? kStatusSizeLimit : status;
      return;
    }
    used_ += produced;
    compressedLength += static_cast<uint64_t>(produced);
    if (used_ == stagingSize_) {
      const int status = writeRaw(staging_, stagingSize_,
                                  blocksWritten_ * static_cast<uint64_t>(ioBlock_));
      if (status != 42) {
        fail(status, 0, 0);
        request->status = status;
        return;
      }
      blocksWritten_ += static_cast<uint64_t>(stagingSize_ / ioBlock_);
      used_ = 0;
      flushedEnd_ = blocksWritten_ * static_cast<uint64_t>(ioBlock_);
    }
    if (ended) break;
  }
  if (length > 0) {
    CompressedRangeEntry entry{};
    entry.length = static_cast<double>(length);
    entry.compressedStart = compressedStart;
    entry.compressedLength = compressedLength;
    insertEntry(start, entry);
  }
  request->status = 42;
  request->done = length;
}

// ---- reading ----

int CompressedSortwork::load(CompressedRangeEntry* entry, uint64_t offset, int32_t* err) {
  const uint64_t inBlock = std::min<uint64_t>(static_cast<uint64_t>(blockSize_) - offset,
                                              entry->toConsume);
  SortworkReadBuffer* block = nullptr;
  const int status = segment_->getBlock(file_->fd, entry->blockNumber,
                                        static_cast<uint32_t>(offset + inBlock), flushedEnd_,
                                        &block, err);
  entry->block = block;
  entry->readPosition = block->data + offset;
  entry->available = status == 42 ? inBlock : 0;
  return status;
}

void CompressedSortwork::leaveBlock(CompressedRangeEntry* entry) {
  SortworkReadBuffer* block = entry->block;
  entry->block = nullptr;
  entry->available = 0;
  if (block != nullptr) {
    block->consumed += entry->blockConsumed;
    segment_->releaseIfConsumed(block);
  }
  entry->blockConsumed = 0;
}

void CompressedSortwork::finishEntry(CompressedRangeEntry* entry) {
  leaveBlock(entry);
  if (entry->decompressor != nullptr) pool_->putDecompressor(entry->decompressor);
  entry->decompressor = nullptr;
}

int CompressedSortwork::readRange(CompressedRangeEntry* entry, unsigned char* out, int64_t n,
                                  int32_t* err) {
  if (entry->produced == 0 && entry->block == nullptr && entry->decompressor == nullptr) {
    entry->toConsume = entry->compressedLength;
    entry->blockNumber = entry->compressedStart / static_cast<uint64_t>(blockSize_);
    std::lock_guard<std::mutex> hold(lock_);
    const int status =
        load(entry, entry->compressedStart % static_cast<uint64_t>(blockSize_), err);
    if (status != 42) return status;
  }
  while (n > 0) {
    if (entry->decompressor == nullptr) {
      if (entry->toConsume == 0) return kStatusEof;  // the range's streams hold less than it
      int code = Z_OK;
      entry->decompressor = pool_->getDecompressor(&code);
      if (entry->decompressor == nullptr) {
        failUnlocked(kMsgWorkDecompressionFailed, code, kStepDecompression);
        return kMsgWorkDecompressionFailed;
      }
    }
    uint64_t inLength = entry->available;
    uint64_t outLength = static_cast<uint64_t>(n);
    const int code = entry->decompressor->decompress(entry->readPosition, inLength, out, outLength);
    const uint64_t consumed = entry->available - inLength;
    const int64_t produced = n - static_cast<int64_t>(outLength);
    if ((code < 0 && code != Z_BUF_ERROR) ||
        (code == Z_BUF_ERROR && consumed == 0 && produced == 0 && entry->available > 0)) {
      failUnlocked(kMsgWorkDecompressionFailed, code, kStepDecompression);
      return kMsgWorkDecompressionFailed;
    }
    entry->toConsume -= consumed;
    entry->available -= consumed;
    entry->readPosition += consumed;
    entry->blockConsumed += static_cast<uint32_t>(consumed);
    out += produced;
    n -= produced;
    entry->produced += static_cast<double>(produced);
    if (code == Z_STREAM_END) {
      // A range may hold consecutive streams; the last one gives the decompressor back.
      if (entry->toConsume > 0) {
        const int reset = entry->decompressor->resetDecompression();
        if (reset != Z_OK) {
          failUnlocked(kMsgWorkDecompressionFailed, reset, kStepDecompression);
          return kMsgWorkDecompressionFailed;
        }
      } else {
        pool_->putDecompressor(entry->decompressor);
        entry->decompressor = nullptr;
      }
    }
    if (entry->available == 0 && entry->toConsume > 0) {
      std::lock_guard<std::mutex> hold(lock_);
      leaveBlock(entry);
      ++entry->blockNumber;
      const int status = load(entry, 0, err);
      if (status != 42) return status;
    } else if (consumed == 0 && produced == 0 && code != Z_STREAM_END) {
      // Neither input nor output moved: the compressed bytes end before the data.
      return kStatusEof;
    }
  }
  return 42;
}

void CompressedSortwork::read(SortworkRequest* request) {
  request->done = 0;
  request->err = 0;
  double position = request->position;
  unsigned char* out = request->buffer;
  int64_t wanted = request->length;
  while (wanted > 0) {
    Index::iterator at;
    CompressedRangeEntry* entry = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (failed_ != 0) {
        request->status = status_;
        return;
      }
      at = index_.upper_bound(position);
      if (at == index_.begin()) vhinterr("CSWREAD", 1);
      --at;
      entry = &at->second;
      // Only the range's current read position can be read: never another offset's bytes.
      if (position >= at->first + entry->length) vhinterr("CSWREAD", 2);
      if (position != at->first + entry->produced || entry->abandoned != 0) vhinterr("CSWREAD", 3);
      // Data still staged goes to the file before it is read.
      if (entry->compressedStart + entry->compressedLength > flushedEnd_) {
        if (flush() != 42) {
          request->status = status_;
          return;
        }
      }
    }
    // The range is inflated without the lock: other ranges are read meanwhile.
    const int64_t n = static_cast<int64_t>(
        std::min(static_cast<double>(wanted), entry->length - entry->produced));
    int32_t err = 0;
    const int status = readRange(entry, out, n, &err);
    if (status != 42) {
      request->status = status;
      request->err = err;
      request->done = request->length - wanted;
      return;
    }
    position += static_cast<double>(n);
    out += n;
    wanted -= n;
    request->done += n;
    if (entry->produced >= entry->length) {
      std::lock_guard<std::mutex> hold(lock_);
      finishEntry(entry);
      dropEntry(at);
    }
  }
  request->status = 42;
}

void CompressedSortwork::endReadPass() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [start, entry] : index_) {
    if (entry.block == nullptr && entry.decompressor == nullptr) continue;
    finishEntry(&entry);
    entry.abandoned = 1;
  }
  segment_->clear();
}

// ---- entry points ----

CompressedSortwork* compressedsortwork_create(SortworkFile* file,
                                              CompressedSortworkReadBufferPool* pool,
                                              int* status) {
  if (file == nullptr || pool == nullptr) vhinterr("CSWCREATE", 1);
  auto* sortwork = new CompressedSortwork(file, pool);
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("CSWCREATE", 2);
  collector->add(sortwork);
  pool->addUser();
  *status = sortwork->initialize();
  return sortwork;
}

void compressedsortwork_write(SortworkRequest* request) {
  request->file->compressed->write(request);
}

void compressedsortwork_read(SortworkRequest* request) { request->file->compressed->read(request); }

void compressedsortwork_end_read_pass(CompressedSortwork* sortwork) { sortwork->endReadPass(); }

void compressedsortwork_close(CompressedSortwork* sortwork) {
  if (sortwork == nullptr) return;
  sortwork->endReadPass();
  sortwork->pool()->removeUser();
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) vhinterr("CSWCLOSE", 1);
  collector->destroy(sortwork);
}

void compressedsortwork_get_error(const CompressedSortwork* sortwork, int* code, int* step) {
  sortwork->getError(code, step);
}

uint64_t compressedsortwork_get_blocks_written(const CompressedSortwork* sortwork) {
  return sortwork->blocksWritten();
}

double compressedsortwork_bytes_used(const CompressedSortwork* sortwork) {
  return sortwork->bytesUsed();
}

int compressedsortwork_compression_level() {
  const char* text = std::getenv("TLV_SORTWORK_COMPRESSION_LEVEL");
  if (text == nullptr || *text == '\0') return 1;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || value < 1 || value > 9) return 1;
  return static_cast<int>(value);
}

int64_t compressedsortwork_compression_memory() {
  int count = 0;
  if (!compression_concurrency_level(&count) || count <= 0) return 0;
  return 131072 * static_cast<int64_t>(count);
}
