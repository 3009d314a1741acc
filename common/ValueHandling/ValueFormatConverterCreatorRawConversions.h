// Converters between raw bytes and their hexadecimal and base64 texts.
#pragma once

#include "common/ValueHandling/ValueArchitectureConverterCreator.h"

class ValueFormatConverterCreatorRawConversions : public ValueArchitectureConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};
