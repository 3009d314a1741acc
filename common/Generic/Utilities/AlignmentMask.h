// A pointer-alignment test: a pointer is aligned for the data when pointer AND mask is 0
// (mask 1 for UTF-16 text).
#pragma once

#include <stdint.h>

class AlignmentMask {
 public:
  AlignmentMask() = default;
  explicit AlignmentMask(uint64_t value) : value_(value) {}

  void setValue(uint64_t value) { value_ = value; }
  uint64_t getValue() const { return value_; }
  bool isAligned(const void* p) const { return (reinterpret_cast<uintptr_t>(p) & value_) == 0; }

 private:
  uint64_t value_ = 0;
};
