// A converter creator that converts through an intermediate format its subclass chooses.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueArchitectureConverterCreator.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class ValueFormat;

class ThruIntermediateFormatConverterCreator : public ValueArchitectureConverterCreator {
 public:
  // Source to intermediate to target, or null when either step has no converter.
  ValueFormatConverter* createConverter() override;
  // The intermediate format (owned by the caller) and a working length; null for none.
  virtual ValueFormat* createIntermediateFormat(std::uint32_t& workingLength) = 0;
  // Rewrites the chain's status (base: none).
  virtual ConversionStatus (*statusAdjuster())(ConversionStatus) { return nullptr; }
};
