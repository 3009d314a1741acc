// Raw bytes written as hexadecimal text.
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

// Describes raw bytes held as hexadecimal text: it reports the raw value type and designates
// itself with nothing but the format's byte length.
class DisplayableHexBinaryRawValueArchitecture : public ValueArchitecture {
 public:
  Cloneable* clone() const override { return new DisplayableHexBinaryRawValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeRaw; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
};
