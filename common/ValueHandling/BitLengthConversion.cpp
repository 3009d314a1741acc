// Bit formats of different lengths: the value's bytes, then zero bytes.
#include "common/ValueHandling/BitLengthConversion.h"

#include <cstring>

ConversionStatus BitLengthConvImp::convert(const void* source, uint32_t& sourceLength,
                                           void* target, uint32_t& targetLength,
                                           ValueFormatConversionInfo*) {
  if (sourceLength > targetLength) {
    reportInternalError("ValueHandling/implementation/BitLengthConversion", 49);
  }
  // Source and target may overlap.
  std::memmove(target, source, sourceLength);
  std::memset(static_cast<char*>(target) + sourceLength, 0, targetLength - sourceLength);
  return ConversionOk;
}
