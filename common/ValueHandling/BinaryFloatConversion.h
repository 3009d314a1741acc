// Binary float targets: edited numeric text, binary integers of 1 to 8 bytes and Oracle NUMBER
// values into a float or double; and the byte-order wrappers that serve big-endian binary
// formats around any native converter.
#pragma once

#include <cstdint>

#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// The float narrowing: beyond the float range the largest finite float of the value's sign
// with ConversionOverflow, strictly inside the smallest normal float +0.0.
ConversionStatus narrowToFloat(double value, float& result);

// Reads edited numeric text into a double, nine digits at a time: 258 with an infinity beyond
// the double range or zero below the smallest normal double; 65282 with +0.0 for invalid text.
ConversionStatus readEditedNumericDouble(const char* text, uint32_t length,
                                         const EditedNumericDecodingOptions& options,
                                         double& value);

class EditedNumericToBuiltInCFloatTypeConversionInfo : public ValueFormatConversionInfo,
                                                       public EditedNumericDecodingOptions {
 public:
  ValueDecodingOptions* getDecodingOptions() override { return this; }
};

template <class T>
struct EditedNumericToBuiltInCFloatTypeConversionImp {
  using ConversionInfo = EditedNumericToBuiltInCFloatTypeConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

template <class T>
class EditedNumericToBuiltInCFloatTypeConverter
    : public ValueFormatConverterWithImp<EditedNumericToBuiltInCFloatTypeConversionImp<T>> {};

// A native binary integer of 1 to 8 bytes into a double (8-byte target) or a float.
template <class A>
struct BinaryIntegerToFloatConvImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class A>
class BinaryIntegerToFloatConverter
    : public ValueFormatConverterWithImp<BinaryIntegerToFloatConvImp<A>> {};

// An Oracle NUMBER into a float or double.
template <class T>
struct OracleVarNumberToBuiltInCFloatTypeConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <class T>
class OracleVarNumberToBuiltInCFloatTypeConverter
    : public ValueFormatConverterWithImp<OracleVarNumberToBuiltInCFloatTypeConversionImp<T>> {};
