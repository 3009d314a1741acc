// Strips the 2-byte length descriptor (native order) of a source value; with an inner converter
// the payload is converted, without one it is copied. The source length becomes what the value
// occupied.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Reads the 2-byte count at the start of `available` source bytes; false when the descriptor or
// the payload it counts is not all there.
bool readLengthDescriptor(const unsigned char* source, std::uint32_t available,
                          std::uint32_t& count);

// The copy steps without an inner converter (the payload straight from the source).
struct LenDescFormatToPlainFormatConversionImp {
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class LenDescFormatToPlainFormatConverter : public ValueFormatConverterImp {
 public:
  // Takes ownership of `inner` (may be null).
  explicit LenDescFormatToPlainFormatConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~LenDescFormatToPlainFormatConverter() override { delete inner_; }
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;  // owned, may be null
};
