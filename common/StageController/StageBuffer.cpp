// Stage buffers with memory of their own.
#include "common/StageController/StageBuffer.h"

#include <new>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kStageBufferSource[] = "StageController/StageBuffer.cpp";
}  // namespace

StageBuffer::StageBuffer(int32_t minimumBufferSize, int32_t maximumRecordLength,
                         int32_t bufferType)
    : data_(nullptr), allocation_(nullptr), bufferSize_(minimumBufferSize), allocationSize_(0) {
  // Both size checks and the type check run before the allocation. A constructor that throws gets
  // no destructor call, so throwing this early leaves no memory behind.
  if (!(maximumRecordLength >= 0)) {
    throwRuntimeExceptionWithStatus("maximumRecordLength >= 0", kStageBufferSource,
                                    "\"StageBuffer::StageBuffer_A1\"");
  }
  if (!(minimumBufferSize >= 0)) {
    throwRuntimeExceptionWithStatus("minimumBufferSize >= 0", kStageBufferSource,
                                    "\"StageBuffer::StageBuffer_A2\"");
  }
  // The room is held in 64 bits so that the sum of two or three 32-bit sizes cannot overflow. With
  // a size of 1000, a record length of 200 and READ_WRITE_BUFFER, the sum is 200 + 1000 + 200 =
  // 1400 and data_ starts at offset 200.
  int64_t front = 0;
  int64_t behind = 0;
  switch (bufferType) {
    case READ_BUFFER:
      front = maximumRecordLength;
      break;
    case WRITE_BUFFER:
      behind = maximumRecordLength;
      break;
    case READ_WRITE_BUFFER:
      front = maximumRecordLength;
      behind = maximumRecordLength;
      break;
    default:
      throwRuntimeExceptionWithStatus("0", kStageBufferSource, "\"StageBuffer::bufferType:A4\"");
  }
  allocationSize_ = front + minimumBufferSize + behind;
  // A buffer of no bytes still gets an address of its own.
  allocation_ = new (std::nothrow) unsigned char[allocationSize_ > 0 ? allocationSize_ : 1];
  if (allocation_ == nullptr) reportInternalError(kStageBufferSource, 60);
  data_ = allocation_ + front;
}

// data_ points into the same allocation and must not be freed itself.
StageBuffer::~StageBuffer() { delete[] allocation_; }
