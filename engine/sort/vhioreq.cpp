// I/O request blocks and the operations an I/O worker runs; see vhioreq.h.
#include "engine/sort/vhioreq.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhqueue.h"
#include "engine/api/vhshm.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhmrgbuf.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrdis.h"
#include "engine/sort/vhstep.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

// times() counts from an arbitrary start, so a single reading means nothing; the difference
// between the before and after fields is what can be used. The user time is that of the whole
// calling process.
void traceTicks(std::int64_t* clock, std::int64_t* cpu) {
  struct tms t {};
  *clock = static_cast<std::int64_t>(times(&t));
  *cpu = static_cast<std::int64_t>(t.tms_utime);
}

// Opens a worker-served file's path: a given descriptor is kept; O_DIRECT first when wanted,
// then without it.
void openForEngineFile(IoPart* part) {
  part->error = 0;
  if (part->givenDescriptor != -1) {
    part->descriptor = part->givenDescriptor;
  } else {
    part->descriptor = -1;
    // A failed O_DIRECT open is not reported: descriptor stays -1, the plain open below follows,
    // and direct drops to 0 to show how the file was really opened. Only the errno of that second
    // attempt reaches error.
    if (part->direct == 1) {
      part->descriptor = open(part->path, part->openFlags | O_DIRECT, part->openMode);
    }
    if (part->descriptor == -1) {
      part->direct = 0;
      part->descriptor = open(part->path, part->openFlags, part->openMode);
    }
    if (part->descriptor == -1) part->error = errno;
  }
  // The terminal test comes after errno has been saved, because isatty sets errno itself for a
  // file that is no terminal.
  part->terminal = part->descriptor >= 0 && isatty(part->descriptor) != 0 ? 1 : 0;
}

}  // namespace

IoRequest* vh_get_io_request() {
  // A pooled block already has its part. A new one takes two shared-memory areas, and the part
  // must be zeroed before the reset, which reads part->link to preserve it.
  IoRequest* block = vh_worker_pool_take_io();
  if (block == nullptr) {
    block = static_cast<IoRequest*>(vhgtshmf(sizeof(IoRequest)));
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    block->part = static_cast<IoPart*>(vhgtshmf(sizeof(IoPart)));
    std::memset(static_cast<void*>(block->part), 0, sizeof(IoPart));
  }
  vh_io_request_reset(block);
  return block;
}

void vh_free_io_request(IoRequest** block) {
  if (*block == nullptr) return;
  // The block goes back to the pool rather than being released. The caller's pointer is then
  // cleared, so a second call does nothing.
  vh_worker_pool_give_io(*block);
  *block = nullptr;
}

void vh_io_request_reset(IoRequest* block) {
  IoPart* part = block->part;
  // The link has to survive the clearing of the part, so it is saved first and put back
  // afterwards.
  IoRequest* link = part->link;
  std::memset(static_cast<void*>(part), 0, sizeof *part);
  part->link = link;
  // Zero is a valid descriptor, so the cleared fields must become -1. Otherwise openForEngineFile
  // would take givenDescriptor 0 as a file already open.
  part->descriptor = -1;
  part->givenDescriptor = -1;
  part->envelope.kind = kRequestIo;
  part->envelope.io = block;
  block->completed = 0;
}

void vh_start_io_request(WorkerRecord* worker, IoRequest* block) {
  IoPart* part = block->part;
  part->envelope.kind = kRequestIo;
  part->envelope.io = block;
  // The queue receives just the envelope; its io pointer leads back to the whole block.
  vh_queue_worker_request(worker->queue, &part->envelope);
}

// Carries out one read or write by the first route that is set: a sortwork transfer, then an input
// read, then a file request. The first two return early and time themselves with vhsw_ticks_now;
// the last uses the times() reading taken at the top. Each route leaves its elapsed ticks in its
// own request, not in the part.
void vhsrwisf(IoPart* part) {
  if (part->operation != kIoRead && part->operation != kIoWrite) vhinterr("VHSRWISF", 1);
  struct tms ignored {};
  const clock_t start = times(&ignored);
  if (part->transfer != nullptr) {
    const std::int64_t began = vhsw_ticks_now();
    if (part->operation == kIoRead) {
      vhsw_read_transfer(part->transfer);
    } else {
      vhsw_write_transfer(part->transfer);
    }
    part->transfer->ticks = vhsw_ticks_now() - began;
    return;
  }
  if (part->inputRead != nullptr) {
    InputRead* read = part->inputRead;
    const std::int64_t began = vhsw_ticks_now();
    vh_input_transfer(&read->request, read->descriptor, read->largestTransfer);
    read->request.elapsedTicks = vhsw_ticks_now() - began;
    return;
  }
  FileRequest* request = part->fileRequest;
  // The part's own engine file takes precedence; request->file is read only when the part names
  // none.
  EngineFile* file = part->engineFile != nullptr ? part->engineFile : request->file;
  if (part->operation == kIoRead) {
    file->read(request);
  } else {
    file->write(request);
  }
  request->elapsedTicks = static_cast<std::int64_t>(times(&ignored) - start);
}

// Runs the operation on the worker and leaves the outcome in the part. Open, close, seek and flush
// set error to 0 or errno, while reads and writes report through the request that vhsrwisf serves.
// An unknown operation is an internal error.
void vhsioreq(IoPart* part, StepTraceTable* trace) {
  switch (part->operation) {
    case kIoOpen:
      // A reply target selects the open with the given-descriptor and O_DIRECT handling; the plain
      // open below uses openFlags exactly as they stand.
      if (part->replyTarget != nullptr) {
        openForEngineFile(part);
        break;
      }
      part->descriptor = open(part->path, part->openFlags, part->openMode);
      part->error = part->descriptor < 0 ? errno : 0;
      part->terminal = part->descriptor >= 0 && isatty(part->descriptor) != 0 ? 1 : 0;
      break;
    case kIoClose:
      if (part->engineFile != nullptr) {
        // The engine file's package close routine.
        part->result = part->engineFile->close(part->engineFile);
        part->error = part->result != 0 ? errno : 0;
        part->argument = part->result;
        break;
      }
      part->result = close(part->file->fd);
      part->error = part->result != 0 ? errno : 0;
      part->argument = part->result;
      break;
    case kIoRead:
    case kIoWrite:
      // The two readings enclose the complete transfer, and a null trace table is allowed.
      if (trace != nullptr && trace->on != 0) traceTicks(&part->clockBefore, &part->cpuBefore);
      vhsrwisf(part);
      if (trace != nullptr && trace->on != 0) traceTicks(&part->clockAfter, &part->cpuAfter);
      break;
    case kIoSeek: {
      if (part->engineFile != nullptr) {
        // Engine file positions travel as doubles, exact for whole numbers up to 2^53, and a
        // negative one means failure. The lseek path signals failure with -1.
        const double at = vh_file_seek(part->engineFile, static_cast<double>(part->argument),
                                       part->secondArgument);
        part->position = static_cast<std::int64_t>(at);
        part->error = at < 0.0 ? errno : 0;
        break;
      }
      const off_t at = lseek(part->file->fd, static_cast<off_t>(part->argument), part->secondArgument);
      part->position = static_cast<std::int64_t>(at);
      part->error = at == static_cast<off_t>(-1) ? errno : 0;
      break;
    }
    case kIoFlush: {
      const int fd = part->engineFile != nullptr ? part->engineFile->descriptor : part->file->fd;
      // Here 1 means success and 0 failure, the reverse of the close operation, where a zero
      // result is success.
      part->result = fdatasync(fd) == 0 ? 1 : 0;
      part->error = part->result == 0 ? errno : 0;
      break;
    }
    case kIoClearLimit:
      if (part->engineFile != nullptr) {
        // The limits of an engine file change in the worker that serves its transfers.
        if (part->argument == 1) part->engineFile->readEndPosition = -1.0;
        // A value of -1.0 stands for no limit. Code 1 clears the read end and code 2 the write
        // limit; other codes change nothing.
        if (part->argument == 2) part->engineFile->writeLimitPosition = -1.0;
        break;
      }
      // A sortwork file has one limit, its write limit; both codes clear it.
      if (part->argument == 1 || part->argument == 2) part->file->writeLimit = -1;
      break;
    default:
      vhinterr("VHSIOREQ", 1);
  }
}

// Copies the last part of a file, less than one page, through a mapping. Position 1 stands for
// file byte 0: transferLength 4096, currentPosition 1 and remaining 4096 give offset 0. A return
// of 0 with *error 0 means ordinary reads must continue, and 0 with an errno means a call failed.
// On a return of 1 *error is not written.
int vh_read_file_tail(int fd, double transferLength, double currentPosition,
                      unsigned char* destination, std::int64_t* remaining, int* error) {
  const long page = sysconf(_SC_PAGESIZE);
  const auto offset =
      static_cast<std::int64_t>(transferLength + currentPosition - static_cast<double>(*remaining) - 1);
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    *error = errno;
    return 0;
  }
  const std::int64_t n = static_cast<std::int64_t>(status.st_size) - offset;
  // An offset beyond the end, or a tail of a page or more, is declined without an error and with
  // *remaining unchanged.
  if (n < 0 || n >= page) {
    *error = 0;
    return 0;
  }
  if (n == 0) return 1;
  // The mapping starts at the page that holds the offset; the tail lies within it.
  const std::int64_t pageStart = offset / page * page;
  void* map = mmap(nullptr, static_cast<size_t>(page), PROT_READ, MAP_SHARED, fd,
                   static_cast<off_t>(pageStart));
  if (map == MAP_FAILED) {
    *error = errno;
    return 0;
  }
  // Bytes of the tail past the mapped page (an offset not on a page boundary) are left to
  // ordinary reads.
  std::int64_t inPage = page - (offset - pageStart);
  // For offset 5000 in a file of 9000 bytes, n is 4000 but the page holds 3192 more bytes. Those
  // are copied, *remaining falls by 3192, and the return of 0 leaves 808 bytes to the caller.
  std::int64_t copy = n < inPage ? n : inPage;
  std::memcpy(destination, static_cast<unsigned char*>(map) + (offset - pageStart),
              static_cast<size_t>(copy));
  *remaining -= copy;
  munmap(map, static_cast<size_t>(page));
  if (copy < n) {
    *error = 0;
    return 0;
  }
  return 1;
}

int vhSortWorkReadCheck(SortworkRequest* request, int) {
  // The status is read only after the wait, since the transfer may still be running when the check
  // is called.
  vhsw_wait_transfer(request);
  return request->status;
}

MergeBufferEntry* vh_first_ready_buffer(MergeBufferSet* set) {
  if (set == nullptr) return nullptr;
  for (std::int32_t i = 0; i < set->count; ++i) {
    // An entry qualifies when no write is pending on it and its position has moved off the start
    // of its block. The lowest such index wins; a null set, or one where none qualifies, gives
    // null.
    MergeBufferEntry* e = &set->entries[i];
    if (e->pendingWrite == nullptr && e->position != e->block) return e;
  }
  return nullptr;
}
