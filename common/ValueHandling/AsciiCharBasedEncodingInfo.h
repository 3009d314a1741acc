// ASCII text: one byte per character.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

// Identifies text as kEncodingAscii and clones itself by copy; all other behaviour comes from
// CharBasedEncodingInfo.
class AsciiCharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  AsciiCharBasedEncodingInfo() = default;
  Cloneable* clone() const override { return new AsciiCharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return kEncodingAscii; }
};
