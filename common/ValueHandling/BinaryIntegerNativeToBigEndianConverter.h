// Reverses the byte order of what a converter writes into a big-endian binary target; owns the
// converter.
#pragma once

#include <algorithm>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

class BinaryIntegerNativeToBigEndianConverter : public ValueFormatConverterImp {
 public:
  explicit BinaryIntegerNativeToBigEndianConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerNativeToBigEndianConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    return inner_->getOutputLength(inputLength, outputLength);
  }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override {
    ConversionStatus status = inner_->convert(source, sourceLength, target, targetLength);
    auto* bytes = static_cast<unsigned char*>(target);
    std::reverse(bytes, bytes + targetLength);
    return status;
  }

 private:
  ValueFormatConverter* inner_;  // owned
};
