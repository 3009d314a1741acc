// Conversion descriptors: the descriptor that yields a value converted to another data type and
// length. Equal conversions of one source share one descriptor (one map per task).
//
// This is the conversion's record only: the descriptor names its source and its target (type,
// format, length, digits, decimals and options) for the evaluation to choose the routine by.
// Encodings and the build-time conversion of constants are not done here yet.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// Options of a conversion.
constexpr uint32_t kConvertFixedLength = 1;    // the target length is given
constexpr uint32_t kConvertPadSource = 2;      // the source may be short and is padded first
constexpr uint32_t kConvertNaturalLength = 4;  // an edited-numeric target takes the source's length

// The descriptor of the conversion of source (type, format, length) to the target type,
// format, length and, for an edited-numeric target, its integer and fraction digits (-1 none).
// The source itself when nothing changes: a character value kept at its length, or another
// value of the same type, format and length (an edited-numeric target always converts). A
// character value cut or padded to a fixed length gets a fitting descriptor (kind 5); any
// other change a conversion descriptor (kind 1): slot 1 the source type, slot 2 the source,
// slot 3 the source length, slot 4 the source format, slots 5 and 6 the digits and decimals,
// slot 7 the options; the target in the descriptor's type, length and format.
ProcessingDescriptor* vh_get_conversion_descriptor(ProcessingDescriptor* source,
                                                   int32_t sourceType, void* sourceFormat,
                                                   int32_t sourceLength, int32_t targetType,
                                                   void* targetFormat, int32_t targetLength,
                                                   int32_t digits, int32_t decimals,
                                                   uint32_t options);
