// Converters between two numbers, inside the locale encoding bracket: a direct creator chosen by
// the architectures, else through digits, else through an intermediate edited numeric.
#pragma once

#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

class ValueFormatConverterCreatorNumberConversions
    : public ValueFormatConverterCreatorEncodingAwareConversions {
 public:
  using ValueFormatConverterCreatorEncodingAwareConversions::
      ValueFormatConverterCreatorEncodingAwareConversions;
  EncodingEnum getCanonicalEncoding() override { return kEncodingLocal; }
  ValueFormatConverter* createCoreConverter(const ValueFormat& source,
                                            const ValueFormat& target) override;
};
