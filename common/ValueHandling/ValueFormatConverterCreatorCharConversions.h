// Converters between two character formats: a copy, a fixed-length adjustment or a change of
// encoding.
#pragma once

#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

class ValueFormatConverterCreatorCharConversions
    : public ValueFormatConverterCreatorEncodingAwareConversions {
 public:
  using ValueFormatConverterCreatorEncodingAwareConversions::
      ValueFormatConverterCreatorEncodingAwareConversions;
  ValueFormatConverter* createConverter() override;
  // Not used by this creator: broken invariants.
  EncodingEnum getCanonicalEncoding() override;
  ValueFormatConverter* createCoreConverter(const ValueFormat&, const ValueFormat&) override;
};
