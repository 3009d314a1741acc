// State of the numeric-string encoding converter.
#include "common/ValueHandling/NumericStringEncodingConversionInfo.h"

#include "common/Generic/Utilities/InternalError.h"

// Holds owned copies of the two encoding infos, so the getters give null until setUp has run.
NumericStringEncodingConversionInfo::~NumericStringEncodingConversionInfo() {
  delete source_;
  delete target_;
}

void NumericStringEncodingConversionInfo::setUp(const CharBasedEncodingInfo* source,
                                                const CharBasedEncodingInfo* target) {
  // Both arguments are checked before the held pair is deleted. They must not be the infos held
  // here, since those are gone by the time of the cloning.
  if (!source) reportInternalError("NumericStringEncodingConverter", 35);
  if (!target) reportInternalError("NumericStringEncodingConverter", 36);
  delete source_;
  delete target_;
  source->clone(source_);
  target->clone(target_);
}

NumericStringEncodingConversionInfo* newNumericStringEncodingConversionInfo() {
  return new NumericStringEncodingConversionInfo();
}
