// Writes a value followed by a zero byte; with an inner converter the value is converted, without
// one it is copied.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct PlainFormatToNullTerminatedFormatConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class PlainFormatToNullTerminatedFormatConverter : public ValueFormatConverterImp {
 public:
  explicit PlainFormatToNullTerminatedFormatConverter(ValueFormatConverter* inner)
      : inner_(inner) {}
  ~PlainFormatToNullTerminatedFormatConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;  // owned, may be null
};
