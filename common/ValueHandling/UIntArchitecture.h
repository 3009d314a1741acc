// An unsigned binary integer.
#pragma once

#include "common/ValueHandling/BinaryIntegerArchitecture.h"

// Specialises the binary integer architecture for unsigned values: isSigned answers false, and
// clone keeps the concrete type when copied through a base pointer.
class UIntArchitecture : public BinaryIntegerArchitecture {
 public:
  UIntArchitecture() = default;
  UIntArchitecture(const UIntArchitecture&) = default;
  Cloneable* clone() const override { return new UIntArchitecture(*this); }
  bool isSigned() const override { return false; }
};
