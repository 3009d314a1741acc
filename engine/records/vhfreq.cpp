// File requests on engine files and the checks of finished writes and extends.
//
// Requests are started by vhfile_start_request, which runs them inline (or hands them to the
// file's I/O worker) and puts them on the invocation's started list; the checks here take them
// off again. A write that meets a full device or the file-size limit leaves a write limit on its
// file: later writes beyond it get the same status at once, until a retry clears it.
#include "engine/records/vhfreq.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhpftchk.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhopquery.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhqueue.h"
#include "engine/records/vhafopen.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhchkliv.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfstreq.h"
#include "engine/sort/vhsrdis.h"

namespace {

// Carries block transfers on engine files from their creation to their check. A write is built by
// vhfile_new_write, started through vhfile_start_request and kept on the invocation's started
// list; an extend goes through vhxtiss, which only does bookkeeping. The checks vhfwchk and
// vhfxchk first take the request off that list, waiting for a worker if need be, then turn its
// status into a return value or a raised message. vhfwrtp loops over the write check, asks the
// operator and restarts writes. Sequence numbers, the next position and the write limit are shared
// through the EngineFile.
constexpr int kMsgRequestIoFailed = 184;
constexpr int kMsgDiskFull = 201;
constexpr int kMsgSizeLimit = 520;
constexpr int kMsgTerminated = 380;
constexpr int kMsgCompression = 3104;
constexpr int kMsgTruncate = 737;

// Starts at 0 in each thread; a value set in one thread is not seen by another.
thread_local int32_t t_procedureState = 0;

// The message gets the path alone when the system error is 0, and the path plus the 4-byte error
// number otherwise, so a failure without an errno does not report error 0.
[[noreturn]] void raiseForFile(int number, const EngineFile* file, int systemError) {
  const int32_t error = systemError;
  if (error != 0) {
    vhperr_raise(number, 1024, 2, kInsertText, file->path, file->pathLength, kInsertSystemError,
                 &error, 4);
  }
  vhperr_raise(number, 1024, 1, kInsertText, file->path, file->pathLength);
}

// A helper program serves the file and has sent its start record.
bool helperStarted(const EngineFile* file) {
  return file->helper.helperKind != 4 && (file->helper.stateFlags & 1) != 0;
}

}  // namespace

// The zeroing is relied on later: a null listElement tells vhfile_request_taken that there is
// nothing to remove, and a bytesDone of 0 lets vhxtiss work out the grant.
FileRequest* vhfile_new_request() {
  auto* request = static_cast<FileRequest*>(vhgtmef(sizeof(FileRequest)));
  std::memset(request, 0, sizeof(FileRequest));
  return request;
}

void vh_free_request(FileRequest** request) {
  vhfrmef(reinterpret_cast<void**>(request));
}

void vhfile_request_started(FileRequest* request) {
  // The list element is kept in the request so that vhfile_request_taken can remove it without
  // searching the list.
  request->listElement = vhlist_append(vh_get_io_package(), request);
  request->complete = 1;
}

void vhfile_request_taken(FileRequest* request) {
  // A request of a worker-served file is finished only once its reply was processed in this
  // thread: until then the thread sleeps on the invocation's reply queue and processes what
  // comes (a spinning wait would contend for the queues' lock with the worker). Inline
  // requests are complete when they start.
  std::atomic_ref<int32_t> complete(request->complete);
  // The acquire load makes what was written before the complete mark visible here, so the status
  // and byte count may be read once it is nonzero.
  if (complete.load(std::memory_order_acquire) == 0) {
    // A pending stop request is looked at once, before the thread settles into waiting for
    // replies.
    vh_check_stop_request();
    while (complete.load(std::memory_order_acquire) == 0) vhprres();
  }
  if (request->listElement != nullptr) {
    vhlsdel(vh_get_io_package(), request->listElement);
    // Clearing the element keeps a second call for the same request from deleting a list node that
    // is already gone.
    request->listElement = nullptr;
  }
}

FileRequest* vhfile_new_write(EngineFile* file, uint64_t block, uint64_t length, char* data,
                              uint64_t callerValue) {
  FileRequest* request = vhfile_new_request();
  request->kind = kRequestWrite;
  request->file = file;
  request->data = data;
  request->length = length;
  request->callerValue = callerValue;
  request->writeForm = 0;
  if (block != 0) {
    // Blocks count from 1 and so do byte positions: with a block size of 4096, block 3 starts at 2
    // x 4096 + 1 = 8193.
    request->position = static_cast<double>(block - 1) * vh_block_size() + 1.0;
  } else {
    request->position = file->nextPosition;
  }
  // The next position moves when the write is made, not when it finishes, so several writes can be
  // made in a row before the first is started.
  file->nextPosition += static_cast<double>(length);
  return request;
}

FileRequest* vhfile_start_write(EngineFile* file, uint64_t block, uint64_t length, char* data,
                                uint64_t callerValue) {
  FileRequest* request = vhfile_new_write(file, block, length, data, callerValue);
  vhfile_start_request(request);
  return request;
}

FileRequest* vhfile_start_extend(EngineFile* file, double blocks, uint64_t callerValue) {
  FileRequest* request = vhfile_new_request();
  request->kind = kRequestExtend;
  request->file = file;
  request->callerValue = callerValue;
  request->extendAmount = blocks * vh_block_size();
  // Extends do not pass through vhfile_start_request, so the sequence number is taken here;
  // vhxtiss needs it for the file's completion counter.
  vhfile_take_sequence(request);
  vhxtiss(request);
  return request;
}

// Makes no system call: the grant is worked out from the file's size fields. With a largest size
// of 1000, a size of 900 and an amount of 300, the room is 100, so 100 bytes are granted with
// status 520. The file's size itself stays unchanged until vhfxchk adds the grant.
void vhxtiss(FileRequest* request) {
  EngineFile* file = request->file;
  if (request->extendAmount > std::ldexp(1.0, 64)) vhinterr("VHXTISS", 1);
  request->status = kRequestDone;
  if (request->bytesDone == 0) {
    // Room up to the file's largest size; an amount beyond it is granted only up to the room.
    const double room = file->largestSize - file->size;
    if (request->extendAmount <= room) {
      request->bytesDone = static_cast<uint64_t>(request->extendAmount);
    } else {
      // A file already at or past its largest size gets 0 bytes; converting a negative room to an
      // unsigned count would be undefined.
      request->bytesDone = room > 0 ? static_cast<uint64_t>(room) : 0;
      request->status = kRequestSizeLimit;
    }
  }
  file->completionCounter = request->sequence + 1;
  vhfile_request_started(request);
}

// A size limit is returned as a status, not raised, and the bytes granted still count. Block
// numbers are rounded down while the size takes every byte: 10000 bytes at a block size of 4096
// report 2 blocks extended but add 10000 to the size.
int vhfxchk(FileRequest* request, double* blocksExtended, double* totalBlocks) {
  vhfile_request_taken(request);
  EngineFile* file = request->file;
  if (request->status == kRequestIoError)
    raiseForFile(kMsgRequestIoFailed, file, request->systemError);
  const double unit = vh_block_size();
  *blocksExtended = std::floor(static_cast<double>(request->bytesDone) / unit);
  file->size += static_cast<double>(request->bytesDone);
  if (file->size / unit > std::ldexp(1.0, 64)) vhinterr("VHFXCHK", 1);
  *totalBlocks = std::floor(file->size / unit);
  // The status is copied first because the request is freed before the return.
  const int status = request->status;
  vh_free_request(&request);
  return status;
}

// Ownership depends on the result: after 42 or 2133 the request is freed, while after disk full or
// size limit it still belongs to the caller, off the started list, to be restarted or freed.
int vhfwchk(FileRequest* request) {
  vhfile_request_taken(request);
  EngineFile* file = request->file;
  switch (request->status) {
    case kRequestIoError:
      if (helperStarted(file) && request->systemError == EPIPE) {
        // The helper stopped reading: its completion record says why.
        vhpftchk(file, file->path, file->pathLength);
      }
      raiseForFile(kMsgRequestIoFailed, file, request->systemError);
    case kRequestDiskFull:
    case kRequestSizeLimit:
      // Only files without a tape hand these two statuses back; for a tape file they are raised as
      // messages at once.
      if (file->tape == nullptr) {
        // For a worker-served, uncompressed file the count of bytes done goes back to 0. Otherwise
        // a partial count stays in the request, and restart does not clear it either.
        if (file->workerServed != 0 && file->compressed == 0) request->bytesDone = 0;
        return request->status;
      }
      raiseForFile(request->status, file, request->systemError);
    case kRequestWarnings:
      vh_free_request(&request);
      return kRequestWarnings;
    case kRequestEndOfOutput:
      // Freed ahead of the raise, since control does not come back here afterwards.
      vh_free_request(&request);
      vhperr_raise(kMsgTerminated, 1024, 0);
    case kMsgCompression:
      if (file->compressedSortwork == nullptr) vhinterr("VHFWCHK", 1);
      vh_raise_not_built("not built: compressed work files");
    case kRequestDone:
      vh_free_request(&request);
      return kRequestDone;
    default:
      raiseForFile(request->status, file, request->systemError);
  }
}

int vhfwrtp(FileRequest* request) {
  for (;;) {
    // Fetched before the check, which may free the request. Once the check has answered 42 or
    // 2133, the request pointer must not be used again.
    EngineFile* file = request->file;
    const int status = vhfwchk(request);
    switch (status) {
      case kRequestDiskFull:
        if (vhperr_query_operator(kMsgDiskFull, 1024, 1, kInsertText, file->path,
                                  file->pathLength) > 0) {
          // The retry starts this same request again and puts it back in progress, so the loop
          // checks it afresh; a device that is still full leads to the question once more.
          vhfile_retry_writes(request);
          continue;
        }
        vh_free_request(&request);
        vhperr_raise(kMsgDiskFull, 1024, 1, kInsertText, file->path, file->pathLength);
      case kRequestDone:
      case kRequestWarnings:
        return status;
      case kRequestSizeLimit:
        vh_free_request(&request);
        vhperr_raise(kMsgSizeLimit, 1024, 1, kInsertText, file->path, file->pathLength);
      default:
        vhinterr("VHFWRTP", 1);
    }
  }
}

namespace {

// Both result fields must be cleared, or the next check could act on the failure of the earlier
// attempt. The request also takes a new sequence number when it starts.
void restart(FileRequest* request) {
  request->status = 0;
  request->systemError = 0;
  vhfile_start_request(request);
}

}  // namespace

void vhfile_retry_writes(FileRequest* request) {
  // Requests run inline here, so nothing is in progress once a check runs; with I/O workers the
  // wait would come first.
  EngineFile* file = request->file;
  // The write limit has to go before any restart, as writes beyond it would otherwise fail at once
  // with the old status.
  if (vhafopen_served_by_worker(file) != 0) {
    vhafrwub(file, 2);
  } else {
    vhfile_reset_write_limit(file);
  }
  EngineList* started = vh_get_io_package();
  bool restarted = false;
  // Counted once up front: restarted writes are appended to this same list, and without the bound
  // the loop could run on into them.
  int32_t remaining = vhlist_count(started);
  EngineListNode* node = vhlist_first(started);
  while (remaining-- > 0 && node != nullptr) {
    EngineListNode* next = vhlist_next(started, node);
    auto* other = static_cast<FileRequest*>(node->item);
    if (other->kind == kRequestWrite && other->file->device == file->device &&
        other->status == kRequestDiskFull) {
      // Listed writes that lie before this request in the same file go first. With this request at
      // 8193 and listed writes of the file at 4097 and 12289, the restart order is 4097, 8193,
      // 12289.
      if (!restarted && (other->file != file || other->position >= request->position)) {
        restart(request);
        restarted = true;
      }
      // Removed before the restart, which appends the request again; the following node was
      // already fetched, so the walk survives the deletion.
      vhlsdel(started, node);
      other->listElement = nullptr;
      restart(other);
    }
    node = next;
  }
  // Reached with nothing restarted when no listed write qualified or all that did lie earlier in
  // the file.
  if (!restarted) restart(request);
  // The request is checked again by the caller; it is back on the started list.
}

void vhfile_reset_write_limit(EngineFile* file) { vhfile_reset_limit(file, 2); }

// Positions count from 1, so -1.0 cannot be a real position and stands for no limit. The fields
// change inside the busy section, which is also left before the internal error is raised.
void vhfile_reset_limit(EngineFile* file, int which) {
  vhbusy_enter(4);
  if (which == 1) {
    file->readEndPosition = -1.0;
  } else if (which == 2) {
    file->writeLimitPosition = -1.0;
  } else {
    vhbusy_leave(4);
    vhinterr("VHSFRWUB", 1);
  }
  vhbusy_leave(4);
}

int vhfile_close_descriptor(EngineFile* file) {
  int result = 0;
  if (file->ownsDescriptor != 0) {
    if (file->tape != nullptr) vh_raise_not_built("not built: tape files");
    // A next position of at most 1 means that no write was made on the FIFO.
    if (file->fileType == kFileFifo && (file->access & kAccessWrite) != 0 &&
        file->nextPosition <= 1.0) {
      sleep(1);
    }
    result = close(file->descriptor);
    file->descriptor = -1;
  } else if (file->tape != nullptr) {
    vh_raise_not_built("not built: tape files");
  }
  if (result != 0 && file->closeErrorsIgnored != 0) result = 0;
  // The cut works by path and only after a successful close. With a current position of 8193 and
  // 1000 bytes of padding, the file keeps 8193 - 1000 - 1 = 7192 bytes. Both marks are then
  // cleared so that a later call does not cut again.
  if (result == 0 && (file->directPadding > 0 || file->cutAtClose != 0)) {
    vhfile_truncate(file->temporaryPath != nullptr ? file->temporaryPath : file->path,
                    file->objectIo, -static_cast<double>(file->directPadding),
                    file->currentPosition);
    file->directPadding = 0;
    file->cutAtClose = 0;
  }
  return result;
}

void vhfile_truncate(const char* path, void* objectIo, double adjustment, double position) {
  if (objectIo != nullptr) return;
  char* local = nullptr;
  const auto length = static_cast<int32_t>(std::strlen(path));
  vhparse_host_path(path, length, nullptr, &local, nullptr, nullptr);
  const int result = truncate(local, static_cast<off_t>(position + adjustment - 1.0));
  // Saved at once, because freeing the local path could change errno.
  const int32_t error = errno;
  vhfrmef(reinterpret_cast<void**>(&local));
  if (result != 0) {
    vhperr_raise(kMsgTruncate, 1024, 2, kInsertText, path, length, kInsertSystemError, &error, 4);
  }
}

double vhfile_seek(EngineFile* file, double offset, int whence) {
  if (file->objectIo != nullptr) return 0.0;
  if (vhafopen_served_by_worker(file) != 0) return vhaseek(file, offset, whence);
  vhbusy_enter(4);
  const double result = vh_file_seek(file, offset, whence);
  vhbusy_leave(4);
  return result;
}

void vhraise_with_errno(int number) {
  const int32_t error = errno;
  vhperr_raise(number, 1024, 1, kInsertInteger, &error, 4);
}

namespace {

// The file part of a file target and its definition, or none.
TargetFilePart* targetFile(OutputEntry* output, FileDefinition** definition) {
  *definition = nullptr;
  // Anything but target kind 2 with specification kind 1 gives no part. A part may still come back
  // with a null definition, so callers test both.
  if (output == nullptr || output->targetKind != 2 || output->targetSpecification == nullptr ||
      output->targetSpecification->specKind != 1) {
    return nullptr;
  }
  auto* part = static_cast<TargetFilePart*>(output->targetSpecification->specPart);
  if (part != nullptr) *definition = static_cast<FileDefinition*>(part->engineFile);
  return part;
}

constexpr uint32_t kFormatLineSequential = 12;

}  // namespace

void vhtlsoa(OutputEntry* output) {
  FileDefinition* definition = nullptr;
  TargetFilePart* part = targetFile(output, &definition);
  if (part == nullptr || definition == nullptr) return;
  if (part->organisation == 2) {
    // Organisation 2 ends here: dispositions 1 and 2 stay as they are, and the helper, device and
    // descriptor rules below do not apply.
    if (part->disposition == 0) part->disposition = 2;
    return;
  }
  if (output->targetSpecification->recordFormat == kFormatLineSequential) return;
  if (definition->helper.helperKind == 3) {
    switch (part->disposition) {
      case 0: definition->helper.modeCharacter = 'x'; break;
      case 1: definition->helper.modeCharacter = 'w'; break;
      case 2: definition->helper.modeCharacter = 'a'; break;
      default: vhinterr("VHTLSOA", 1);
    }
    // The mode character now carries the choice. A second call would find disposition 1 and turn
    // an 'x' or 'a' into 'w', so the set-up must run once per output.
    part->disposition = 1;
    return;
  }
  const FileDescriptorRecord* record = definition->descriptorRecord;
  // Without a descriptor record the target is treated as a regular file and keeps its disposition.
  const int32_t type = record != nullptr ? record->fileType : kFileRegular;
  if (type == kFileCharacterDevice || type == kFileBlockDevice || type == kFileFifo) {
    part->disposition = 1;
  }
  if (record != nullptr && record->descriptor != -1) {
    definition->exists[0] = 0;
    definition->exists[1] = 0;
  }
}

void vhtarget_set_append(OutputEntry* output) {
  FileDefinition* definition = nullptr;
  TargetFilePart* part = targetFile(output, &definition);
  if (part == nullptr || definition == nullptr || part->organisation == 2 ||
      output->targetSpecification->recordFormat == kFormatLineSequential) {
    return;
  }
  definition->appendMode = 2;
}

void vhfile_take_sequence(FileRequest* request) {
  // The request gets the value before the increment: with the counter at 5 it takes 5 and leaves
  // 6. Completion stores sequence + 1, also 6, so the two counters agree once the newest request
  // is done.
  request->sequence = request->file->requestCounter++;
}

FileRequest* vhfile_first_started(uint64_t* callerValue) {
  EngineList* started = vh_get_io_package();
  auto* request = static_cast<FileRequest*>(vhlist_item(started, vhlist_first(started)));
  // On an empty list the caller's variable is left untouched, so the returned pointer has to be
  // tested first.
  if (request != nullptr && callerValue != nullptr) *callerValue = request->callerValue;
  return request;
}

void* vhfile_first_second() {
  EngineList* second = vh_get_io_package2();
  return vhlist_item(second, vhlist_first(second));
}

void vh_set_procedure_state(int32_t state) { t_procedureState = state; }

int32_t vh_get_procedure_state() { return t_procedureState; }
