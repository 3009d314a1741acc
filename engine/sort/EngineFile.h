// The engine file record of a plain-file source or target, as far as the definitions read it.
#pragma once

#include <cstdint>

struct EngineFile {
  int32_t kind;              // the record's first word
  int32_t maxRecordLength;   // the longest record of the open file; 0 while not open
  char* path;                // NUL-terminated
  int32_t pathLength;
  int32_t descriptor;        // -1 none
  int32_t ownsDescriptor;    // 1: the engine opened the descriptor and closes it
};

// The descriptor facts of a file definition: the open descriptor and what stat said of it.
// File types: 0 regular file, 1 character device, 2 block device, 3 FIFO, 4 directory, 5 other.
struct FileDescriptorRecord {
  uint64_t inode;
  int32_t descriptor;  // -1 none
  int32_t reopen;      // non-zero: the descriptor is not to be used as given
  int32_t fileType;
  uint64_t device;
};

// The definition record of one file, as far as the output side opens and prepares it.
struct FileDefinition {
  int32_t kind;
  char* path;                 // NUL-terminated
  int32_t pathLength;
  char* remoteName;
  int32_t remoteNameLength;
  int32_t access;             // bit 0 read, bit 1 write, bit 3 sortwork
  double size;                // bytes, when the definition was completed
  int32_t completed;
  int32_t exists[2];          // the path existed when the definition was completed
  double readableSize;        // the size again, 0 for a file that is not regular
  int32_t inputType;          // first record-format word; 100 not yet known
  int32_t recordFormat;       // second record-format word
  int32_t maxRecordLength;
  FileDescriptorRecord* descriptorRecord;
  int32_t deleteAtEnd;        // delete the file when the call fails
  int32_t createPrivate;      // new files get mode 0600
  int32_t appendMode;         // 0 replace (truncated on open), 2 append
  int32_t workerServed;
  int32_t terminal;           // the opened descriptor is a terminal
  int32_t directWanted;
  int32_t direct;             // 1 while the descriptor is open with O_DIRECT
};

