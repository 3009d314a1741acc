// Counter behind IndexableIDAllocator. Not locked: one thread at a time calls allocateID.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/IndexableIDAllocator.h"

class IndexableIDAllocatorImp : public IndexableIDAllocator {
 public:
  IndexableIDAllocatorImp(uint32_t exhausted, uint32_t first, uint32_t last)
      : next_(first), last_(last), exhausted_(exhausted) {}

  uint32_t allocateID() override {
    uint32_t result = next_;
    if (next_ != exhausted_) next_ = next_ < last_ ? next_ + 1 : exhausted_;
    return result;
  }

 private:
  uint32_t next_;       // what the next call returns
  uint32_t last_;       // highest identifier handed out
  uint32_t exhausted_;  // returned once the range is used up
};
