// A one-byte bit into a bit field: its lowest bit becomes the field's top bit, the rest zeros.
#pragma once

#include <cstring>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct ByteSimulatedBitToBitStringConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t&, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*) {
    if (targetLength == 0) return ConversionOk;
    unsigned char bit = static_cast<unsigned char>(*static_cast<const unsigned char*>(source) << 7);
    auto* out = static_cast<unsigned char*>(target);
    std::memset(out, 0, targetLength);
    out[0] = bit;
    return ConversionOk;
  }
};

class ByteSimulatedBitToBitStringConverter
    : public ValueFormatConverterWithImp<ByteSimulatedBitToBitStringConversionImp> {};
