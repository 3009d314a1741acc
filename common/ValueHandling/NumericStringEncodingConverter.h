// Re-encodes a numeric string digit by digit, skipping leading blanks.
#pragma once

#include "common/ValueHandling/NumericStringEncodingConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Re-encodes digits through a plain char: the source info skips blanks and reads a digit, and the
// target info writes it in its own encoding, so neither has to know the other. The loop ends
// because reading moves the cursor and lowers the count of remaining bytes. The state must have
// been set up before, as both infos are used without a null check.
struct NumericStringEncodingConversionImp {
  using ConversionInfo = NumericStringEncodingConversionInfo;
  static ConversionStatus convert(const void* sourceBytes, std::uint32_t& sourceLength,
                                  void* targetBytes, std::uint32_t& targetLength,
                                  ValueFormatConversionInfo* info) {
    auto* state = static_cast<NumericStringEncodingConversionInfo*>(info);
    const CharBasedEncodingInfo* from = state->getSourceInfo();
    const CharBasedEncodingInfo* to = state->getTargetInfo();
    const unsigned char* cursor = static_cast<const unsigned char*>(sourceBytes);
    std::uint32_t remaining = sourceLength;
    unsigned char* out = static_cast<unsigned char*>(targetBytes);
    std::uint32_t room = targetLength;
    // A source with nothing but blanks leaves nothing to loop over and gives an empty result with
    // ConversionOk.
    from->skipBlanks(cursor, remaining);
    while (remaining > 0) {
      char digit;
      if (!from->readDigit(cursor, remaining, digit)) {
        // Digits may already stand in the target; length 0 tells the caller to disregard them.
        targetLength = 0;
        return ConversionInvalid;
      }
      if (!to->writeCharacter(static_cast<unsigned char>(digit), out, room)) {
        // What is left of the room is subtracted to get the bytes written: 10 bytes of target with
        // 4 left give 6.
        targetLength -= room;
        return ConversionOverflow;
      }
    }
    targetLength -= room;
    return ConversionOk;
  }
};

class NumericStringEncodingConverter
    : public ValueFormatConverterWithImp<NumericStringEncodingConversionImp> {
 public:
  NumericStringEncodingConversionInfo& getInfo() const {
    return *static_cast<NumericStringEncodingConversionInfo*>(getConversionInfo());
  }
};
