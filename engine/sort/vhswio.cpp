// Sortwork writing and reading; see vhswio.h.
#include "engine/sort/vhswio.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/records/vhswris.h"
#include "engine/sort/CompressedSortwork.h"
#include "engine/sort/vhSwDirActivity.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhworker.h"

namespace {

// Besides 42, 11 and 520, these end up in request->status: 80 when a read meets the end of the
// file before the asked length, 81 when pread failed, 75 when pwrite failed. Of the three, vhswrdp
// returns only 80 to its caller and raises on the others.
constexpr int kStatusEof = 80;
constexpr int kStatusReadFailed = 81;
constexpr int kStatusWriteFailed = 75;
// Bounds the retry loop of vhsw_get_extent, which raises 209 once the attempts are used up.
constexpr int kGetExtentAttempts = 100000;

// SIGXFSZ is ignored while sortwork is written, so that a file size limit shows as EFBIG instead
// of ending the process; counted, so nested and concurrent writers restore it once.
std::mutex gSignalMutex;
// Both variables are guarded by gSignalMutex. A signal's action belongs to the whole process, so
// all writers share one count and one saved action.
int gIgnoreCount = 0;
struct sigaction gSavedAction {};

class IgnoreFileSizeSignal {
 public:
  IgnoreFileSizeSignal() {
    std::lock_guard<std::mutex> lock(gSignalMutex);
    // Only the step from 0 to 1 saves the old action. If a second writer saved too, it would store
    // SIG_IGN over it and the last destructor would restore the wrong action.
    if (gIgnoreCount++ == 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGXFSZ, &ignore, &gSavedAction);
    }
  }
  ~IgnoreFileSizeSignal() {
    std::lock_guard<std::mutex> lock(gSignalMutex);
    // Two overlapping writers take the count through 1, 2, 1, 0, and only the last one out
    // restores.
    if (--gIgnoreCount == 0) sigaction(SIGXFSZ, &gSavedAction, nullptr);
  }
  IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
  IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;
};

SortworkExtent* newExtent() {
  auto* e = static_cast<SortworkExtent*>(vhgtmef(sizeof(SortworkExtent)));
  std::memset(e, 0, sizeof(SortworkExtent));
  return e;
}

// vhfrmef gets the address of the local parameter, so the caller's own pointer keeps its old
// value; callers whose pointer lives on set it to null themselves.
void freeBlock(void* p) { vhfrmef(&p); }

// A file without a positive largestTransfer moves at most 4194304 bytes per call. An n of 0 gives
// 0, on which the read loop ends.
int64_t clampTransfer(const SortworkFile* file, int64_t n) {
  int64_t limit = file->largestTransfer > 0 ? file->largestTransfer : 4194304;
  return n < limit ? n : limit;
}

int fileNameLength(const SortworkFile* file) { return static_cast<int>(std::strlen(file->name)); }

// A failed transfer: its own message (the compression messages carry the library's code and the
// failing step), then 369 naming the file.
[[noreturn]] void raiseTransferFailure(SortworkFile* file, int status, int32_t err) {
  // Only these two statuses have a code and step to fetch from the compressed sortwork; another
  // failure of a compressed file is reported like that of a plain one, with the system error.
  if (file->compressed != nullptr &&
      (status == kMsgWorkCompressionFailed || status == kMsgWorkDecompressionFailed)) {
    int code = 0;
    int step = 0;
    compressedsortwork_get_error(file->compressed, &code, &step);
    vhmsg_queue(status, 1024, 2, kInsertInteger, &code, 4, kInsertInteger, &step, 4);
  } else {
    vhmsg_queue(status, 1024, 2, kInsertText, file->name, fileNameLength(file), kInsertSystemError,
                &err, 4);
  }
  vhperr_raise(kMsgWorkFileAccess, 1024, 1, kInsertText, file->name, fileNameLength(file));
}

// The worker a read of a compressed file runs on. Inflating is the costly part of such a read,
// and a merge reads many strings at once: the reads are dealt in turn over up to the compression
// concurrency's number of I/O workers (TLV_COMPRESSION_CONCURRENCY_LEVEL; 0 keeps them on the
// file's own worker). The compressed sortwork serves reads of different ranges at once.
WorkerRecord* inflationWorker(SortworkFile* file) {
  constexpr int32_t kMost = static_cast<int32_t>(sizeof file->inflationWorkers /
                                                 sizeof file->inflationWorkers[0]);
  // A count of 0 means the list was never built, because slot 0 always goes to the file's own
  // worker. Getting fewer workers than wanted is no error: the loop stops at the first null and
  // the reads share those obtained.
  if (file->inflationWorkerCount == 0) {
    int wanted = 0;
    if (!compression_concurrency_level(&wanted) || wanted < 1) wanted = 1;
    if (wanted > kMost) wanted = kMost;
    file->inflationWorkers[0] = file->ioWorker;
    file->inflationWorkerCount = 1;
    while (file->inflationWorkerCount < wanted) {
      WorkerRecord* made = vh_io_worker_for_device();
      if (made == nullptr) break;
      file->inflationWorkers[file->inflationWorkerCount++] = made;
    }
  }
  // With 3 workers, successive reads go to slots 0, 1, 2, 0. A worker whose state is not 0 is
  // passed over; after a full round without a usable one the file's own worker is returned, and
  // the state test in vhsw_start_transfer decides whether the read runs inline.
  for (int32_t tried = 0; tried < file->inflationWorkerCount; ++tried) {
    WorkerRecord* w = file->inflationWorkers[file->nextInflationWorker];
    file->nextInflationWorker = (file->nextInflationWorker + 1) % file->inflationWorkerCount;
    if (w != nullptr && w->state == 0) return w;
  }
  return file->ioWorker;
}

}  // namespace

// Takes space from existing free runs only and never extends a file. The string record is made
// after the extent is taken, so a return of 0 leaves *string as it was.
int vhsw_add_extent(uint64_t blocks, SortworkDirectorySet* d, SortworkString** string) {
  SortworkFile* file = nullptr;
  uint64_t first = 0;
  if (vhsw_take_extent(d, blocks, &file, &first) == 0) return 0;
  if (*string == nullptr) {
    *string = static_cast<SortworkString*>(vhgtmef(sizeof(SortworkString)));
    std::memset(*string, 0, sizeof(SortworkString));
  }
  SortworkExtent* e = newExtent();
  e->file = file;
  e->firstBlock = first;
  e->blocks = blocks;
  e->nextBlock = first;
  SortworkString* s = *string;
  // last is null exactly when the string has no extents; vhswrdp and vhswrcuw keep this true when
  // they empty a string, so appending works afterwards.
  if (s->last != nullptr) {
    s->last->next = e;
  } else {
    s->first = e;
  }
  s->last = e;
  ++s->extentCount;
  return 1;
}

// Appends one extent of the asked size, growing the sortwork files when no free run fits. It
// returns only with the extent in place; otherwise 209 or an error of a called method is raised.
void vhsw_get_extent(uint64_t blocks, SortworkDirectorySet* d, SortworkString** string) {
  if (vhsw_add_extent(blocks, d, string) == 1) return;
  // A need of this call's own: the run's sortwork need is not touched.
  SortworkSet local{0, d};
  SortworkSet* saved = d->owner;
  d->owner = &local;
  // Pending extensions are booked before each try, because space asked for earlier may already
  // satisfy the request. A successful extension does not prove that one run is long enough, so the
  // extent is tried again instead of assumed.
  for (int attempt = 0; attempt < kGetExtentAttempts; ++attempt) {
    vhsw_collect_extensions(&local);
    if (vhsw_add_extent(blocks, d, string) == 1) {
      d->owner = saved;
      return;
    }
    // vhsw_extend_files works toward the need of the set it is given, so the need must be at least
    // this request. It is raised again after vhsw_out_of_space so that each further extension
    // attempt starts with that minimum too.
    if (local.sortworkNeed < static_cast<double>(blocks)) local.sortworkNeed = static_cast<double>(blocks);
    while (vhsw_extend_files(static_cast<int64_t>(blocks), &local) != 42) {
      vhsw_out_of_space(&local);
      if (local.sortworkNeed < static_cast<double>(blocks)) local.sortworkNeed = static_cast<double>(blocks);
    }
  }
  d->owner = saved;
  vhperr_raise(kMsgWorkSpaceExhausted, 1024, 0);
}

void vhswrt(unsigned char* data, int64_t bytes, SortworkExtent* extent, SortworkRequest* request,
            SortworkDirectorySet* d) {
  vhswrt_start(data, bytes, extent, request, d);
  vhsw_wait_transfer(request);
}

// Starts writing one extent in whole blocks. With 65536-byte blocks, 100000 bytes make 2 blocks:
// length 131072 and padding 31072. The buffer must therefore be readable up to the rounded length.
// Buffer and request must both stay in place until vhsw_wait_transfer and vhsw_write_done are
// through with them.
void vhswrt_start(unsigned char* data, int64_t bytes, SortworkExtent* extent,
                  SortworkRequest* request, SortworkDirectorySet* d) {
  const int64_t bs = d->blockSize;
  uint64_t blocks = static_cast<uint64_t>((bytes + bs - 1) / bs);
  if (blocks != extent->blocks) vhinterr("VHSWRT", 1);
  std::memset(request, 0, sizeof *request);
  request->file = extent->file;
  request->buffer = data;
  request->length = static_cast<int64_t>(blocks) * bs;
  // Blocks and byte positions both count from 1: block 3 of 65536 bytes starts at position 131073.
  request->position = static_cast<double>(extent->firstBlock - 1) * static_cast<double>(bs) + 1;
  // The link is set before the transfer starts; vhsw_write_done and vhswrcuw find the extent by
  // this request's address.
  extent->request = request;
  extent->padding = static_cast<int32_t>(request->length - bytes);
  vhsw_start_transfer(request, kIoWrite);
}

void vhsw_start_transfer(SortworkRequest* request, int32_t operation) {
  SortworkFile* file = request->file;
  // The asked flags, not the pointers, tell whether a worker was requested, since the answer may
  // be null and must not be asked for again. Files on one device share the worker the first of
  // them obtained.
  if (file->ioWorkerAsked == 0) {
    file->ioWorkerAsked = 1;
    SortworkDevice* device = file->device;
    if (device != nullptr && device->ioWorkerAsked != 0) {
      file->ioWorker = device->ioWorker;
    } else {
      file->ioWorker = vh_io_worker_for_device();
      if (device != nullptr) {
        device->ioWorkerAsked = 1;
        device->ioWorker = file->ioWorker;
      }
    }
  }
  // A null io marks a transfer that ran inline; vhsw_wait_transfer then returns at once, so
  // callers use the same start and wait calls in both cases.
  request->io = nullptr;
  WorkerRecord* worker = file->ioWorker;
  if (worker != nullptr && worker->state == 0 && operation == kIoRead &&
      file->compressed != nullptr) {
    worker = inflationWorker(file);
  }
  // Without a usable worker the transfer completes here, before the return, and its elapsed ticks
  // are taken for the directory's write activity.
  if (worker == nullptr || worker->state != 0) {
    int64_t start = vhsw_ticks_now();
    if (operation == kIoWrite) {
      vhsw_write_transfer(request);
    } else {
      vhsw_read_transfer(request);
    }
    request->ticks = vhsw_ticks_now() - start;
    return;
  }
  IoRequest* block = vh_get_io_request();
  block->part->operation = operation;
  block->part->transfer = request;
  request->io = block;
  vh_start_io_request(worker, block);
}

void vhsw_wait_transfer(SortworkRequest* request) {
  if (request->io == nullptr) return;
  vh_wait_worker_request(request->io);
  vh_free_io_request(&request->io);
}

// Must follow vhsw_wait_transfer, as it reads the request's result. On success the extent may be
// merged into a neighbour and its record freed, so extent pointers held by the caller are no
// longer valid afterwards.
int vhsw_write_done(SortworkDirectorySet* d, SortworkString* string, SortworkRequest* request) {
  SortworkExtent* e = string->first;
  while (e != nullptr && e->request != request) e = e->next;
  if (e == nullptr) vhinterr("VHSWWD", 1);
  // Set even for a failed write. Such an extent keeps its request link, which lets vhswrcuw find
  // it and bars it from merging.
  e->writtenBlocks = e->blocks;
  vhsw_note_write(d, e->file, static_cast<uint32_t>(request->status),
                  static_cast<double>(request->ticks), static_cast<double>(request->done));
  if (request->status != 42) return request->status;
  e->request = nullptr;
  vhsw_merge_extents(d, string, &e);
  return 42;
}

// A full device or a size limit is recovered by writing the data elsewhere; any other failure is
// raised. On return the string no longer refers to the request, so the caller may reuse or drop
// it.
void vhsw_check_write(SortworkDirectorySet* d, SortworkString* string, SortworkRequest* request) {
  int status = vhsw_write_done(d, string, request);
  if (status == 42) return;
  if (status == static_cast<int>(kSwDeviceFull) || status == static_cast<int>(kSwSizeLimit)) {
    vhswrcuw(d, string, status, request);
    return;
  }
  raiseTransferFailure(request->file, status, request->err);
}

// Moves the data of a failed extent to new space while keeping its place in the string. The extent
// is cut out, the string is ended before it, a replacement is appended and written, and the later
// extents are hooked on again. If the replacement fails with 11 or 520 too, the loop repeats with
// that extent. The data is written from the request's buffer again, so the buffer must still hold
// it.
void vhswrcuw(SortworkDirectorySet* d, SortworkString* string, int status,
              SortworkRequest* request) {
  const int64_t bs = d->blockSize;
  for (;;) {
    SortworkExtent* before = nullptr;
    SortworkExtent* e = string->first;
    while (e != nullptr && e->request != request) {
      before = e;
      e = e->next;
    }
    if (e == nullptr) vhinterr("VHSWRCUW", 2);
    if (request->length != static_cast<int64_t>(e->blocks) * bs) vhinterr("VHSWRCUW", 1);
    // Recovers the byte count before rounding: a length of 131072 with padding 31072 gives 100000.
    int64_t dataLength = request->length - e->padding;
    unsigned char* data = request->buffer;
    // Cut the file at the failed extent: its blocks and all free space behind them are held back
    // until the files are reactivated, and the file is retired.
    SortworkFile* file = e->file;
    // A file that reached its size limit gives its directory back for a new file, unless not
    // even its first extent could be written: a new file there would fail the same way.
    if (status == static_cast<int>(kSwSizeLimit) && e->firstBlock == 1) file->place = nullptr;
    uint64_t held = 0;
    vh_sw_cut_file(file, e->firstBlock, e->blocks, static_cast<uint32_t>(status), d, &held);
    // Detach the extents after the failed one; the string ends before it for now.
    SortworkExtent* kept = e->next;
    // The later extents must be off the list while space is sought, because vhsw_get_extent
    // appends at the end and the new extent has to come directly after before.
    int32_t keptCount = 0;
    for (SortworkExtent* k = kept; k != nullptr; k = k->next) ++keptCount;
    if (before != nullptr) {
      before->next = nullptr;
    } else {
      string->first = nullptr;
    }
    string->last = before;
    string->extentCount -= keptCount + 1;
    freeBlock(e);
    SortworkString* s = string;
    vhsw_get_extent(static_cast<uint64_t>((dataLength + bs - 1) / bs), d, &s);
    SortworkExtent* fresh = string->last;
    vhswrt(data, dataLength, fresh, request, d);
    status = vhsw_write_done(d, string, request);
    // Read from the string again instead of using fresh: a successful vhsw_write_done may have
    // merged fresh into the extent before it and freed it.
    SortworkExtent* tail = string->last;
    tail->next = kept;
    string->extentCount += keptCount;
    // With extents hooked on behind, last must move to their end; with none, the replacement is
    // already last.
    if (kept != nullptr) {
      SortworkExtent* last = kept;
      while (last->next != nullptr) last = last->next;
      string->last = last;
    }
    if (status == 42) return;
    if (status != static_cast<int>(kSwDeviceFull) && status != static_cast<int>(kSwSizeLimit)) {
      raiseTransferFailure(request->file, status, request->err);
    }
  }
}

// Joins an extent with its neighbours in the string when they also adjoin in the same file, so
// that reads can be longer. *extent is set to the surviving record. Blocks 1 to 4 and 5 to 8 join,
// as 1 + 4 = 5, provided largestMergedExtent is at least 8.
void vhsw_merge_extents(SortworkDirectorySet* d, SortworkString* string, SortworkExtent** extent) {
  // Both sides must be written and free of a request: an outstanding or failed write is looked up
  // through its extent's request link, which a merge would lose.
  auto mergeable = [d](const SortworkExtent* a, const SortworkExtent* b) {
    return a != nullptr && b != nullptr && a->writtenBlocks != 0 && b->writtenBlocks != 0 &&
           a->request == nullptr && b->request == nullptr && a->file == b->file &&
           a->firstBlock + a->blocks == b->firstBlock &&
           a->blocks + b->blocks <= static_cast<uint64_t>(d->largestMergedExtent);
  };
  auto join = [string](SortworkExtent* a, SortworkExtent* b) {
    a->blocks += b->blocks;
    a->writtenBlocks += b->writtenBlocks;
    // The padding lies at the end of the data, so the joined extent takes that of its second part.
    a->padding = b->padding;
    a->next = b->next;
    if (string->last == b) string->last = a;
    --string->extentCount;
    freeBlock(b);
  };
  // The list is singly linked, so the predecessor has to be found by a walk; it stays null for the
  // first extent.
  SortworkExtent* before = nullptr;
  for (SortworkExtent* x = string->first; x != nullptr && x != *extent; x = x->next) before = x;
  SortworkExtent* e = *extent;
  if (mergeable(before, e)) {
    join(before, e);
    e = before;
  }
  if (mergeable(e, e->next)) join(e, e->next);
  *extent = e;
}

// Counts written blocks, so an extent with its write outstanding counts 0 and a partly read one
// counts what is left. A null string gives 0.
uint64_t vhsw_largest_extent(const SortworkString* string) {
  uint64_t largest = 0;
  for (const SortworkExtent* e = string != nullptr ? string->first : nullptr; e != nullptr;
       e = e->next) {
    if (e->writtenBlocks > largest) largest = e->writtenBlocks;
  }
  return largest;
}

// Waits for the write but does not examine its result; vhsw_check_write has to follow, as in
// vhsw_write_string_bytes.
void vh_sortwork_write_reserved(unsigned char* data, int64_t bytes, SortworkRequest* request,
                                SortworkString** string, SortworkDirectorySet* d) {
  const int64_t bs = d->blockSize;
  vhsw_get_extent(static_cast<uint64_t>((bytes + bs - 1) / bs), d, string);
  vhswrt(data, bytes, (*string)->last, request, d);
}

void vhsw_write_string_bytes(unsigned char* data, int64_t bytes, SortworkDirectorySet* d,
                             SortworkString** string) {
  SortworkRequest request;
  vh_sortwork_write_reserved(data, bytes, &request, string, d);
  vhsw_check_write(d, *string, &request);
}

// One pwrite at a 1-based position, without moving the descriptor's own offset. It may write less
// than asked and still return 42, and EINTR comes back as a failure; vhsw_write_transfer loops for
// both.
int vh_write_chunk(int fd, const unsigned char* data, int64_t length, double position,
                   int64_t* written, int32_t* err) {
  ssize_t n = pwrite(fd, data, static_cast<size_t>(length), static_cast<off_t>(position - 1));
  if (n < 0) {
    *written = 0;
    *err = errno;
    return kStatusWriteFailed;
  }
  *written = n;
  *err = 0;
  return 42;
}

void vhsw_write_transfer(SortworkRequest* request) {
  IgnoreFileSizeSignal ignore;
  SortworkFile* file = request->file;
  if (file->compressed != nullptr) {
    compressedsortwork_write(request);
    return;
  }
  int64_t remaining = request->length - request->done;
  double x = request->position + static_cast<double>(request->done);
  const unsigned char* data = request->buffer + request->done;
  request->status = 42;
  while (request->status == 42 && remaining > 0) {
    // Written in pieces as plain outputs are (kBufferedWritePiece): a whole extent in one call
    // makes the kernel look for folios as large as the call.
    const int64_t n = std::min<int64_t>(clampTransfer(file, remaining),
                                        static_cast<int64_t>(kBufferedWritePiece));
    // The limit is tested on the start of each piece. A limit set by an earlier request also fails
    // this one without a system call, while writes starting at or below it are still tried.
    if (file->writeLimit >= 0 && x > file->writeLimit) {
      request->status = static_cast<int32_t>(file->writeLimitReason);
      break;
    }
    int64_t written = 0;
    int32_t err = 0;
    int status = vh_write_chunk(file->fd, data, n, x, &written, &err);
    if (status != 42) {
      if (err == EINTR) continue;
      if (err == ENOSPC) {
        // Setting the limit just below x makes the next round fail the test above: with x at
        // 1048577 the limit is 1048576, and the loop ends with the reason as status. Later writes
        // from there on get the same answer.
        file->writeLimit = x - 1;
        file->writeLimitReason = kSwDeviceFull;
        continue;
      }
      if (err == EFBIG || err == EINVAL) {
        file->writeLimit = x - 1;
        file->writeLimitReason = kSwSizeLimit;
        if (ftruncate(file->fd, static_cast<off_t>(x - 1)) != 0) {
          // The file keeps its bytes; the limit alone stops later writes.
        }
        continue;
      }
      request->status = status;
      request->err = err;
      break;
    }
    if (written == 0) {
      // No progress without an error: the device takes no more.
      file->writeLimit = x - 1;
      file->writeLimitReason = kSwDeviceFull;
      continue;
    }
    data += written;
    x += static_cast<double>(written);
    remaining -= written;
    file->nextPosition = x;
  }
  // Also correct after a failure: if 1048576 of 4194304 bytes were written, done is 1048576.
  request->done = request->length - remaining;
}

void vhsw_read_chunk(unsigned char* buffer, int64_t room, SortworkString* string, int64_t* bytes,
                     SortworkRequest* request) {
  vhsw_read_chunk_start(buffer, room, string, bytes, request);
  vhsw_wait_transfer(request);
}

// Reads the next part of the string's first extent and advances the extent at once, before the
// transfer has finished. *bytes is therefore the expected count of data bytes; vhswrdp must check
// the finished request. The string must have an extent.
void vhsw_read_chunk_start(unsigned char* buffer, int64_t room, SortworkString* string,
                           int64_t* bytes, SortworkRequest* request) {
  SortworkExtent* e = string->first;
  const int64_t bs = e->file->blockSize;
  int64_t left = static_cast<int64_t>(e->writtenBlocks) * bs;
  int64_t n;
  int64_t p;
  // While more remains than fits, only whole blocks are read and the padding stays for later. For
  // 4 blocks of 65536 with padding 31072 and room for 131072, the first read yields 131072 bytes
  // and the second 131072 - 31072 = 100000.
  if (room < left) {
    n = room / bs * bs;
    p = 0;
  } else {
    n = left;
    p = e->padding;
  }
  std::memset(request, 0, sizeof *request);
  request->file = e->file;
  request->buffer = buffer;
  request->length = n;
  request->position = static_cast<double>(e->nextBlock - 1) * static_cast<double>(bs) + 1;
  if (n > 0) vhsw_start_transfer(request, kIoRead);
  e->nextBlock += static_cast<uint64_t>(n / bs);
  e->padding -= static_cast<int32_t>(p);
  e->writtenBlocks -= static_cast<uint64_t>(n / bs);
  *bytes = n - p;
}

// Finishes a read after its wait: raises a failure, and drops the first extent once no blocks are
// left to read. With keep 0 the extent's blocks return to the free runs; otherwise only the record
// is freed and the blocks stay taken. When the last extent goes, the string is freed and *string
// becomes null.
int vhswrdp(SortworkDirectorySet* d, SortworkString** string, SortworkRequest* request, int keep) {
  int status = request->status;
  // A transfer may count as successful and still be short; that is treated as the end of the file.
  if (status == 42 && request->done < request->length) status = kStatusEof;
  if (status != 42 && status != kStatusEof) {
    raiseTransferFailure(request->file, status, request->err);
  }
  SortworkString* s = *string;
  SortworkExtent* e = s->first;
  if (keep != 0 && status == kStatusEof) e->writtenBlocks = 0;
  if (e->writtenBlocks > 0) return status;
  s->first = e->next;
  if (s->last == e) s->last = nullptr;
  --s->extentCount;
  if (keep == 0) {
    vhsw_release_read_extent(&e, d);
  } else {
    freeBlock(e);
  }
  if (s->first == nullptr) {
    freeBlock(s);
    *string = nullptr;
  }
  return status;
}

void vhsw_release_read_extent(SortworkExtent** extent, SortworkDirectorySet* d) {
  SortworkExtent* e = *extent;
  // Releases the whole extent from firstBlock, since nextBlock and writtenBlocks have moved with
  // the reads.
  vhsw_release_extent(e->file, e->firstBlock, e->blocks, d);
  freeBlock(e);
  *extent = nullptr;
}

// Retries EINTR itself, unlike vh_write_chunk. Reading 0 bytes counts as success here;
// vhsw_read_transfer turns it into status 80. status and err are set only on failure.
int vh_read_fd(int fd, unsigned char* buffer, int64_t length, double position, int64_t* bytes,
               int32_t* status, int32_t* err) {
  ssize_t n;
  do {
    n = pread(fd, buffer, static_cast<size_t>(length), static_cast<off_t>(position - 1));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *bytes = 0;
    *status = kStatusReadFailed;
    *err = errno;
    return 0;
  }
  *bytes = n;
  return 1;
}

void vhsw_read_transfer(SortworkRequest* request) {
  SortworkFile* file = request->file;
  if (file->compressed != nullptr) {
    compressedsortwork_read(request);
    return;
  }
  int64_t remaining = request->length - request->done;
  double x = request->position + static_cast<double>(request->done);
  unsigned char* out = request->buffer + request->done;
  request->status = 42;
  while (request->status == 42) {
    int64_t n = clampTransfer(file, remaining);
    // Nothing remains, so the loop ends with status 42; this test must come before the read, whose
    // 0 bytes would look like the end of the file.
    if (n == 0) break;
    int64_t got = 0;
    int32_t status = 42;
    int32_t err = 0;
    if (vh_read_fd(file->fd, out, n, x, &got, &status, &err) == 0) {
      request->status = status;
      request->err = err;
      break;
    }
    if (got == 0) {
      request->status = kStatusEof;
      break;
    }
    remaining -= got;
    out += got;
    x += static_cast<double>(got);
  }
  request->done = request->length - remaining;
  file->nextPosition = request->position + static_cast<double>(request->done);
}

void vhsw_raise_read_failure(SortworkFile* file, int32_t err) {
  raiseTransferFailure(file, kStatusReadFailed, err);
}

// Gives back the blocks of every extent, read or not, and frees the records. Nothing here waits
// for transfers, so none may still be running on the string.
void vhsw_discard_string(SortworkDirectorySet* d, SortworkString** string) {
  SortworkString* s = *string;
  if (s == nullptr) return;
  while (s->first != nullptr) {
    SortworkExtent* e = s->first;
    s->first = e->next;
    vhsw_release_extent(e->file, e->firstBlock, e->blocks, d);
    freeBlock(e);
  }
  freeBlock(s);
  *string = nullptr;
}
