// Input field conversion chains: before a run, every place where a value must change type,
// length or encoding gets a chain of value nodes that value extraction evaluates per record.
// vhincvfld builds the type and length step, vhifcvfd the whole chain with the decoding and
// encoding of foreign field encodings around it. Constants are converted once, at build time,
// into new constants.
#pragma once

#include <cstdint>

struct FieldEncodingDescriptor;
struct ProcessingDescriptor;

// Layout flags of the source's layout entry.
constexpr int32_t kLayoutFirstFlag = 1;
constexpr int32_t kLayoutAlwaysEncode = 2;  // convert even between equal field formats

// What a conversion is asked for (also the key under which conversions are shared).
struct ConversionKey {
  ProcessingDescriptor* source;
  int32_t sourceCode;
  const FieldEncodingDescriptor* sourceEncoding;  // none: native
  int32_t sourceLength;
  int32_t sourceScale;                            // -1 none
  int32_t layoutFlags;
  int32_t targetCode;
  const FieldEncodingDescriptor* targetEncoding;
  int32_t targetLength;
  int32_t targetScale;
  uint32_t options;        // kConvertFixedLength, kConvertPadSource, kConvertNaturalLength
  uint8_t padByte;
  int32_t integerDigits;   // edited-numeric target: -1 none
  int32_t fractionDigits;
};

// The type and length conversion of key->source (encodings are not looked at): the source
// itself when nothing changes, a new constant for a constant source, else a new node. Missing
// routines for a pair are internal errors.
ProcessingDescriptor* vhincvfld(const ConversionKey* key);

// The whole chain: large objects, foreign character sets, equal formats (the existing
// descriptor), datetimes, constants converted now, or decode - convert - encode.
ProcessingDescriptor* vhifcvfd(const ConversionKey* key, ProcessingDescriptor* existing);

// The date conversion descriptor from the source mask to the target mask (datetime attributes):
// the descriptor itself when the masks and their mask types agree, else a date reformat node of
// targetLength (without the fixed flag, the target mask's minimum length).
ProcessingDescriptor* vhcdtdt(ProcessingDescriptor* descriptor, int32_t length,
                              const void* sourceAttributes, int32_t targetLength, int fixed,
                              const void* targetAttributes);
