// Scientific notation text ("1.2345678E4", "-2.5E2", "0") to and from binary floats, and from
// edited numeric text. Other pairs go through an intermediate double.
#pragma once

#include <cstdint>

#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// Scientific notation read under the process locale into a float or double.
template <class F>
struct ScientificNotationToBuiltInCFloatTypeConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class F>
class ScientificNotationToBuiltInCFloatTypeConverter
    : public ValueFormatConverterWithImp<ScientificNotationToBuiltInCFloatTypeConversionImp<F>> {};

// The target's fixed-length flag and length.
class BuiltInCFloatTypeToScientificNotationConversionInfo
    : public ValueFormatConversionInfo,
      public VariableLengthValueEncodingOptions {};

// A float or double written with 6 or 15 significant digits; fitted into a fixed-length field.
template <class F>
struct BuiltInCFloatTypeToScientificNotationConversionImp {
  using ConversionInfo = BuiltInCFloatTypeToScientificNotationConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

template <class F>
class BuiltInCFloatTypeToScientificNotationConverter
    : public ValueFormatConverterWithImp<BuiltInCFloatTypeToScientificNotationConversionImp<F>> {
};

// Decoding options of the edited-numeric source and the target's length settings.
class EditedNumericToScientificNotationConversionersionInfo
    : public ValueFormatConversionInfo,
      public EditedNumericDecodingOptions,
      public VariableLengthValueEncodingOptions {
 public:
  ValueDecodingOptions* getDecodingOptions() override {
    return static_cast<EditedNumericDecodingOptions*>(this);
  }
};

// Edited numeric text composed as scientific notation with up to 17 significant digits.
struct EditedNumericToScientificNotationConversionersionImp {
  using ConversionInfo = EditedNumericToScientificNotationConversionersionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

class EditedNumericToScientificNotationConverter
    : public ValueFormatConverterWithImp<EditedNumericToScientificNotationConversionersionImp> {};
