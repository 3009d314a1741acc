// Translates between ASCII and an EBCDIC code page byte for byte.
#pragma once

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/ValueHandling/EbcdicAsciiEncodingConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Translates text between ASCII and EBCDIC through the converter held in the conversion info. That
// info must have been given its pair with setUp first, because convert uses the converter without
// a null check. The output length equals the input length.
struct EbcdicAsciiEncodingConversionImp {
  using ConversionInfo = EbcdicAsciiEncodingConversionInfo;
  static bool getOutputLength(std::uint32_t in, std::uint32_t& out) {
    out = in;
    return true;
  }
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    auto* converter = static_cast<EbcdicAsciiEncodingConversionInfo*>(info)->getConverter();
    // The converter works on a copy of the length, so targetLength changes only on success and
    // keeps the caller's value on overflow.
    std::uint32_t room = targetLength;
    if (converter->convert(static_cast<const unsigned char*>(source), sourceLength,
                           static_cast<unsigned char*>(target), &room)) {
      targetLength = room;
      return ConversionOk;
    }
    return ConversionOverflow;
  }
};

class EbcdicAsciiEncodingConverter
    : public ValueFormatConverterWithImp<EbcdicAsciiEncodingConversionImp> {
 public:
  EbcdicAsciiEncodingConversionInfo& getInfo() const {
    return *static_cast<EbcdicAsciiEncodingConversionInfo*>(getConversionInfo());
  }
};
