// The engine's way into the value model: formats for engine data types and converters between
// engine fields.
#pragma once

#include <cstdint>

class ValueFormat;
struct ValueAttributes;
class ConversionExceptionHandler;
class ValueFormatConverter;
class ValueFormatConversionEnvironment;

// A new format for the engine type (null when it has none); fixed or of maximum `length`; a
// length of 0 is always fixed.
ValueFormat* createValueFormatForDataType(int32_t dataType, const void* descriptor,
                                          uint32_t length, bool fixed);
// A new format for a checked field (null when its type has none): a field with an alternate
// processing format is a variable edited numeric; a variable field of length 0 gets the
// longest text of its date mask, the rest of a record ending at recordEnd (1-based) when it
// runs to the record's end, else its maximum length or 65535.
ValueFormat* createValueFormatForField(const ValueAttributes* attributes, int32_t recordEnd);
// A new edited-numeric format; digits -1: no digit counts.
ValueFormat* createEditedNumericValueFormat(uint32_t length, bool fixed, int32_t digits,
                                            int32_t decimals, const void* descriptor);
// The converter between two engine fields (null when there is none) and the handler of its
// failures for the target type, both owned by the invocation's object collector.
void createFieldConverter(ValueFormatConversionEnvironment* environment, int32_t sourceType,
                          const void* sourceDescriptor, uint32_t sourceLength, bool sourceFixed,
                          int32_t targetType, const void* targetDescriptor, uint32_t targetLength,
                          bool targetFixed, ValueFormatConverter** converter,
                          ConversionExceptionHandler** handler);
// Edited numeric to the engine's internal edited numeric, and back; the handler is made for
// dataType.
void createEditedNumericToInternalENConverter(ValueFormatConversionEnvironment* environment,
                                              int32_t dataType, const void* descriptor,
                                              uint32_t length, bool fixed, int32_t digits,
                                              int32_t decimals, ValueFormatConverter** converter,
                                              ConversionExceptionHandler** handler);
void createInternalENToEditedNumericConverter(ValueFormatConversionEnvironment* environment,
                                              int32_t dataType, const void* descriptor,
                                              uint32_t length, bool fixed, int32_t digits,
                                              int32_t decimals, ValueFormatConverter** converter,
                                              ConversionExceptionHandler** handler);
// An engine field to an edited numeric; the handler is made for handlerType.
void createFieldToEditedNumericConverter(ValueFormatConversionEnvironment* environment,
                                         int32_t sourceType, const void* sourceDescriptor,
                                         uint32_t sourceLength, bool sourceFixed,
                                         int32_t handlerType, const void* targetDescriptor,
                                         uint32_t targetLength, bool targetFixed, int32_t digits,
                                         int32_t decimals, ValueFormatConverter** converter,
                                         ConversionExceptionHandler** handler);
