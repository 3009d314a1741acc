// Two integers a variable-length target's converter is told (scientific-notation converters).
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueEncodingOptions.h"

class VariableLengthValueEncodingOptions : public ValueEncodingOptions {
 public:
  void set(std::int32_t first, std::int32_t second) {
    first_ = first;
    second_ = second;
  }
  std::int32_t getFirst() const { return first_; }
  std::int32_t getSecond() const { return second_; }

 private:
  std::int32_t first_ = 0;
  std::int32_t second_ = 0;
};
