// Length-descriptor sources into fixed character targets.
#include "common/ValueHandling/LenDescFormatToFixedFormatConverter.h"

#include <cstring>

#include "common/ValueHandling/LenDescFormatToPlainFormatConverter.h"

// Takes a character value from behind its 2-byte length descriptor and places it in a fixed-length
// target. Both methods read the descriptor first, return ConversionInvalid when that fails, and
// otherwise set sourceLength to the value's length plus 2. The static body copies the bytes,
// filling with blanks or cutting with ConversionOverflow; the converter uses it when it has no
// inner converter and otherwise passes the bytes behind the descriptor to the inner one.
ConversionStatus LenDescFormatToFixedFormatConversionImp::convert(const void* sourceBytes,
                                                                  std::uint32_t& sourceLength,
                                                                  void* targetBytes,
                                                                  std::uint32_t& targetLength,
                                                                  ValueFormatConversionInfo*) {
  auto* source = static_cast<const unsigned char*>(sourceBytes);
  auto* target = static_cast<unsigned char*>(targetBytes);
  std::uint32_t n;
  if (!readLengthDescriptor(source, sourceLength, n)) return ConversionInvalid;
  sourceLength = n + 2;
  if (targetLength < n) {
    std::memmove(target, source + 2, targetLength);
    return ConversionOverflow;
  }
  std::memmove(target, source + 2, n);
  std::memset(target + n, 0x20, targetLength - n);
  return ConversionOk;
}

ConversionStatus LenDescFormatToFixedFormatConverter::convert(const void* source,
                                                              std::uint32_t& sourceLength,
                                                              void* target,
                                                              std::uint32_t& targetLength) {
  if (!inner_) {
    return LenDescFormatToFixedFormatConversionImp::convert(source, sourceLength, target,
                                                            targetLength, nullptr);
  }
  std::uint32_t n;
  if (!readLengthDescriptor(static_cast<const unsigned char*>(source), sourceLength, n)) {
    return ConversionInvalid;
  }
  sourceLength = n + 2;
  // The inner converter gets a copy of the length, so the caller's targetLength keeps the full
  // field size whatever the inner one reports.
  std::uint32_t room = targetLength;
  return inner_->convert(static_cast<const unsigned char*>(source) + 2, n, target, room);
}
