// Sybase NUMERIC values (35 bytes); designates nothing and has no default.
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

// Identifies a value format as Sybase NUMERIC and holds no state of its own. Designating adds
// nothing to the designator, and a buffer handed to fillDefault stays untouched.
class SybaseNumericArchitecture : public NumberValueArchitecture {
 public:
  SybaseNumericArchitecture() = default;
  SybaseNumericArchitecture(const SybaseNumericArchitecture&) = default;
  Cloneable* clone() const override { return new SybaseNumericArchitecture(*this); }
  void designateInto(ValueFormatDesignator&, const ValueFormat&) const override {}
  void fillDefault(unsigned char*, std::uint32_t) const override {}
};
