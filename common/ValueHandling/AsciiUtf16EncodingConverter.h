// Converts between ASCII and UTF-16 (machine order) through the Unicode-services driver.
#pragma once

#include "common/ValueHandling/AsciiUtf16EncodingConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Supplies the length estimate and the conversion step to ValueFormatConverterWithImp, with the
// info class that holds their state.
struct AsciiUtf16EncodingConversionImp {
  using ConversionInfo = AsciiUtf16EncodingConversionInfo;
  // Doubles in either direction: 10 ASCII bytes need 20 in UTF-16, while the way back needs less
  // than this estimate.
  static bool getOutputLength(std::uint32_t in, std::uint32_t& out) {
    out = 2 * in;
    return true;
  }
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class AsciiUtf16EncodingConverter
    : public ValueFormatConverterWithImp<AsciiUtf16EncodingConversionImp> {
 public:
  // The cast is unchecked and relies on the info being of the type named by ConversionInfo.
  AsciiUtf16EncodingConversionInfo& getInfo() const {
    return *static_cast<AsciiUtf16EncodingConversionInfo*>(getConversionInfo());
  }
};
