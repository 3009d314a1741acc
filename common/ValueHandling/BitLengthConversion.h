// The copy between two bit formats of different byte lengths.
#pragma once

#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct BitLengthConvImp {
  // Copies the source to the start of the target and zeroes the rest; a longer source is a
  // programming error. Neither length is written back.
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

class BitLengthConverter : public ValueFormatConverterWithImp<BitLengthConvImp> {};
