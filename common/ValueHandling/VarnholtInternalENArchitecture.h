// The engine's internal edited numeric.
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

// Presents the internal edited numeric as a number type that can be both decoded to digits and
// encoded from them. The digit coders need no setup from it, so the configure methods leave them
// as they arrive, and its byte length comes from the ValueFormat passed to designateInto.
class VarnholtInternalENArchitecture : public NumberValueArchitecture {
 public:
  VarnholtInternalENArchitecture() = default;
  VarnholtInternalENArchitecture(const VarnholtInternalENArchitecture&) = default;
  Cloneable* clone() const override { return new VarnholtInternalENArchitecture(*this); }
  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override;
  // No default value: a broken invariant.
  void fillDefault(unsigned char* buffer, std::uint32_t length) const override;
  bool supportsDigitDecoding() const override { return true; }
  void configureDigitDecoder(DigitsOutputNumberDecoder&, bool, std::uint32_t) const override {}
  bool supportsDigitEncoding() const override { return true; }
  void configureDigitEncoder(DigitsInputNumberEncoder&, bool, std::uint32_t) const override {}
};
