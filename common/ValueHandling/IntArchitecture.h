// A signed binary integer.
#pragma once

#include "common/ValueHandling/BinaryIntegerArchitecture.h"

// Marks a binary integer as signed and clones itself by copy construction; all other behaviour is
// inherited from BinaryIntegerArchitecture.
class IntArchitecture : public BinaryIntegerArchitecture {
 public:
  IntArchitecture() = default;
  IntArchitecture(const IntArchitecture&) = default;
  Cloneable* clone() const override { return new IntArchitecture(*this); }
  bool isSigned() const override { return true; }
};
