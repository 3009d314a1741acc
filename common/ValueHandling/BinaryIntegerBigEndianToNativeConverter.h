// Feeds a converter native-order bytes of a big-endian binary source; owns the converter.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

class BinaryIntegerBigEndianToNativeConverter : public ValueFormatConverterImp {
 public:
  explicit BinaryIntegerBigEndianToNativeConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerBigEndianToNativeConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    return inner_->getOutputLength(inputLength, outputLength);
  }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override {
    unsigned char native[16];
    std::uint32_t n = sourceLength < sizeof native ? sourceLength : sizeof native;
    const auto* bytes = static_cast<const unsigned char*>(source);
    for (std::uint32_t i = 0; i < n; ++i) native[i] = bytes[n - 1 - i];
    return inner_->convert(native, sourceLength, target, targetLength);
  }

 private:
  ValueFormatConverter* inner_;  // owned
};
