// Edited numeric targets from machine integers (with an implied scale), binary integers of
// other lengths, floats and Oracle NUMBER values. The integer members write their digits, sign,
// decimal character and blanks themselves under the target's encoding options and fall back to
// the fitting rules of the edited-numeric writers only when the text does not fit.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/VarnholtInternalENConversion.h"

// Encoding options and the source's implied decimal places.
class BuiltInCIntegerTypeToEditedNumericConversionInfo
    : public ValueFormatConversionInfoWithEncodingOptionsImp<EditedNumericEncodingOptions> {
 public:
  int32_t scale = 0;
};

class BinaryIntegerToEditedNumericConversionInfo
    : public ValueFormatConversionInfoWithEncodingOptionsImp<EditedNumericEncodingOptions> {
 public:
  int32_t scale = 0;
};

// Encoding options of the float members: right-justified, no width limit at first.
class BuiltInCFloatTypeToEditedNumericConversionInfo
    : public ValueFormatConversionInfoWithEncodingOptionsImp<DigitsInputENEncodingOptions> {
 public:
  BuiltInCFloatTypeToEditedNumericConversionInfo() {
    setFreeLayout(1, EditedNumericEncodingOptions::kNoWidth);
  }
};

// The text of magnitude with scale implied decimal places, right-aligned in area[0, areaLength);
// start receives where it begins. Digits without room give ConversionOverflow.
ConversionStatus writeScaledDigitText(uint64_t magnitude, int32_t scale, char decimalCharacter,
                                      char* area, uint32_t areaLength, uint32_t& start);

// A machine integer value (negative flag and magnitude) written under options into target.
ConversionStatus writeIntegerEditedNumeric(bool negative, uint64_t magnitude, int32_t scale,
                                           const EditedNumericEncodingOptions& options,
                                           char* target, uint32_t& targetLength);

template <class T>
struct BuiltInCIntegerTypeToEditedNumericConversionImp {
  using ConversionInfo = BuiltInCIntegerTypeToEditedNumericConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info) {
    T value;
    std::memcpy(&value, source, sizeof value);
    const bool negative = value < 0;
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (negative) magnitude = ~magnitude + 1;
    auto* own = static_cast<ConversionInfo*>(info);
    return writeIntegerEditedNumeric(negative, magnitude, own->scale, *own,
                                     static_cast<char*>(target), targetLength);
  }
};

template <class T>
class BuiltInCIntegerTypeToEditedNumericConverter
    : public ValueFormatConverterWithImp<BuiltInCIntegerTypeToEditedNumericConversionImp<T>> {};

// A binary integer of a length other than 1, 2, 4 and 8.
template <class A>
struct BinaryIntegerToEditedNumericConversionImp {
  using ConversionInfo = BinaryIntegerToEditedNumericConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

template <class A>
class BinaryIntegerToEditedNumericConverter
    : public ValueFormatConverterWithImp<BinaryIntegerToEditedNumericConversionImp<A>> {};

template <class F>
struct BuiltInCFloatTypeToEditedNumericConversionImp {
  using ConversionInfo = BuiltInCFloatTypeToEditedNumericConversionInfo;
  static ConversionStatus convert(const void* source, uint32_t&, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info);
};

template <class F>
class BuiltInCFloatTypeToEditedNumericConverter
    : public ValueFormatConverterWithImp<BuiltInCFloatTypeToEditedNumericConversionImp<F>> {};

enum class AlignmentType { Right = 0 };

// An Oracle NUMBER as text under the process decimal point, right-justified in the whole
// target; the source length receives the bytes consumed.
template <AlignmentType Alignment>
struct OracleVarNumToEditedNumericConversionImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*);
};

template <AlignmentType Alignment>
class OracleVarNumToEditedNumericConverter
    : public ValueFormatConverterWithImp<OracleVarNumToEditedNumericConversionImp<Alignment>> {};
