// A growable byte buffer with a ceiling, over memory it may or may not own.
#pragma once

#include <cstdint>

class WorkBuffer {
 public:
  // A buffer over data of the given size (not owned) that may grow up to maximumSize.
  WorkBuffer(unsigned char* data, uint32_t size, uint32_t maximumSize)
      : data_(data), size_(size), maximumSize_(maximumSize) {}
  ~WorkBuffer();

  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  // Replaces the data by a new allocation of newSize bytes, keeping the current bytes when asked
  // (then newSize must not be smaller). False, with nothing changed, above the maximum.
  bool resize(uint32_t newSize, bool keepContents);

  unsigned char* getData() const { return data_; }
  uint32_t getSize() const { return size_; }
  uint32_t getMaximumSize() const { return maximumSize_; }

 private:
  unsigned char* data_;
  uint32_t size_;
  uint32_t maximumSize_;
  bool owned_ = false;  // true once the buffer allocated data_ itself
};
