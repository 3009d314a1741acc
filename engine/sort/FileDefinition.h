// The engine's definition record of one file of a source or target, as far as the byte I/O
// objects fill it: the object-backed defaults and the link to the object. The file layer keeps
// the rest of the record.
#pragma once

#include <cstdint>

class VarnholtObjectIO;
struct EngineFile;

struct FileDescriptorRecord {
  uint64_t inode;
  int32_t descriptor;  // -1: none
  int32_t reopen;
  int32_t fileType;
  uint64_t device;
};

struct FileDefinition {
  int32_t kind;              // 11 for definitions made by the engine
  const char* path;
  int32_t pathLength;
  int32_t accessFlags;       // bit 0 read (a source), bit 1 write (a target)
  int32_t compressionKind;   // 0 none, 1 gzip, 2 bzip2
  int32_t compressionLevel;
  int64_t compressionBlockSize;
  int32_t recordFormat;      // 100: not yet known
  int32_t recordFormat2;     // 100: not yet known
  FileDescriptorRecord* descriptorRecord;
  EngineFile* engineFile;    // the open engine file of the path, when there is one
  int32_t flags[3];
  char helperMode;           // 'u'
  int32_t helperKind;        // 4: no helper program
  int32_t helperWords[2];    // 3 and 3
  int32_t limits[3];         // -1, 0, -1
  int32_t largestTransfer;   // bytes of one transfer
  VarnholtObjectIO* objectIO;
};
