// The plain write routine of engine files.
#include "engine/records/vhswris.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "engine/api/vhsthdlr.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfstreq.h"
#include "engine/sort/vhsrdis.h"

// Writes what is left of a request in a loop of system calls that moves four running values
// together: bytes remaining, bytes written, the 1-based file position and the data cursor. Errors
// that set a limit or a broken-pipe mark go round the loop again, where the checks at its top turn
// them into a status or skip the output. Each way out of the loop leads to the vhrshdlr calls at
// the end, so the signal set-up is matched on failure too.
void vhswris(FileRequest* request) {
  EngineFile* file = request->file;
  // A write beyond the size limit must fail with EFBIG rather than end the process.
  vhsthdlr(SIGXFSZ, SIG_IGN);
  if (file->fileType == kFileFifo) vhsthdlr(SIGPIPE, SIG_IGN);
  uint64_t remaining = request->length - request->bytesDone;
  uint64_t padding = 0;
  if (file->direct != 0) {
    const auto unit = static_cast<uint64_t>(vh_block_size());
    // With a unit of 512 and 1000 bytes left, 1000 % 512 is 488 and the padding 24; the outer
    // modulus turns a full unit into 0 when the length already fits.
    padding = (unit - remaining % unit) % unit;
    remaining += padding;
  }
  double next = request->position + static_cast<double>(request->bytesDone);
  const char* cursor = request->data + request->bytesDone;
  uint64_t written = 0;
  request->status = kRequestDone;
  while (request->status == kRequestDone && remaining > 0) {
    uint64_t n = vhfile_clamp_io_size(remaining, file);
    if (file->direct == 0 && n > kBufferedWritePiece) n = kBufferedWritePiece;
    if (file->writeLimitPosition >= 0.0 && next > file->writeLimitPosition) {
      request->status = file->writeLimitStatus;
      break;
    }
    if (file->currentPosition != next && file->fileType != kFileFifo) {
      if (vh_file_seek(file, next - 1.0, SEEK_SET) < 0.0) {
        request->status = kRequestIoError;
        request->systemError = errno;
        break;
      }
    }
    if (file->brokenPipeSeen != 0 && file->ignoreBrokenPipe != 0) {
      written += n;
      remaining -= n;
      next += static_cast<double>(n);
      cursor += n;
      continue;
    }
    const ssize_t done = write(file->descriptor, cursor, static_cast<size_t>(n));
    if (done < 0) {
      const int error = errno;
      // Nothing has moved yet, so the same piece is tried again.
      if (error == EINTR) continue;
      if (error == ENOSPC) {
        // Set one below the failing position, so that the check at the loop's top finds next
        // beyond it and ends the request with the limit's status.
        file->writeLimitPosition = next - 1.0;
        file->writeLimitStatus = kRequestDiskFull;
        request->systemError = error;
        continue;
      }
      if (error == EFBIG || error == EINVAL) {
        file->writeLimitPosition = next - 1.0;
        file->writeLimitStatus = kRequestSizeLimit;
        request->systemError = error;
        if (ftruncate(file->descriptor, static_cast<off_t>(next - 1.0)) != 0) {
          // The limit stands even when the file cannot be cut back.
        }
        continue;
      }
      if (error == EPIPE && file->ignoreBrokenPipe != 0) {
        file->brokenPipeSeen = 1;
        continue;
      }
      request->status = error == EPIPE ? kRequestEndOfOutput : kRequestIoError;
      request->systemError = error;
      break;
    }
    written += static_cast<uint64_t>(done);
    remaining -= static_cast<uint64_t>(done);
    next += static_cast<double>(done);
    cursor += done;
    file->currentPosition = next;
  }
  // The padding may be among the bytes written: 1024 written for a length of 1000 count as 1000.
  request->bytesDone += written > request->length - request->bytesDone
                            ? request->length - request->bytesDone
                            : written;
  if (request->status == kRequestDone) file->directPadding = static_cast<int32_t>(padding);
  if (file->fileType == kFileFifo) vhrshdlr(SIGPIPE);
  vhrshdlr(SIGXFSZ);
}
