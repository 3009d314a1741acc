// UTF-8 characters: 1 to 4 bytes, byte code units.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

// Describes UTF-8 through the base class's fields, setting only the maximum length; the other
// sizes and the byte-order handling remain the base's.
class UTF8CharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  UTF8CharBasedEncodingInfo() { maximumCharacterLength_ = 4; }
  Cloneable* clone() const override { return new UTF8CharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return kEncodingUtf8; }
};
