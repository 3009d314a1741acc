// Converters between two value types: only raw bytes cross, taken over unchanged.
#pragma once

#include "common/ValueHandling/ValueArchitectureConverterCreator.h"

class ValueFormatConverterCreatorCrossValueTypeConversions
    : public ValueArchitectureConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};
