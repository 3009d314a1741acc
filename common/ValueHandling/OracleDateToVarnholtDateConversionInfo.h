// State of the Oracle-to-character-date converter: the edit from CCYYMMDDHHMISS[.f] to the
// target pattern and the Oracle format's fraction digits.
#pragma once

#include <memory>

#include "common/ValueHandling/CharDateToCharDateConversionInfo.h"

class OracleDateToVarnholtDateConversionInfo : public ValueFormatConversionInfo {
 public:
  void setUp(const DatePattern& target, const LocaleConventions* conventions,
             const char* centuryWindow, std::int32_t fractionDigits);
  std::int32_t getFractionDigits() const { return fractionDigits_; }
  const CharDateToCharDateConversionInfo* getEditInfo() const { return edit_.get(); }
  // When the target takes each of its characters either as it is from one place of the
  // CCYYMMDDHHMISS[.f] text or as a fixed character, the edit is that copy: the target's
  // length, else 0.
  std::int32_t getGatherLength() const { return gatherLength_; }
  // Per target character: the place in the text, or -1 for the fixed character.
  const std::int8_t* getGatherPlaces() const { return gatherPlaces_; }
  const char* getGatherCharacters() const { return gatherCharacters_; }
  // The same copy read straight from the value's bytes: the target starts as the fixed
  // characters, then each digit place takes one digit of one byte (less its bias), or one digit
  // of the fraction's nanoseconds (byte kFractionDigit, `half` the digit's place 0-8).
  struct GatherDigit {
    std::uint8_t target;
    std::uint8_t byte;
    std::uint8_t half;
    std::uint8_t bias;
  };
  static constexpr std::uint8_t kFractionDigit = 0xFF;
  std::int32_t getGatherDigitCount() const { return gatherDigitCount_; }
  const GatherDigit* getGatherDigits() const { return gatherDigits_; }
  bool gathersFraction() const { return gathersFraction_; }
  // Whether every digit place lies beside the other digit of its byte (first digit first) and
  // none is of the fraction: the copy then takes the digits two by two, getGatherPairs()
  // giving each pair's first place (half 0).
  bool gathersInPairs() const { return gathersInPairs_; }
  std::int32_t getGatherPairCount() const { return gatherPairCount_; }
  const GatherDigit* getGatherPairs() const { return gatherPairs_; }
  // Whether the target has characters of its own between the digits.
  bool gathersFixedCharacters() const { return gathersFixedCharacters_; }

 private:
  static constexpr std::int32_t kGatherCapacity = 48;
  // Finds the copy by editing sample values whose digits differ from place to place.
  void prepareGather();

  std::unique_ptr<CharDateToCharDateConversionInfo> edit_;
  std::int32_t fractionDigits_ = 0;
  std::int32_t gatherLength_ = 0;
  std::int8_t gatherPlaces_[kGatherCapacity] = {};
  char gatherCharacters_[kGatherCapacity] = {};
  std::int32_t gatherDigitCount_ = 0;
  GatherDigit gatherDigits_[kGatherCapacity] = {};
  bool gathersFraction_ = false;
  bool gathersInPairs_ = false;
  std::int32_t gatherPairCount_ = 0;
  GatherDigit gatherPairs_[kGatherCapacity] = {};
  bool gathersFixedCharacters_ = true;
};

OracleDateToVarnholtDateConversionInfo* newOracleDateToVarnholtDateConversionInfo();
