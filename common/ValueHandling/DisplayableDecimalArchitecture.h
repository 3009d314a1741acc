// Decimal numbers written as characters; their digit-string helpers serve the decimal
// architectures and the numeric converters.
#pragma once

#include <cstdint>

#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/NumberValueArchitecture.h"

class DisplayableDecimalArchitecture : public NumberValueArchitecture,
                                       public virtual CharBasedValueArchitecture {
 public:
  int getValueType() const override { return kValueTypeNumber; }
  bool isSameArchitecture(const ValueArchitecture& other) const override {
    return CharBasedValueArchitecture::isSameArchitecture(other);
  }
  bool isInterpretedData() const override { return true; }
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override {
    CharBasedValueArchitecture::fillDefault(buffer, length);
  }
  bool supportsDigitDecoding() const override { return true; }
  void configureDigitDecoder(DigitsOutputNumberDecoder&, bool, std::uint32_t) const override {}
  bool supportsDigitEncoding() const override { return true; }
  void configureDigitEncoder(DigitsInputNumberEncoder&, bool, std::uint32_t) const override {}
  // The locale encoding (id 7).
  void setDefaultEncoding() override;

  // Cuts a fraction digit string to `keep` digits: 257 and roundUp (first dropped digit above
  // "4") when a non-zero digit goes; then trailing zeros go unless kept or rounding up.
  static void truncateFraction(std::uint32_t keep, const char*& digits, std::uint32_t& length,
                               bool& roundUp, unsigned& status, bool keepTrailingZeros);
  // Keeps the last `keep` integer digits (258 when a non-zero digit goes), then drops leading
  // zeros but keeps one digit.
  static void truncateInteger(std::uint32_t keep, const char*& digits, std::uint32_t& length,
                              unsigned& status);
  // A "-" over all-zero digits becomes "+".
  static void normalizeNegativeZero(char& sign, const char* integerDigits,
                                    std::uint32_t integerLength, const char* fractionDigits,
                                    std::uint32_t fractionLength);
  // The same; when the sign changed over an empty integer part and keepDigit, the integer part
  // becomes "0".
  static void normalizeNegativeZeroKeepingDigit(bool keepDigit, char& sign,
                                                const char*& integerDigits,
                                                std::uint32_t& integerLength,
                                                const char* fractionDigits,
                                                std::uint32_t fractionLength);

 protected:
  DisplayableDecimalArchitecture() = default;
  DisplayableDecimalArchitecture(const DisplayableDecimalArchitecture& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        NumberValueArchitecture(other) {}
};
