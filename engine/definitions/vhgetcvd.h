// Conversion descriptors: the descriptor chain that yields a value converted to another data
// type, length or encoding. Equal conversions of one source share one chain (one map per task).
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// Options of a conversion.
constexpr uint32_t kConvertFixedLength = 1;    // the target length is given
constexpr uint32_t kConvertPadSource = 2;      // the source may be short and is padded first
constexpr uint32_t kConvertNaturalLength = 4;  // an edited-numeric target takes the source's length

// The chain converting source (type, format, length) to the target type, format (the encoding
// attributes, or the mask of a datetime) and length; digits and decimals are an edited-numeric
// target's integer and fraction digits (-1 none). Built by vhifcvfd when either side has a
// format, else by vhincvfld: the source itself when nothing changes, a new constant for a
// constant source. A chain already made for an equal conversion is reused.
ProcessingDescriptor* vh_get_conversion_descriptor(ProcessingDescriptor* source,
                                                   int32_t sourceType, void* sourceFormat,
                                                   int32_t sourceLength, int32_t targetType,
                                                   void* targetFormat, int32_t targetLength,
                                                   int32_t digits, int32_t decimals,
                                                   uint32_t options);
