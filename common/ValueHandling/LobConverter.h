// Copies a large object's content to new storage of the target's kind and gives the new
// reference text as the value.
#pragma once

#include "common/ValueHandling/LobConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct LobConversionImp {
  using ConversionInfo = LobConversionInfo;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class LobConverter : public ValueFormatConverterWithImp<LobConversionImp> {};
