// One stage buffer with memory of its own: a usable data area of the minimum buffer size and
// room of the maximum record length behind it (a record that starts in the area may run past
// its end), in front of it, or both, by buffer type. The stage controller makes write buffers.
#pragma once

#include <cstdint>

#include "common/StageController/DataBuffer.h"

class StageBuffer : public DataBuffer {
 public:
  // Buffer types: room in front of the data area; room behind it; room on both sides.
  static constexpr int32_t READ_BUFFER = 0;
  static constexpr int32_t WRITE_BUFFER = 1;
  static constexpr int32_t READ_WRITE_BUFFER = 2;

  // Throws RuntimeExceptionWithStatus 1326 for a negative length or size and an unknown type.
  StageBuffer(int32_t minimumBufferSize, int32_t maximumRecordLength, int32_t bufferType);
  ~StageBuffer() override;

  unsigned char* getBuffer() override { return data_; }
  int32_t getBufferSize() const override { return bufferSize_; }
  // Start and length of the whole allocation.
  const unsigned char* getAllocation() const { return allocation_; }
  int64_t getAllocationSize() const { return allocationSize_; }

 private:
  unsigned char* data_;        // inside allocation_
  unsigned char* allocation_;  // owned
  int32_t bufferSize_;
  int64_t allocationSize_;
};
