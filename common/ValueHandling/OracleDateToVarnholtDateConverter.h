// Oracle DATE or TIMESTAMP bytes into a character date: CCYYMMDDHHMISS[.f...] then the edit.
#pragma once

#include "common/ValueHandling/OracleDateToVarnholtDateConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

struct OracleDateToVarnholtDateConversionImp {
  using ConversionInfo = OracleDateToVarnholtDateConversionInfo;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
  // The digits text of an Oracle value; answers its length.
  static std::int32_t makeText(const unsigned char* value, std::uint32_t length,
                               std::int32_t fractionDigits, char* text);
};

class OracleDateToVarnholtDateConverter
    : public ValueFormatConverterWithImp<OracleDateToVarnholtDateConversionImp> {
 public:
  OracleDateToVarnholtDateConversionInfo* getInfo() const {
    return dynamic_cast<OracleDateToVarnholtDateConversionInfo*>(getConversionInfo());
  }
};
