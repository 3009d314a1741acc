// EBCDIC text of one code page (10 plain EBCDIC, 11-20 the named pages): one byte per character.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"

class EBCDICCharBasedEncodingInfo : public CharBasedEncodingInfo {
 public:
  explicit EBCDICCharBasedEncodingInfo(EncodingEnum codePage) : codePage_(codePage) {}
  Cloneable* clone() const override { return new EBCDICCharBasedEncodingInfo(*this); }
  using CharBasedEncodingInfo::clone;
  EncodingEnum getEncoding() const override { return codePage_; }
  EncodingEnum getCodePage() const { return codePage_; }

 private:
  EncodingEnum codePage_;
};
