// A bit held in a whole byte.
#pragma once

#include "common/ValueHandling/ValueArchitecture.h"

// Reports the bit value type and hands a designator its own dedicated call, so that a caller can
// learn the format without knowing this class.
class ByteSimulatedBitValueArchitecture : public ValueArchitecture {
 public:
  Cloneable* clone() const override { return new ByteSimulatedBitValueArchitecture(*this); }
  int getValueType() const override { return kValueTypeBit; }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  bool isInterpretedData() const override { return false; }
};
