// Decodes a number into a digit string; its options record carries the source's scale.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueDecoder.h"

class DigitsOutputNumberDecoder : public ValueDecoder {
 public:
  struct Options {
    std::int32_t scale = 0;
  };
  explicit DigitsOutputNumberDecoder(Options* options = nullptr) : options_(options) {}
  Options* getOptions() const { return options_; }
  // Stores the scale into the options; a decoder without options is a broken invariant.
  void setScale(std::int32_t scale) {
    if (!options_) reportInternalError("DigitsOutputNumberDecoder", 132);
    options_->scale = scale;
  }

 private:
  Options* options_;  // not owned
};
