// Reverses the byte order of what a converter writes into a big-endian binary target; owns the
// converter.
#pragma once

#include <algorithm>

#include "common/ValueHandling/ValueFormatConverterImp.h"

class BinaryIntegerNativeToBigEndianConverter : public ValueFormatConverterImp {
 public:
  explicit BinaryIntegerNativeToBigEndianConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerNativeToBigEndianConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    return inner_->getOutputLength(inputLength, outputLength);
  }
  unsigned convert(const unsigned char* source, std::uint32_t& sourceLength,
                   unsigned char* target, std::uint32_t& targetLength) override {
    unsigned status = inner_->convert(source, sourceLength, target, targetLength);
    std::reverse(target, target + targetLength);
    return status;
  }

 private:
  ValueFormatConverter* inner_;  // owned
};
