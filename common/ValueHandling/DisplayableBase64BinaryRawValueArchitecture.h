// Raw bytes written as base64 text.
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

// Describes raw bytes held as base64 text: it reports the raw value type and designates itself
// with nothing but the format's byte length.
class DisplayableBase64BinaryRawValueArchitecture : public ValueArchitecture {
 public:
  Cloneable* clone() const override { return new DisplayableBase64BinaryRawValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeRaw; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
};
