// WorkBuffer growth: a new allocation per resize, the old one freed only when owned.
#include "common/Generic/Utilities/WorkBuffer.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

WorkBuffer::~WorkBuffer() {
  if (owned_) delete[] data_;
}

bool WorkBuffer::resize(uint32_t newSize, bool keepContents) {
  if (newSize > maximumSize_) return false;
  if (keepContents && newSize < size_) reportInternalError("WorkBuffer", __LINE__);
  unsigned char* fresh = new unsigned char[newSize == 0 ? 1 : newSize];
  if (keepContents && size_ > 0) memcpy(fresh, data_, size_);
  if (owned_) delete[] data_;
  data_ = fresh;
  size_ = newSize;
  owned_ = true;
  return true;
}
