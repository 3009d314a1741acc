// Fits a converted multibyte value to a fixed-length target in whole pad units: pads after or
// before the value, or cuts it (258 unless only padding was cut). Owns the inner converter.
#pragma once

#include "common/ValueHandling/MultibyteLengthConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

class MultibyteLengthConverter : public ValueFormatConverterImp {
 public:
  explicit MultibyteLengthConverter(ValueFormatConverter* inner);
  ~MultibyteLengthConverter() override;
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;
  MultibyteLengthConversionInfo& getInfo() const {
    return *static_cast<MultibyteLengthConversionInfo*>(getConversionInfo());
  }

 private:
  ValueFormatConverter* inner_;  // owned
};
