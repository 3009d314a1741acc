// A bit written as "0", "1", "true" or "false" into a bit field's first byte; any other text is
// invalid.
#pragma once

#include <cstring>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct DisplayableBitToBitStringConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*) {
    if (targetLength == 0) return ConversionOverflow;
    auto* out = static_cast<unsigned char*>(target);
    out[0] = 0;
    auto is = [&](const char* word) {
      return sourceLength == std::strlen(word) && std::memcmp(source, word, sourceLength) == 0;
    };
    if (is("0") || is("false")) return ConversionOk;
    if (is("1") || is("true")) {
      out[0] = 0x80;
      return ConversionOk;
    }
    return ConversionInvalid;
  }
};

class DisplayableBitToBitStringConverter
    : public ValueFormatConverterWithImp<DisplayableBitToBitStringConversionImp> {};
