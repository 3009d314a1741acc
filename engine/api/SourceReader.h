// The engine's source of chunks behind a caller-fed source.
#pragma once

#include <cstdint>

class SourceReader {
 public:
  virtual ~SourceReader() = default;
  // 1: a chunk, more may follow; 4: the last chunk; 0: failure (see errorCode).
  virtual int nextChunk(const void** chunk, int32_t* length) = 0;
  virtual void close() = 0;
  // The message number of the failure, 42 while there is none.
  virtual int errorCode() const = 0;
  // 1 while the source is usable; otherwise errorCode tells why.
  virtual int validate() = 0;
};
