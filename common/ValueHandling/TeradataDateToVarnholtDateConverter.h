// A Teradata date integer into a character date: YYYYMMDD then the edit.
#pragma once

#include "common/ValueHandling/TeradataDateToVarnholtDateConversionInfo.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Supplies the static conversion that ValueFormatConverterWithImp wraps into a converter, and
// names the info type that carries its edit. Callers reach that info through getInfo to set up the
// edit.
struct TeradataDateToVarnholtDateConversionImp {
  using ConversionInfo = TeradataDateToVarnholtDateConversionInfo;
  static ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                                  std::uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class TeradataDateToVarnholtDateConverter
    : public ValueFormatConverterWithImp<TeradataDateToVarnholtDateConversionImp> {
 public:
  // Null when the stored info is absent or of another type, as the cast is checked at run time.
  TeradataDateToVarnholtDateConversionInfo* getInfo() const {
    return dynamic_cast<TeradataDateToVarnholtDateConversionInfo*>(getConversionInfo());
  }
};
