// The plain read routine of engine files: inputs, pipes and sortwork files without an I/O
// package of their own.
#include "engine/sort/vhsrdis.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/api/vhperr.h"
#include "engine/execution/PeekDataBuffer.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfstreq.h"
#include "engine/sort/vhsrcin.h"

namespace {
constexpr int64_t kPeekStep = 10;  // bytes delivered from the peek buffer per transfer
}  // namespace

double vh_file_seek(EngineFile* file, double offset, int whence) {
  // A FIFO has no place to move to, so the offset asked for is answered as if it had been reached,
  // and currentPosition stays as it was.
  if (file->fileType == kFileFifo) return offset;
  const off_t result = lseek(file->descriptor, static_cast<off_t>(offset), whence);
  if (result == -1) return -1.0;
  // lseek counts from 0 and currentPosition from 1: a seek to offset 4096 leaves 4097, the
  // position of the next byte read.
  file->currentPosition = static_cast<double>(result) + 1.0;
  return static_cast<double>(result);
}

void vhsrdis(FileRequest* request) {
  EngineFile* file = request->file;
  // A request may come in partly done: with length 1000 and bytesDone 300, the loop reads 700
  // bytes to data + 300, starting at position + 300.
  uint64_t remaining = request->length - request->bytesDone;
  const double next = request->position + static_cast<double>(request->bytesDone);
  // A negative readEndPosition means the end is not known yet. With an end of 300, position 300 is
  // still read and 301 ends here without a system call.
  if (file->readEndPosition >= 0.0 && next > file->readEndPosition) {
    request->status = kRequestEndOfFile;
    return;
  }
  request->status = kRequestDone;
  // Requests that follow one another find currentPosition already at next and skip the seek.
  if (file->currentPosition != next && file->fileType != kFileFifo) {
    if (vh_file_seek(file, next - 1.0, SEEK_SET) < 0.0) {
      request->status = kRequestIoError;
      request->systemError = errno;
      return;
    }
  }
  char* cursor = request->data + request->bytesDone;
  while (request->status == kRequestDone && remaining > 0) {
    const auto wanted = static_cast<size_t>(vhfile_clamp_io_size(remaining, file));
    ssize_t got;
    // Tested again on each turn, because the take gets the pointer's address: once it is null, the
    // loop goes on with the descriptor.
    if (file->peekBuffer != nullptr) {
      auto** peek = reinterpret_cast<PeekDataBuffer**>(&file->peekBuffer);
      got = peekdatabuffer_take(peek, reinterpret_cast<unsigned char*>(cursor),
                                static_cast<int64_t>(wanted) < kPeekStep ? static_cast<int64_t>(wanted) : kPeekStep);
    } else {
      got = read(file->descriptor, cursor, wanted);
    }
    if (got < 0) {
      // An interrupted read delivered nothing: read again rather than end the input early.
      if (errno == EINTR) continue;
      request->status = kRequestReadError;
      request->systemError = errno;
    } else if (got == 0) {
      request->status = kRequestEndOfFile;
    } else {
      remaining -= static_cast<uint64_t>(got);
      cursor += got;
      file->currentPosition += static_cast<double>(got);
    }
    if (request->status != kRequestDone) {
      // The position of the last byte delivered: a request at position 1 for 1000 bytes that ends
      // after 300 has 700 remaining and gives 1 + 300 - 1 = 300.
      file->readEndPosition = request->position + static_cast<double>(request->length - remaining) - 1.0;
    }
  }
  request->bytesDone = request->length - remaining;
}

int vh_read_with_peek(int descriptor, const char* name, int32_t nameLength, PeekDataBuffer** peek,
                      unsigned char* buffer, int64_t length, int64_t* bytes) {
  int64_t done = 0;
  // Bytes of an earlier look are copied first, so the descriptor is asked only for those beyond
  // them.
  if (*peek != nullptr) done = peekdatabuffer_copy(peek, buffer, length);
  if (done < length) {
    // One read for the rest, as a look at the start needs no more than what is there.
    ssize_t got;
    do {
      got = read(descriptor, buffer + done, static_cast<size_t>(length - done));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      int err = errno;
      *bytes = done;
      vhmsg_queue(kMsgReadFailed, 1024, 2, kInsertText, name, nameLength, kInsertSystemError, &err, 4);
      return 0;
    }
    // Only the newly read bytes are appended, as the first done bytes came from the peek buffer
    // itself.
    peekdatabuffer_append(peek, buffer + done, got);
    done += got;
  }
  *bytes = done;
  return 1;
}
