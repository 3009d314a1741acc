// A converter creator that decides from the two architectures, fixed flags and byte lengths.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConverterCreator.h"

class ValueArchitecture;
class ValueFormatConversionEnvironment;

class ValueArchitectureConverterCreator : public ValueFormatConverterCreator {
 public:
  // Stores both sides (architectures are referred to, not owned).
  void setArchitectures(const ValueArchitecture* source, bool sourceFixed,
                        std::uint32_t sourceLength, const ValueArchitecture* target,
                        bool targetFixed, std::uint32_t targetLength) {
    sourceArchitecture_ = source;
    sourceFixed_ = sourceFixed;
    sourceLength_ = sourceLength;
    targetArchitecture_ = target;
    targetFixed_ = targetFixed;
    targetLength_ = targetLength;
  }
  void setEnvironment(ValueFormatConversionEnvironment* environment) { environment_ = environment; }

 protected:
  const ValueArchitecture* sourceArchitecture_ = nullptr;
  bool sourceFixed_ = false;
  std::uint32_t sourceLength_ = 0;
  const ValueArchitecture* targetArchitecture_ = nullptr;
  bool targetFixed_ = false;
  std::uint32_t targetLength_ = 0;
  ValueFormatConversionEnvironment* environment_ = nullptr;  // not owned
};
