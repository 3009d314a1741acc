// Rewrites a character date from its pattern into another through the prepared edit.
#pragma once

#include "common/ValueHandling/CharDateToCharDateConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Fits the prepared date edit to the converter template: convert hands over the source, the target
// and the info, and returns the edit's status with the target length as the edit left it.
struct CharDateToCharDateConversionImp {
  using ConversionInfo = CharDateToCharDateConversionInfo;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info) {
    // The edit takes a signed length by pointer, so a local carries it in and back out, for
    // invalid values too.
    std::int32_t length = static_cast<std::int32_t>(targetLength);
    ConversionStatus status = editDateTimeValueForConversion(
        static_cast<const char*>(source), static_cast<std::int32_t>(sourceLength),
        static_cast<char*>(target), &length, static_cast<CharDateToCharDateConversionInfo*>(info));
    targetLength = static_cast<std::uint32_t>(length);
    return status;
  }
};

class CharDateToCharDateConverter
    : public ValueFormatConverterWithImp<CharDateToCharDateConversionImp> {
 public:
  CharDateToCharDateConversionInfo* getInfo() const {
    // Gives null when the info held is of another class.
    return dynamic_cast<CharDateToCharDateConversionInfo*>(getConversionInfo());
  }
};
