// UTF-32 characters: one 4-byte code unit of either byte order.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

// Describes UTF-32 to code that handles characters through the base class. Minimum, maximum and
// code unit size are all equal, so a character's length never depends on its content.
class UTF32CharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  explicit UTF32CharBasedEncodingInfo(bool littleEndian = true) {
    minimumCharacterLength_ = 4;
    maximumCharacterLength_ = 4;
    codeUnitSize_ = 4;
    littleEndian_ = littleEndian;
    // Depends on littleEndian_ being set above. The letter A is 41 00 00 00 in little-endian order
    // (index 0) and 00 00 00 41 in big-endian (index 3).
    lowByteIndex_ = getEncodingWithByteOrder() == kEncodingUtf32LE ? 0 : 3;
  }
  Cloneable* clone() const override { return new UTF32CharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return kEncodingUtf32; }
  EncodingEnum getEncodingWithByteOrder() const override {
    return littleEndian_ ? kEncodingUtf32LE : kEncodingUtf32BE;
  }
};
