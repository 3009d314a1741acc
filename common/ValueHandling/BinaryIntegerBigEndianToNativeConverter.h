// Feeds a converter native-order bytes of a big-endian binary source; owns the converter.
#pragma once

#include "common/ValueHandling/ValueFormatConverterImp.h"

class BinaryIntegerBigEndianToNativeConverter : public ValueFormatConverterImp {
 public:
  explicit BinaryIntegerBigEndianToNativeConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerBigEndianToNativeConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    return inner_->getOutputLength(inputLength, outputLength);
  }
  unsigned convert(const unsigned char* source, std::uint32_t& sourceLength,
                   unsigned char* target, std::uint32_t& targetLength) override {
    unsigned char native[16];
    std::uint32_t n = sourceLength < sizeof native ? sourceLength : sizeof native;
    for (std::uint32_t i = 0; i < n; ++i) native[i] = source[n - 1 - i];
    return inner_->convert(native, sourceLength, target, targetLength);
  }

 private:
  ValueFormatConverter* inner_;  // owned
};
