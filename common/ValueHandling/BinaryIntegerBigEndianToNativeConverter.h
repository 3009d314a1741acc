// Feeds a converter the native-order bytes of a big-endian binary source; the source format's
// architecture wraps its converter in one.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// The body of the wrappers' template instances: the source's bytes reversed into the target.
struct BinaryIntegerBigEndianToNativeConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

// Reverses a big-endian source and converts it with the inner converter (owned).
class BinaryIntegerBigEndianToNativeConverter
    : public ValueFormatConverterWithImp<BinaryIntegerBigEndianToNativeConversionImp> {
 public:
  explicit BinaryIntegerBigEndianToNativeConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerBigEndianToNativeConverter() override { delete inner_; }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;
};
