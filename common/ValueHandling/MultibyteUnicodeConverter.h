// Adapts the byte order and alignment of code units around a converter that works on units in
// the machine's order; without one it only swaps the byte order.
#pragma once

#include "common/ValueHandling/MultibyteUnicodeConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct MultibyteUnicodeConversionImp {
  using ConversionInfo = MultibyteUnicodeConversionInfo;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class MultibyteUnicodeConverter
    : public ValueFormatConverterWithImp<MultibyteUnicodeConversionImp> {
 public:
  MultibyteUnicodeConversionInfo& getInfo() const {
    return *static_cast<MultibyteUnicodeConversionInfo*>(getConversionInfo());
  }
};
