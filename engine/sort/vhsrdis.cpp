// The plain read routine of engine files: inputs, pipes and sortwork files without an I/O
// package of their own.
#include "engine/sort/vhsrdis.h"

#include <errno.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/sort/EngineFile.h"
#include "engine/sort/vhfstreq.h"

double vhfile_lseek(EngineFile* file, double offset, int whence) {
  if (file->fileType == kFileFifo) return offset;
  const off_t result = lseek(file->descriptor, static_cast<off_t>(offset), whence);
  if (result == -1) return -1.0;
  file->currentPosition = static_cast<double>(result) + 1.0;
  return static_cast<double>(result);
}

void vhsrdis(FileRequest* request) {
  EngineFile* file = request->file;
  uint64_t remaining = request->length - request->bytesDone;
  const double next = request->position + static_cast<double>(request->bytesDone);
  if (file->readEndPosition >= 0.0 && next > file->readEndPosition) {
    request->status = kRequestEndOfFile;
    return;
  }
  request->status = kRequestDone;
  if (file->currentPosition != next && file->fileType != kFileFifo) {
    if (vhfile_lseek(file, next - 1.0, SEEK_SET) < 0.0) {
      request->status = kRequestIoError;
      request->systemError = errno;
      return;
    }
  }
  char* cursor = request->data + request->bytesDone;
  while (request->status == kRequestDone && remaining > 0) {
    const auto wanted = static_cast<size_t>(vhfile_clamp_io_size(remaining, file));
    const ssize_t got = read(file->descriptor, cursor, wanted);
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
      file->readEndPosition = request->position + static_cast<double>(request->length - remaining) - 1.0;
    }
  }
  request->bytesDone = request->length - remaining;
}
