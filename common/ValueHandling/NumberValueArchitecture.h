// The base of the number architectures: a scale and what the numeric converters may ask of a
// number (whether an inexact status is dropped, digit decoder and encoder).
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueArchitecture.h"

class DigitsOutputNumberDecoder;
class DigitsInputNumberEncoder;

class NumberValueArchitecture : public virtual ValueArchitecture {
 public:
  int getValueType() const override { return kValueTypeNumber; }
  // True when a conversion from this number through an intermediate text never reports an
  // inexact status (binary floats: their exact decimal expansion is never the intended value).
  virtual bool suppressesInexactStatus() const { return false; }
  // A digit decoder exists that turns a value into a digit string.
  virtual bool supportsDigitDecoding() const { return false; }
  // Stores this architecture's parameters into that decoder's options; the flag and length are
  // those of the source format.
  virtual void configureDigitDecoder(DigitsOutputNumberDecoder& decoder, bool fixedLength,
                                     std::uint32_t length) const;
  // A digit encoder exists that turns a digit string into a value.
  virtual bool supportsDigitEncoding() const { return false; }
  // Stores this architecture's parameters into that encoder's options; the flag and length are
  // those of the target format.
  virtual void configureDigitEncoder(DigitsInputNumberEncoder& encoder, bool fixedLength,
                                     std::uint32_t length) const;

  // Implied decimal places; negative: that many zeros after the last digit.
  std::int32_t getScale() const { return scale_; }
  void setScale(std::int32_t scale) { scale_ = scale; }

 protected:
  NumberValueArchitecture() = default;
  NumberValueArchitecture(const NumberValueArchitecture&) = default;

 private:
  std::int32_t scale_ = 0;
};
