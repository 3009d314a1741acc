// Block I/O for character devices: every read(2) returns one block and every write(2) makes one,
// while the engine goes on asking for any byte counts. The layer sits in the engine file's
// operations and holds a partial block between requests.
#pragma once

#include <cstdint>

struct EngineFile;
struct FileRequest;

struct BlockIoState {
  int32_t requestKind;   // 16 when made, then the kind of the last request served
  char* buffer;          // one block
  int64_t bufferSize;
  char* current;         // reading: next unread byte; writing: the buffer's start
  int64_t held;          // reading: bytes not yet delivered; writing: bytes not yet written
  int64_t blockSize;
  int32_t heldCount;
  void (*savedRead)(FileRequest*);
  void (*savedWrite)(FileRequest*);
  int (*savedClose)(EngineFile*);
  void (*savedAbandon)(EngineFile*, int);
};

// Puts the layer between the file and its operations (the file keeps the state).
void vhblockio_new(int64_t blockSize, EngineFile* file);
void vhblockioread(FileRequest* request);
void vhblockiowrite(FileRequest* request);
// Writes the held bytes as one short last block, then closes through the saved close; -1 when
// that block could not be written.
int vhblockio_close(EngineFile* file);
void vhblockio_abandon(EngineFile* file, int freeBuffer);
