// Converters between bit fields, one-byte bits and displayable bits (lengths in bits).
#pragma once

#include "common/ValueHandling/ValueArchitectureConverterCreator.h"

class ValueFormatConverterCreatorBitConversions : public ValueArchitectureConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};
