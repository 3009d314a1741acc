// Writes a converter's native-order result in big-endian order; the target format's
// architecture wraps its converter in one.
#pragma once

#include "common/ValueHandling/BinaryIntegerBigEndianToNativeConverter.h"

struct BinaryIntegerNativeToBigEndianConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info) {
    return BinaryIntegerBigEndianToNativeConversionImp::convert(source, sourceLength, target,
                                                                targetLength, info);
  }
};

// Converts with the inner converter (owned) and reverses what it wrote into big-endian order.
class BinaryIntegerNativeToBigEndianConverter
    : public ValueFormatConverterWithImp<BinaryIntegerNativeToBigEndianConversionImp> {
 public:
  explicit BinaryIntegerNativeToBigEndianConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~BinaryIntegerNativeToBigEndianConverter() override { delete inner_; }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;
};
