// The description of a named file that file objects read: its path, whether the process may
// read and write it, its status, and the engine file open on the same path.
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct EngineFile;

constexpr int32_t kFileDescriptionKind = 22;
constexpr int32_t kFileReadable = 1;
constexpr int32_t kFileWritable = 2;

struct FileDescription {
  int32_t kind;          // 22
  char* path;            // a NUL-terminated copy (general area)
  int32_t pathLength;
  int32_t access;        // kFileReadable and kFileWritable as the process may use the file
  struct stat status;
  EngineFile* openFile;  // the engine file open on the same path, or none
};

// Fills the record for the path. A file whose status cannot be read raises 139 (GATTR) with the
// system error at severity 1024.
void vh_describe_file(const char* path, int32_t length, FileDescription* record);
