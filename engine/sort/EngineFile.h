// The engine file record of a plain-file source or target, as far as the definitions read it.
#pragma once

#include <cstdint>

struct EngineFile {
  int32_t kind;              // the record's first word
  int32_t maxRecordLength;   // the longest record of the open file; 0 while not open
  double fileSize;           // bytes, from the file system when the file was opened
};
