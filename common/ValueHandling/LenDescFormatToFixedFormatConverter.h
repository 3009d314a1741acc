// Takes a value from behind its 2-byte length descriptor into a fixed-length character target:
// converted by the inner converter, or copied and filled with blanks.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct LenDescFormatToFixedFormatConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class LenDescFormatToFixedFormatConverter
    : public ValueFormatConverterWithImp<LenDescFormatToFixedFormatConversionImp> {
 public:
  // Takes ownership of `inner` (may be null).
  explicit LenDescFormatToFixedFormatConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~LenDescFormatToFixedFormatConverter() override { delete inner_; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;
  // Without an inner converter the value is copied and filled by the body alone.
  bool hasInnerConverter() const { return inner_ != nullptr; }

 private:
  ValueFormatConverter* inner_;  // owned, may be null
};
