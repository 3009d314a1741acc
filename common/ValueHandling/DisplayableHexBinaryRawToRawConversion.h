// Hexadecimal text (either case) to raw bytes; an odd length or a non-digit is invalid (65282),
// decoding goes on with the digit read as 0.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct DisplayableHexBinaryRawToRawConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*);
};

class DisplayableHexBinaryRawToRawConversion
    : public ValueFormatConverterWithImp<DisplayableHexBinaryRawToRawConversionImp> {};
