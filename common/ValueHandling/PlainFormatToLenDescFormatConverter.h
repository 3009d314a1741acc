// Writes a value behind a 2-byte length descriptor (native order) counting the payload; with an
// inner converter the payload is converted, without one it is copied.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct PlainFormatToLenDescFormatConversionImp {
  static bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) {
    outputLength = inputLength + 2;
    return true;
  }
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class PlainFormatToLenDescFormatConverter : public ValueFormatConverterImp {
 public:
  explicit PlainFormatToLenDescFormatConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~PlainFormatToLenDescFormatConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t inputLength, std::uint32_t& outputLength) override {
    outputLength = inputLength + 2;
    return true;
  }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;  // owned, may be null
};
