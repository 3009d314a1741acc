// Copies a value as it is: as many bytes as the room holds (258 when it is too small).
#pragma once

#include <cstring>

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct ValueCopyImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo*) {
    // (An empty value may have no bytes at all: nothing is moved then.)
    if (targetLength >= sourceLength) {
      if (sourceLength > 0) std::memmove(target, source, sourceLength);
      targetLength = sourceLength;
      return ConversionOk;
    }
    if (targetLength > 0) std::memmove(target, source, targetLength);
    return ConversionOverflow;
  }
};

class ValueCopier : public ValueFormatConverterWithImp<ValueCopyImp> {};
