// A converter creator that converts through an intermediate format its subclass chooses: the
// first leg from the source into the intermediate format, the second from there into the target,
// each chosen by the converter creation for its own pair.
#pragma once

#include <cstdint>

#include "common/ValueHandling/ThruIntermediateFormatConverter.h"
#include "common/ValueHandling/ValueArchitectureConverterCreator.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class ValueFormat;

class ThruIntermediateFormatConverterCreator : public ValueArchitectureConverterCreator {
 public:
  // Source to intermediate to target, or null when either leg has no converter.
  ValueFormatConverter* createConverter() override;
  // The intermediate format (owned by the caller) or null for none, and the initial size of the
  // intermediate buffer.
  virtual ValueFormat* getIntermediateFormat(std::int32_t& bufferSize) = 0;
  // What may soften the combined status (base: none).
  virtual ConversionStatusAdjuster* createStatusAdjuster() { return nullptr; }
};
