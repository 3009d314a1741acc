// Packed decimals: two digit nibbles per byte, the sign in the last low nibble, and a scale
// placing the decimal point (negative: that many zeros after the last digit).
//   reading: digit nibbles 0-9; sign A C E F positive, B D negative, 0-9 invalid
//   writing: C for positive values and zero (also -0), D for negative values
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

class PackedDecimalArchitecture : public NumberValueArchitecture {
 public:
  explicit PackedDecimalArchitecture(std::int32_t scale = 0) { setScale(scale); }
  PackedDecimalArchitecture(const PackedDecimalArchitecture&) = default;
  Cloneable* clone() const override { return new PackedDecimalArchitecture(*this); }
  // Same class and scale.
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // A packed decimal has no default value: a broken invariant.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
  bool supportsDigitDecoding() const override { return true; }
  // Stores the scale into the decoder's options; the flag and length are not used.
  void configureDigitDecoder(DigitsOutputNumberDecoder& decoder, bool fixedLength,
                             std::uint32_t length) const override;
  bool supportsDigitEncoding() const override { return true; }
  // Stores the scale into the encoder's options; the flag and length are not used.
  void configureDigitEncoder(DigitsInputNumberEncoder& encoder, bool fixedLength,
                             std::uint32_t length) const override;

  // The sign of a sign nibble: '+', '-', or 0 for a nibble that is not a sign.
  static char decodeSignNibble(unsigned nibble) {
    switch (nibble & 0xF) {
      case 0xA: case 0xC: case 0xE: case 0xF: return '+';
      case 0xB: case 0xD: return '-';
      default: return 0;
    }
  }
  // The sign nibble written for a value: D only for a negative value other than zero.
  static unsigned char encodeSignNibble(bool negative, bool zero) {
    return negative && !zero ? 0xD : 0xC;
  }
};
