// Encodes a digit string into a number; its options record carries the target's scale.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueEncoder.h"

class DigitsInputNumberEncoder : public ValueEncoder {
 public:
  struct Options {
    std::int32_t scale = 0;
  };
  explicit DigitsInputNumberEncoder(Options* options = nullptr) : options_(options) {}
  Options* getOptions() const { return options_; }
  // Stores the scale into the options; an encoder without options is a broken invariant.
  void setScale(std::int32_t scale) {
    if (!options_) reportInternalError("DigitsInputNumberEncoder", 137);
    options_->scale = scale;
  }

 private:
  Options* options_;  // not owned
};
