// The base of the number architectures: a scale and what the numeric converters may ask of a
// number (floating point, digit decoder and encoder).
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueArchitecture.h"

class DigitsOutputNumberDecoder;
class DigitsInputNumberEncoder;

class NumberValueArchitecture : public virtual ValueArchitecture {
 public:
  int getValueType() const override { return kValueTypeNumber; }
  virtual bool isFloatingPoint() const { return false; }
  // A digit decoder exists that turns a value into a digit string.
  virtual bool canDecodeToDigits() const { return false; }
  // Stores this architecture's parameters into that decoder's options.
  virtual void setUpDigitDecoder(DigitsOutputNumberDecoder& decoder) const;
  // A digit encoder exists that turns a digit string into a value.
  virtual bool canEncodeFromDigits() const { return false; }
  // Stores this architecture's parameters into that encoder's options.
  virtual void setUpDigitEncoder(DigitsInputNumberEncoder& encoder) const;

  // Implied decimal places; negative: that many zeros after the last digit.
  std::int32_t getScale() const { return scale_; }
  void setScale(std::int32_t scale) { scale_ = scale; }

 protected:
  NumberValueArchitecture() = default;
  NumberValueArchitecture(const NumberValueArchitecture&) = default;

 private:
  std::int32_t scale_ = 0;
};
