// Base64 text to raw bytes: tab, line feed and carriage return are skipped, "=" ends the input,
// any other character outside the alphabet is invalid (65282) and skipped.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct DisplayableBase64BinaryRawToRawConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*);
};

class DisplayableBase64BinaryRawToRawConversion
    : public ValueFormatConverterWithImp<DisplayableBase64BinaryRawToRawConversionImp> {};
