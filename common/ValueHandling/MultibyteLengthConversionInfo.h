// State of the fixed-length adapter of multibyte conversions: the target's code unit, the pad
// unit in the target's byte order, the alignment and the encodings' expansion factor.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConverter.h"

class CharBasedEncodingInfo;

class MultibyteLengthConversionInfo : public ValueFormatConversionInfo {
 public:
  // Takes the target's unit and byte order, the expansion factor of the pair and the pad unit.
  void setUp(const CharBasedEncodingInfo& source, const CharBasedEncodingInfo& target,
             bool padAtFront, unsigned char padCharacter);

  bool isLittleEndian() const { return littleEndian_; }
  std::int32_t getUnitSize() const { return unitSize_; }
  std::int32_t getPadUnitSize() const { return padUnitSize_; }
  std::int32_t getExpansionFactor() const { return expansionFactor_; }
  const unsigned char* getPadUnit() const { return padUnit_; }
  bool isPadAtFront() const { return padAtFront_; }

 private:
  bool littleEndian_ = true;
  std::int32_t unitSize_ = 1;
  std::int32_t padUnitSize_ = 1;
  std::int32_t expansionFactor_ = 1;
  unsigned char padUnit_[4] = {0x20, 0, 0, 0};
  bool padAtFront_ = false;
};

MultibyteLengthConversionInfo* newMultibyteLengthConversionInfo();
