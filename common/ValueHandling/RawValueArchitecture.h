// Plain uninterpreted bytes.
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

// Represents bytes that are not interpreted: it answers queries about its kind and leaves the
// fixed or variable choice to designateInto.
class RawValueArchitecture : public ValueArchitecture {
 public:
  Cloneable* clone() const override { return new RawValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeRaw; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  bool isInterpretedData() const override { return false; }
};
