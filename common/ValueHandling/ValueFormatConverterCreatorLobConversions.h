// Converters between two large-object formats, inside the locale encoding bracket.
#pragma once

#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

// Supplies the two hooks the encoding bracket asks for, the local encoding as canonical and a
// large-object copy as core; construction, setFormats and the chaining of steps are inherited
// unchanged.
class ValueFormatConverterCreatorLobConversions
    : public ValueFormatConverterCreatorEncodingAwareConversions {
 public:
  using ValueFormatConverterCreatorEncodingAwareConversions::
      ValueFormatConverterCreatorEncodingAwareConversions;
  EncodingEnum getCanonicalEncoding() override { return kEncodingLocal; }
  ValueFormatConverter* createCoreConverter(const ValueFormat& source,
                                            const ValueFormat& target) override;
};
