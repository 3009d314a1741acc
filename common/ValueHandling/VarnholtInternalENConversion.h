// The engine's internal edited-numeric form: a sign byte (1 positive or zero, else negative),
// the integer digit count N (16 bits, high byte first), the N integer digits without leading
// zeros, then the fraction digits; no point, blank or separator. Converters between it and
// edited numeric text, and the routines with which the engine sets, trims and rounds its
// fraction in place.
#pragma once

#include <cstdint>

#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"
#include "common/ValueHandling/vhInternalENRoutines.h"

// Edited numeric text under the process decimal point and separator into the internal form.
// targetLength: the room on entry, the value's length on return. A target too short for the
// digits gives ConversionOverflow with the zero header.
struct EditedNumericToVarnholtInternalENConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

class EditedNumericToVarnholtInternalENConverter
    : public ValueFormatConverterWithImp<EditedNumericToVarnholtInternalENConversionImp> {};

// A conversion info that is also the encoding options it hands out.
template <class Options>
class ValueFormatConversionInfoWithEncodingOptionsImp : public ValueFormatConversionInfo,
                                                        public Options {
 public:
  ValueEncodingOptions* getEncodingOptions() override { return this; }
};

class VarnholtInternalENToEditedNumericConversionInfo
    : public ValueFormatConversionInfoWithEncodingOptionsImp<EditedNumericEncodingOptions> {};

// An internal value of sourceLength bytes written as edited numeric text under the info's
// encoding options.
struct VarnholtInternalENToEditedNumericConversionImp {
  using ConversionInfo = VarnholtInternalENToEditedNumericConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class VarnholtInternalENToEditedNumericConverter
    : public ValueFormatConverterWithImp<VarnholtInternalENToEditedNumericConversionImp> {};
