// UTF-16 characters: 2 or 4 bytes in 2-byte code units of either byte order.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

// Describes UTF-16 to code that handles characters through the base class. The constructor fills
// the inherited size fields and derives the low byte's position from the byte order.
class UTF16CharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  explicit UTF16CharBasedEncodingInfo(bool littleEndian = true) {
    minimumCharacterLength_ = 2;
    maximumCharacterLength_ = 4;
    codeUnitSize_ = 2;
    littleEndian_ = littleEndian;
    // littleEndian_ must be set first, since the call reads it. The letter A is 41 00 in
    // little-endian order (index 0) and 00 41 in big-endian (index 1).
    lowByteIndex_ = getEncodingWithByteOrder() == kEncodingUtf16LE ? 0 : 1;
  }
  Cloneable* clone() const override { return new UTF16CharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return kEncodingUtf16; }
  EncodingEnum getEncodingWithByteOrder() const override {
    return littleEndian_ ? kEncodingUtf16LE : kEncodingUtf16BE;
  }
};
