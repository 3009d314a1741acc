// Converts between UTF-8 and the process locale's encoding through iconv.
#pragma once

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/ValueHandling/UnicodeLocaleEncodingConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Runs a buffer through the iconv object held by the conversion info and maps its answer to a
// ConversionStatus. The info must have been through setUp before convert is called, because
// getConverter answers null until then.
struct UnicodeLocaleEncodingConversionImp {
  using ConversionInfo = UnicodeLocaleEncodingConversionInfo;
  static bool getOutputLength(std::uint32_t in, std::uint32_t& out) {
    // Allows four output bytes for each input byte, so 10 bytes reserve 40.
    out = 4 * in;
    return true;
  }
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    auto* converter = static_cast<UnicodeLocaleEncodingConversionInfo*>(info)->getConverter();
    // The converter gets a copy, so the caller's sourceLength keeps its value even if the call
    // changes its argument.
    std::uint32_t inputLength = sourceLength;
    int answer = converter->convert(static_cast<const char*>(source), inputLength,
                                    static_cast<char*>(target), targetLength);
    if (answer == EncodingConvSystemObject::kConvertDone) return ConversionOk;
    if (answer == EncodingConvSystemObject::kConvertOutputFull) return ConversionOverflow;
    return ConversionInvalid;
  }
};

class UnicodeLocaleEncodingConverter
    : public ValueFormatConverterWithImp<UnicodeLocaleEncodingConversionImp> {
 public:
  // The cast is unchecked and relies on the base class holding the ConversionInfo type named
  // above.
  UnicodeLocaleEncodingConversionInfo& getInfo() const {
    return *static_cast<UnicodeLocaleEncodingConversionInfo*>(getConversionInfo());
  }
};
