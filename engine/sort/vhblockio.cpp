// Block I/O for character devices.
#include "engine/sort/vhblockio.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"

namespace {

// Puts a blocking layer over an open file by replacing its read, write, close and markClosing
// routines and keeping the old ones in a state block. Requests of any length are turned into
// transfers of whole blocks, with the odd bytes held in one buffer between calls. The layer relies
// on the saved routines to advance the file's currentPosition. Close writes the last partial
// block, drops the buffer and then calls the saved close.
BlockIoState* stateOf(const EngineFile* file) {
  return static_cast<BlockIoState*>(file->characterBuffer);
}

// One transfer of one block through the saved routine, with a copy of the caller's request.
FileRequest blockTransfer(const FileRequest* request, char* data, int64_t length, double position) {
  // Working on a copy keeps the caller's request unchanged; the read and write routines carry
  // status, error and byte count back themselves.
  FileRequest copy = *request;
  copy.data = data;
  copy.length = static_cast<uint64_t>(length);
  copy.bytesDone = 0;
  copy.position = position;
  copy.status = 0;
  copy.systemError = 0;
  return copy;
}

// Held bytes are dropped but the buffer stays allocated; close frees it later.
void abandonLayer(EngineFile* file, int) { vhblockio_abandon(file, 0); }

}  // namespace

void vhblockio_new(int64_t blockSize, EngineFile* file) {
  auto* state = static_cast<BlockIoState*>(vhgtmef(sizeof(BlockIoState)));
  std::memset(state, 0, sizeof(BlockIoState));
  state->requestKind = 16;
  state->buffer = static_cast<char*>(vhgtmea(blockSize));
  state->bufferSize = blockSize;
  state->current = state->buffer;
  state->blockSize = blockSize;
  state->savedRead = file->read;
  state->savedWrite = file->write;
  state->savedClose = file->close;
  // The fallback routine lets vhblockio_abandon call savedAbandon without a null test.
  state->savedAbandon = file->markClosing != nullptr ? file->markClosing : vh_flag_set;
  file->characterBuffer = state;
  file->read = vhblockioread;
  file->write = vhblockiowrite;
  file->close = vhblockio_close;
  file->markClosing = abandonLayer;
}

void vhblockioread(FileRequest* request) {
  EngineFile* file = request->file;
  BlockIoState* state = stateOf(file);
  state->requestKind = request->kind;
  // The device is ahead of the caller by the held bytes: after a 4096-byte block of which 100 were
  // taken, position 100 plus 3996 held must equal 4096.
  if (file->readEndPosition < 0.0 &&
      request->position + static_cast<double>(state->held) != file->currentPosition) {
    vhinterr("VHBLOCKIOREAD", 1);
  }
  const auto length = static_cast<int64_t>(request->length);
  int64_t done = std::min(state->held, length);
  std::memcpy(request->data, state->current, static_cast<size_t>(done));
  state->current += done;
  state->held -= done;
  request->status = kRequestDone;
  request->systemError = 0;
  // Whole blocks go straight into the caller's memory. With 4096-byte blocks and 100 bytes held, a
  // request for 10000 takes those 100, two direct blocks and 1708 bytes of a buffered third,
  // leaving 2388 held.
  while (request->status == kRequestDone && length - done >= state->blockSize) {
    FileRequest block = blockTransfer(request, request->data + done, state->blockSize,
                                      file->currentPosition);
    state->savedRead(&block);
    done += static_cast<int64_t>(block.bytesDone);
    request->status = block.status;
    request->systemError = block.systemError;
  }
  // No bytes are held on entry, since done below length means the first copy used them all. A
  // transfer of 0 bytes ends the request short.
  while (request->status == kRequestDone && done < length) {
    FileRequest block =
        blockTransfer(request, state->buffer, state->blockSize, file->currentPosition);
    state->savedRead(&block);
    request->status = block.status;
    request->systemError = block.systemError;
    const auto got = static_cast<int64_t>(block.bytesDone);
    const int64_t take = std::min(got, length - done);
    std::memcpy(request->data + done, state->buffer, static_cast<size_t>(take));
    done += take;
    state->current = state->buffer + take;
    state->held = got - take;
    if (got == 0) break;
  }
  request->bytesDone = static_cast<uint64_t>(done);
}

void vhblockiowrite(FileRequest* request) {
  EngineFile* file = request->file;
  BlockIoState* state = stateOf(file);
  state->requestKind = request->kind;
  // Writes collect from the start of the buffer, so a read position inside it is an internal
  // error.
  if (state->current != state->buffer) vhinterr("VHBLOCKIOWRITE", 1);
  if (file->writeLimitPosition < 0.0 &&
      static_cast<double>(state->held) + file->currentPosition != request->position) {
    vhinterr("VHBLOCKIOWRITE", 2);
  }
  const auto length = static_cast<int64_t>(request->length);
  // With 4096-byte blocks and 100 bytes held, 9000 bytes split into 3996 that complete the block,
  // one direct block and 908 kept for later.
  int64_t done = std::min(state->blockSize - state->held, length);
  std::memcpy(state->buffer + state->held, request->data, static_cast<size_t>(done));
  state->held += done;
  request->status = kRequestDone;
  request->systemError = 0;
  if (state->held == state->blockSize) {
    FileRequest block =
        blockTransfer(request, state->buffer, state->blockSize, file->currentPosition);
    state->savedWrite(&block);
    request->status = block.status;
    request->systemError = block.systemError;
    state->held -= static_cast<int64_t>(block.bytesDone);
    if (state->held > 0) {
      std::memmove(state->buffer, state->buffer + block.bytesDone, static_cast<size_t>(state->held));
    }
  }
  while (request->status == kRequestDone && length - done >= state->blockSize) {
    FileRequest block = blockTransfer(request, request->data + done, state->blockSize,
                                      file->currentPosition);
    state->savedWrite(&block);
    done += static_cast<int64_t>(block.bytesDone);
    request->status = block.status;
    request->systemError = block.systemError;
  }
  if (request->status == kRequestDone && done < length) {
    std::memcpy(state->buffer + state->held, request->data + done,
                static_cast<size_t>(length - done));
    state->held += length - done;
    done = length;
  }
  // Only a write raises heldCount, so close does not flush bytes left over from reading. Bytes
  // still in the buffer are reported as done, so an error in writing them shows up at a later
  // write or at close.
  state->heldCount = static_cast<int32_t>(state->held);
  request->bytesDone = static_cast<uint64_t>(done);
}

int vhblockio_close(EngineFile* file) {
  BlockIoState* state = stateOf(file);
  if ((file->access & kAccessWrite) != 0 && state->heldCount > 0) {
    FileRequest last{};
    last.file = file;
    last.kind = kRequestWrite;
    last.data = state->buffer;
    last.length = static_cast<uint64_t>(state->heldCount);
    last.position = file->currentPosition;
    state->savedWrite(&last);
    if (last.status != kRequestDone) {
      errno = last.systemError;
      return -1;
    }
  }
  // The flag is saved around the abandon step so that savedClose sees the value it had before,
  // whatever savedAbandon does to it.
  const int32_t ignored = file->closeErrorsIgnored;
  vhblockio_abandon(file, 1);
  file->closeErrorsIgnored = ignored;
  return state->savedClose(file);
}

void vhblockio_abandon(EngineFile* file, int freeBuffer) {
  BlockIoState* state = stateOf(file);
  state->heldCount = 0;
  state->held = 0;
  if (freeBuffer != 0 && state->buffer != nullptr) {
    vhfrmea(reinterpret_cast<void**>(&state->buffer));
    state->current = nullptr;
  }
  state->savedAbandon(file, 0);
}
