// Converters between two dates, inside the locale encoding bracket; date parts a source lacks
// come from the run's time stamp.
#pragma once

#include <memory>

#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/ValueFormatConverterCreatorEncodingAwareConversions.h"

class ValueFormatConverterCreatorDateConversions
    : public ValueFormatConverterCreatorEncodingAwareConversions {
 public:
  // Takes a clone of the environment's time stamp.
  explicit ValueFormatConverterCreatorDateConversions(ValueFormatConversionEnvironment* environment);
  EncodingEnum getCanonicalEncoding() override { return kEncodingLocal; }
  ValueFormatConverter* createCoreConverter(const ValueFormat& source,
                                            const ValueFormat& target) override;

 private:
  std::unique_ptr<TimeStamp> timeStamp_;
};
