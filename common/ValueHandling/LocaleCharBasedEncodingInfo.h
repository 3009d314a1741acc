// Text in the process locale's encoding, counted as one byte per character whatever the locale.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

class LocaleCharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  LocaleCharBasedEncodingInfo() = default;
  Cloneable* clone() const override { return new LocaleCharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return kEncodingLocal; }
};
