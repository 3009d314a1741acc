// Drops the terminating byte of a null-terminated source value; with an inner converter the
// characters are converted, without one they are copied.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct NullTerminatedFormatToPlainFormatConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class NullTerminatedFormatToPlainFormatConverter : public ValueFormatConverterImp {
 public:
  explicit NullTerminatedFormatToPlainFormatConverter(ValueFormatConverter* inner)
      : inner_(inner) {}
  ~NullTerminatedFormatToPlainFormatConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;  // owned, may be null
};
