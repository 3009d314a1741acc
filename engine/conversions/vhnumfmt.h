// The engine's native data attributes: the default number-format record that describes how this
// machine holds numbers (sign forms, byte order, floating-point forms). The conversion
// specifications of fields (vhfdspec) take the native side of every conversion from it.
#pragma once

#include <cstdint>

// Seventeen 32-bit words, filled in this order by vh_default_number_format.
struct NumberFormatRecord {
  std::int32_t characterSet;      // 1: ASCII
  std::int32_t separateSignForm;  // sign convention of leading and trailing separate signs
  std::int32_t embeddedSignForm;  // sign convention of the embedded-sign decimals
  std::int32_t packedSignForm;    // sign convention of packed decimals
  std::int32_t unsignedSignForm;  // unsigned decimals carry no sign
  std::int32_t editedSignForm;    // sign convention of edited numerics
  std::int32_t signConvention;    // native sign convention code 1-4 (strict and half-byte flags)
  std::int32_t further[3];        // words the conversion set-up does not read
  std::int32_t byteOrder;         // the host byte order: 1 big-endian, 2 little-endian
  std::int32_t floatFormsGiven;   // 1: the two floating-point forms below are set
  std::int32_t singleFloatForm;   // form of type 10 (dcgetflt(10))
  std::int32_t doubleFloatForm;   // form of type 11 (dcgetflt(11))
  std::int32_t trailing[3];       // words the conversion set-up does not read
};

static_assert(sizeof(NumberFormatRecord) == 17 * 4, "seventeen words");

// The native floating-point form of a floating-point type: 1 for type 10, 2 for type 11; any
// other type is internal error "DCGETFLT" 1.
int dcgetflt(int dataType);

// Fills the record with the native attributes: 1, 1, 1, 2, 0, 1, 1, 2, 3, 1, the host byte order,
// 1, dcgetflt(10), dcgetflt(11), 2, 1, 0.
void vh_default_number_format(NumberFormatRecord* record);
