// Raw bytes to base64 text (RFC 4648 alphabet, "=" padding), a line feed after every 76
// characters.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct RawToDisplayableBase64BinaryRawConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*);
};

class RawToDisplayableBase64BinaryRawConversion
    : public ValueFormatConverterWithImp<RawToDisplayableBase64BinaryRawConversionImp> {};
