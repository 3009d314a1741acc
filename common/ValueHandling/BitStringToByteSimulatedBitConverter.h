// A bit field's top bit into a one-byte bit (0 or 1).
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Shifts the first source byte right by seven, so 80 hex gives 1 and 7F gives 0; both lengths are
// ignored and left unchanged.
struct BitStringToByteSimulatedBitConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t&, void* target,
                                  std::uint32_t&, ValueFormatConversionInfo*) {
    *static_cast<unsigned char*>(target) = *static_cast<const unsigned char*>(source) >> 7;
    return ConversionOk;
  }
};

class BitStringToByteSimulatedBitConverter
    : public ValueFormatConverterWithImp<BitStringToByteSimulatedBitConversionImp> {};
