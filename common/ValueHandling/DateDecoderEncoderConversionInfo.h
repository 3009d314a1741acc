// A date converter's decoder and encoder, owned by value.
#pragma once

#include "common/ValueHandling/ValueFormatConverter.h"

template <class D, class E>
class DateDecoderEncoderConversionInfo : public ValueFormatConversionInfo {
 public:
  D decoder;
  E encoder;
};
