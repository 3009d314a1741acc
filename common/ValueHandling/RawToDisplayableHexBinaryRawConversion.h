// Raw bytes to hexadecimal text (upper-case digits, high nibble first).
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct RawToDisplayableHexBinaryRawConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*);
};

class RawToDisplayableHexBinaryRawConversion
    : public ValueFormatConverterWithImp<RawToDisplayableHexBinaryRawConversionImp> {};
