// Binds a conversion body to a converter class. An Imp tag class supplies, as static members:
//   using ConversionInfo = ...;                 (optional) the info class the converter owns
//   static ConversionStatus convert(const void*, uint32_t&, void*, uint32_t&,
//                                   ValueFormatConversionInfo*);
//   static bool getOutputLength(uint32_t, uint32_t&);   (optional; default: cannot tell)
// Each instance is its own converter class; the body is inlined into its convert.
#pragma once

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormatConverter.h"

template <class Imp>
class ValueFormatConverterWithImp : public ValueFormatConverterImp {
 public:
  ValueFormatConverterWithImp() {
    if constexpr (requires { typename Imp::ConversionInfo; }) {
      setConversionInfo(new typename Imp::ConversionInfo());
    }
  }

  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    if constexpr (requires { Imp::getOutputLength(inputLength, outputLength); }) {
      return Imp::getOutputLength(inputLength, outputLength);
    } else {
      return false;
    }
  }

  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override {
    if constexpr (requires {
                    Imp::convert(source, sourceLength, target, targetLength,
                                 getConversionInfo());
                  }) {
      return Imp::convert(source, sourceLength, target, targetLength, getConversionInfo());
    } else {
      // A body-less instance is only used through a subclass that replaces convert.
      reportInternalError("ValueHandling/implementation/ValueFormatConv", 72);
    }
  }
};
